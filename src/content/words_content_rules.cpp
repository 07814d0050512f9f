/*
 * Reads four tab-separated tables into one set of rules and tests names against the exclusions
 * among them. The tables share a row reader that checks the column count and passes the fields to
 * a callback. A callback just throws a plain message; the reader adds the file and line. The
 * tables do not depend on each other, so they could be read in any order.
 */
#include "content/words_content_rules.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace wordsky {
namespace {

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, separator)) fields.push_back(field);
    // getline yields nothing after a final separator. Without this, a row whose last column is
    // empty would come out one field short and be refused.
    if (!text.empty() && text.back() == separator) fields.emplace_back();
    return fields;
}

// The data rows of a tab-separated file: blank lines and "#" comments are skipped.
template <class OnRow>
void readRows(const std::filesystem::path& file, std::size_t columns, OnRow onRow) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::string line;
    // Counts skipped lines as well, so that the number in an error matches the file.
    for (int number = 1; std::getline(in, line); ++number) {
        // Windows line ends can leave a carriage return, which would become part of the last
        // field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> fields = split(line, '\t');
        const auto where = file.string() + ":" + std::to_string(number) + ": ";
        if (fields.size() != columns) {
            throw std::runtime_error(where + "expected " + std::to_string(columns) +
                                     " tab-separated columns, found " +
                                     std::to_string(fields.size()));
        }
        try {
            onRow(fields);
        } catch (const std::exception& error) {
            throw std::runtime_error(where + error.what());
        }
    }
}

CategoryKind kindOf(const std::string& text) {
    if (text == "all") return CategoryKind::AllWords;
    if (text == "theme") return CategoryKind::Theme;
    if (text == "bonus") return CategoryKind::Bonus;
    if (text == "level") return CategoryKind::Level;
    throw std::runtime_error("unknown category kind \"" + text + "\"");
}

// Only spaces and the ends of the name bound a word: "hat" is found in "top hat" but not in
// "hatching" or "hat-trick".
bool containsWholeWord(const std::string& name, const std::string& word) {
    // Goes on one character after a failed hit, so "that hat" still matches at its second "hat".
    for (auto at = name.find(word); at != std::string::npos; at = name.find(word, at + 1)) {
        const bool startsWord = at == 0 || name[at - 1] == ' ';
        const auto end = at + word.size();
        const bool endsWord = end == name.size() || name[end] == ' ';
        if (startsWord && endsWord) return true;
    }
    return false;
}

}  // namespace

ContentRules readContentRules(const std::filesystem::path& folder) {
    ContentRules rules;
    readRows(folder / "categories.tsv", 3 + kWordColumnCount, [&](const auto& fields) {
        CategoryRule rule;
        rule.id = std::stoi(fields[0]);
        // The planner uses ids as positions in this list, so a gap or a swapped row must stop the
        // reading.
        if (rule.id != static_cast<int>(rules.categories.size())) {
            throw std::runtime_error("category ids must run 0, 1, 2 ... in file order");
        }
        rule.kind = kindOf(fields[1]);
        // A dash marks a category without subgroups.
        if (fields[2] != "-") rule.subgroups = split(fields[2], ',');
        for (int column = 0; column < kWordColumnCount; ++column) {
            rule.names[column] = fields[3 + static_cast<std::size_t>(column)];
        }
        rules.categories.push_back(std::move(rule));
    });
    // When a name appears twice, the later row wins.
    readRows(folder / "word-themes.tsv", 2,
             [&](const auto& fields) { rules.wordThemes[fields[0]] = std::stoi(fields[1]); });
    readRows(folder / "exclude.tsv", 2, [&](const auto& fields) {
        const std::string& rule = fields[0];
        if (rule == "max-words") {
            rules.maxWords = std::stoi(fields[1]);
        } else if (rule == "word") {
            rules.excludedWholeWords.push_back(fields[1]);
        } else if (rule == "phrase") {
            rules.excludedPhrases.push_back(fields[1]);
        } else if (rule == "name") {
            rules.excludedNames.push_back(fields[1]);
        } else {
            throw std::runtime_error("unknown exclusion rule \"" + rule + "\"");
        }
    });
    readRows(folder / "difficulty.tsv", 2,
             [&](const auto& fields) { rules.tiers[fields[0]] = std::stoi(fields[1]); });
    return rules;
}

// Tests run from the exact name to the word limit, and one match is enough. All comparisons are
// case-sensitive.
bool isExcludedName(const ContentRules& rules, const std::string& name) {
    for (const auto& excluded : rules.excludedNames) {
        if (name == excluded) return true;
    }
    for (const auto& phrase : rules.excludedPhrases) {
        if (name.find(phrase) != std::string::npos) return true;
    }
    for (const auto& word : rules.excludedWholeWords) {
        if (containsWholeWord(name, word)) return true;
    }
    if (rules.maxWords > 0) {
        // Words are counted by spaces: "red apple" has one space and so two words, which a limit
        // of 2 keeps and a limit of 1 leaves out.
        const auto words = 1 + std::count(name.begin(), name.end(), ' ');
        if (words > rules.maxWords) return true;
    }
    return false;
}

}  // namespace wordsky
