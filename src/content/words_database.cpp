/*
 * Loads two XML resources into flat lists of records and answers lookups by id. The first resource
 * gives categories, episodes and words, where each record carries its parents' ids instead of
 * being nested; the second gives the words that each episode plays. Numbers in the files count
 * from 1 and are stored less one. Loading does not stop at bad data: the problem is recorded with
 * file and line, and reading goes on with what is usable. Lookups by id fall back to another
 * record instead of failing.
 */
#include "content/words_database.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <charconv>
#include <pugixml.hpp>

namespace wordsky {
namespace {

constexpr std::string_view kListElement = "words";

// 1-based line of a byte offset into `text`.
int lineOf(std::string_view text, std::ptrdiff_t offset) {
    if (offset < 0) return 0;
    // The limit keeps the end iterator inside the text whatever offset comes in.
    const auto end = text.begin() + std::min<std::ptrdiff_t>(offset, std::ssize(text));
    return 1 + static_cast<int>(std::count(text.begin(), end, '\n'));
}

std::string columnName(int column) {
    return "L_" + std::to_string(column);
}

// Every element named "words", anywhere, in document order: each one is a list.
void collectLists(const pugi::xml_node& node, std::vector<pugi::xml_node>& lists) {
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        if (kListElement == child.name()) lists.push_back(child);
        // Lists are searched too, so a list nested in another is added as well, after its parent.
        collectLists(child, lists);
    }
}

// Element names are not checked: in a list, depth alone decides whether an element is read as a
// category, an episode or a word.
std::vector<pugi::xml_node> elementChildren(const pugi::xml_node& node) {
    std::vector<pugi::xml_node> children;
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_element) children.push_back(child);
    }
    return children;
}

// Parses `text`; a syntax error is reported, and the part read before it is still returned.
pugi::xml_document parseDocument(std::string_view text,
                                 const std::function<void(int, std::string)>& report) {
    pugi::xml_document document;
    // Fixing the encoding to UTF-8 keeps pugixml from guessing and converting, so its error offset
    // counts bytes of `text`, as lineOf expects.
    const pugi::xml_parse_result result =
        document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        report(lineOf(text, result.offset),
               std::string("XML syntax error: ") + result.description());
    }
    return document;
}

}  // namespace

// Accepts one decimal number with optional white space around it: " +7 " gives 7, while an empty
// text, "12a" or a value beyond 32 bits gives none.
std::optional<std::int32_t> parseWordNumber(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(kSpace) - first + 1);
    // from_chars takes a minus sign but no plus, so a plus is removed first. In "+-5" it stays,
    // which makes the parse fail instead of giving -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The parse must also reach the end of the text, since from_chars stops without error at the
    // first character that does not fit.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

void WordDatabase::report(std::string_view file, int line, std::string reason) {
    issues_.push_back({std::string(file), line, std::move(reason)});
}

// The resources are read independently, so when one is missing the other is still loaded. Both
// loaders append to the lists and clear nothing.
void WordDatabase::load(const ResourceTextLookup& lookup) {
    const std::string words(kWordsResource);
    const std::string episodeWords(kEpisodeWordsResource);
    if (auto text = lookup(words)) {
        LoadXML(*text, words);
    } else {
        report(words, 0, "file not found");
    }
    if (auto text = lookup(episodeWords)) {
        LoadXML2(*text, episodeWords);
    } else {
        report(episodeWords, 0, "file not found");
    }
}

void WordDatabase::LoadXML(std::string_view text, std::string_view file) {
    auto reportAt = [&](int line, std::string reason) { report(file, line, std::move(reason)); };
    auto lineOfNode = [&](const pugi::xml_node& node) { return lineOf(text, node.offset_debug()); };
    auto readNumber = [&](const pugi::xml_node& node, std::string_view what,
                          const char* value) -> std::optional<std::int32_t> {
        auto number = parseWordNumber(value);
        if (!number) {
            reportAt(lineOfNode(node), std::string(what) + " number \"" + value +
                                           "\" is not a 32-bit decimal integer; skipped");
        }
        return number;
    };
    // A missing column is reported, but the record is kept with an empty text there, because
    // pugixml returns "" for an attribute that does not exist. The element reader below works the
    // same way.
    auto readAttributes = [&](const pugi::xml_node& node, std::string_view what) {
        ColumnTexts texts;
        for (int column = 0; column < kWordColumnCount; ++column) {
            const pugi::xml_attribute attribute = node.attribute(columnName(column).c_str());
            if (!attribute)
                reportAt(lineOfNode(node), std::string(what) + " has no " + columnName(column));
            texts[column] = attribute.value();
        }
        return texts;
    };
    auto readElements = [&](const pugi::xml_node& node) {
        ColumnTexts texts;
        for (int column = 0; column < kWordColumnCount; ++column) {
            const pugi::xml_node element = node.child(columnName(column).c_str());
            if (!element) reportAt(lineOfNode(node), "word has no " + columnName(column));
            texts[column] = element.text().get();
        }
        return texts;
    };

    const pugi::xml_document document = parseDocument(text, reportAt);
    std::vector<pugi::xml_node> lists;
    collectLists(document, lists);
    for (const pugi::xml_node& list : lists) {
        for (const pugi::xml_node& categoryNode : elementChildren(list)) {
            const auto categoryNumber =
                readNumber(categoryNode, "category", categoryNode.attribute("id").value());
            // Skipping a category also drops its episodes and words, whose records need its id. A
            // bad episode number likewise drops the words under it.
            if (!categoryNumber) continue;
            const std::int32_t categoryId = *categoryNumber - 1;
            categorys_.emplace_back(categoryId, readAttributes(categoryNode, "category"));
            for (const pugi::xml_node& episodeNode : elementChildren(categoryNode)) {
                const auto episodeNumber =
                    readNumber(episodeNode, "episode", episodeNode.attribute("id").value());
                if (!episodeNumber) continue;
                const std::int32_t episodeId = *episodeNumber - 1;
                episodes_.emplace_back(episodeId, categoryId,
                                       readAttributes(episodeNode, "episode"));
                for (const pugi::xml_node& wordNode : elementChildren(episodeNode)) {
                    const auto wordNumber =
                        readNumber(wordNode, "word", wordNode.child("ID").text().get());
                    if (!wordNumber) continue;
                    // Unlike categories and episodes, a word has its number and texts in child
                    // elements, not in attributes.
                    words_.emplace_back(*wordNumber - 1, categoryId, episodeId,
                                        readElements(wordNode));
                }
            }
        }
    }
}

void WordDatabase::LoadXML2(std::string_view text, std::string_view file) {
    auto reportAt = [&](int line, std::string reason) { report(file, line, std::move(reason)); };
    const pugi::xml_document document = parseDocument(text, reportAt);
    std::vector<pugi::xml_node> lists;
    collectLists(document, lists);
    for (const pugi::xml_node& list : lists) {
        for (const pugi::xml_node& entry : elementChildren(list)) {
            const char* idText = entry.attribute("id").value();
            const auto episodeNumber = parseWordNumber(idText);
            if (!episodeNumber) {
                reportAt(lineOf(text, entry.offset_debug()),
                         std::string("episode number \"") + idText +
                             "\" is not a 32-bit decimal integer; skipped");
                continue;
            }
            std::vector<std::int32_t> ids;
            for (const pugi::xml_node& reference : elementChildren(entry)) {
                // A reference without an ID element yields "", which fails to parse and is
                // reported like any other bad number.
                const char* wordText = reference.child("ID").text().get();
                const auto wordNumber = parseWordNumber(wordText);
                if (!wordNumber) {
                    reportAt(lineOf(text, reference.offset_debug()),
                             std::string("word number \"") + wordText +
                                 "\" is not a 32-bit decimal integer; skipped");
                    continue;
                }
                ids.push_back(*wordNumber - 1);
            }
            // Stored even when no id was usable. Without an entry, the lookup would fall back to
            // the first episode's words instead of an empty list.
            episodeWords_.emplace_back(*episodeNumber - 1, std::move(ids));
        }
    }
}

namespace {

// Searches from the front, so the first of several records with the same id wins. An unknown id
// gives the first record of the list, and an empty list gives a blank record with id -1. A caller
// that must know whether the id exists has to compare the id of the result.
template <class Record>
const Record& firstWithId(const std::vector<Record>& list, std::int32_t id) {
    // One blank per record type, built on first use; being static, it can be returned by
    // reference.
    static const Record kEmpty = [] {
        Record record;
        record.id = -1;
        return record;
    }();
    if (list.empty()) return kEmpty;
    for (const Record& record : list) {
        if (record.id == id) return record;
    }
    return list.front();
}

}  // namespace

// The reference points into words_, so it must not be kept across another load, which can move the
// records.
const Word& WordDatabase::getWord(std::int32_t wordID) const {
    return firstWithId(words_, wordID);
}

const Category& WordDatabase::getCategory(std::int32_t categoryID) const {
    return firstWithId(categorys_, categoryID);
}

const Episode& WordDatabase::getEpisode(std::int32_t episodeID) const {
    return firstWithId(episodes_, episodeID);
}

// An episode without an entry gets the words of the first entry, by the same fallback.
const std::vector<std::int32_t>& WordDatabase::getEpisodeWords(std::int32_t episodeID) const {
    return firstWithId(episodeWords_, episodeID).words;
}

// Takes a position in load order, not an id as getEpisode does: 3 means the fourth episode read.
// The two agree only where ids run 0, 1, 2 in file order.
std::int32_t WordDatabase::getCategoryID(std::int32_t episodePosition) const {
    if (episodePosition < 0) return 0;
    // Past the end the caller broke its contract; 0 keeps the map and the rounds alive.
    if (static_cast<std::size_t>(episodePosition) >= episodes_.size()) return 0;
    return episodes_[static_cast<std::size_t>(episodePosition)].category_id;
}

// Asks `pictureExists` about each word in load order and returns the English texts of those
// without a picture; the log gets the same names in one line.
std::vector<std::string> WordDatabase::gorselTest(const PictureExists& pictureExists,
                                                  spdlog::logger& log) const {
    log.info("Görsel Kontrolü başlıyor!");
    std::vector<std::string> missing;
    std::string list;
    for (const Word& word : words_) {
        if (pictureExists(wordPicture(word))) continue;
        missing.push_back(word.english);
        list += ", " + word.english;
    }
    log.info("Görseli bulunmayanlar: {}", list);
    log.info("Görsel Kontrolü tamamlandı!");
    return missing;
}

}  // namespace wordsky
