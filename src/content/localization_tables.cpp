/*
 * Turns language XML into text tables and looks keys up in them. Files and in-memory documents
 * both pass through appendDocument, which parses one document and stores its table only on
 * success; the first failure ends that load call. Lookups scan the stored tables for the current
 * language ID, so both load order and entry order decide which text wins.
 */
#include "content/localization_tables.h"

#include <spdlog/spdlog.h>

#include <charconv>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "content/language_index.h"

namespace wordsky {
namespace {

// A fixed ASCII set, so trimming does not depend on the C locale as std::isspace would.
bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Accepts a number only if it fills the whole trimmed text: " 7 " gives 7, while "7a" gives none.
std::optional<int> parseDecimal(std::string_view text) {
    while (!text.empty() && isAsciiSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isAsciiSpace(text.back())) text.remove_suffix(1);
    // from_chars accepts a leading minus but not a plus, so the plus is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // A value too large for int sets ec, and trailing characters leave ptr short of the end; both
    // give none.
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// The element's own text, whether written as character data, CDATA or both.
std::string elementText(const pugi::xml_node& element) {
    std::string text;
    // Only direct children count, so text inside a nested element is left out. Pieces split by
    // CDATA are joined in order.
    for (const auto& child : element.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            text += child.value();
        }
    }
    return text;
}

void setError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

}  // namespace

std::optional<Language> parseLanguageXml(std::string_view xml, std::string* error) {
    pugi::xml_document document;
    // Keep white space inside texts exactly as written; whitespace-only texts stay dropped.
    const auto parsed = document.load_buffer(xml.data(), xml.size(), pugi::parse_default);
    if (!parsed) {
        setError(error, std::string("not XML: ") + parsed.description());
        return std::nullopt;
    }
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "Language") {
        setError(error, "the root element is not \"Language\"");
        return std::nullopt;
    }
    const pugi::xml_attribute id = root.attribute("ID");
    const std::optional<int> languageID = id ? parseDecimal(id.value()) : std::nullopt;
    if (!languageID) {
        setError(error, "missing or non-numeric \"ID\"");
        return std::nullopt;
    }
    Language language;
    language.languageID = *languageID;
    language.languageString = root.attribute("LANG").value();
    for (const auto& entry : root.children()) {
        // Stray text between entries is also a child node of the root and must not become an
        // entry.
        if (entry.type() != pugi::node_element) continue;
        // An entry without a "key" attribute is kept under an empty key. Repeated keys are kept
        // too, and GetText returns the earliest.
        language.textKeyValueList.push_back({entry.attribute("key").value(), elementText(entry)});
    }
    return language;
}

bool LocalizationTables::appendDocument(std::string_view xml, const std::string& source) {
    std::string error;
    auto language = parseLanguageXml(xml, &error);
    if (!language) {
        spdlog::error("language file {}: {}; later language files are not loaded", source, error);
        return false;
    }
    languages_.push_back(std::move(*language));
    return true;
}

int LocalizationTables::loadDocuments(const std::vector<std::string>& documents) {
    int loaded = 0;
    for (const auto& document : documents) {
        // The name used in the log is the zero-based position within this call, so the third
        // document is "#2".
        if (!appendDocument(document, "#" + std::to_string(loaded))) return loaded;
        ++loaded;
    }
    return loaded;
}

int LocalizationTables::loadFiles(const std::vector<std::filesystem::path>& files) {
    int loaded = 0;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // Files already appended stay loaded, and the count tells the caller how far the list got.
        if (!in) {
            spdlog::error("language file {} cannot be read; later language files are not loaded",
                          file.string());
            return loaded;
        }
        if (!appendDocument(text.str(), file.string())) return loaded;
        ++loaded;
    }
    return loaded;
}

std::string LocalizationTables::GetText(std::string_view key) const {
    for (const auto& language : languages_) {
        // The search does not stop at the first table with a matching ID: if that one lacks the
        // key, a later table with the same ID can still supply it.
        if (language.languageID != currentLanguageID_) continue;
        for (const auto& entry : language.textKeyValueList) {
            if (entry.key == key) return entry.value;
        }
    }
    return "Undefined";
}

const std::vector<std::string>& defaultLanguageFiles() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> paths;
        for (int i = 0; i < kLanguageCount; ++i) {
            // Uses the English name because languageName would give "Unknown" for index 6.
            paths.push_back("Languages/" + std::string(languageEnglishName(i)));
        }
        return paths;
    }();
    return files;
}

}  // namespace wordsky
