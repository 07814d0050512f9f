#pragma once

#include <concepts>
#include <string>
#include <string_view>

namespace wordsky {

/// A word-database record named in the eleven languages (categories, episodes, words): any type
/// with the text fields `english` ... `ukrainian`.
template <class Record>
concept NamedInElevenLanguages = requires(const Record& r) {
    { r.english } -> std::convertible_to<std::string_view>;
    { r.turkish } -> std::convertible_to<std::string_view>;
    { r.german } -> std::convertible_to<std::string_view>;
    { r.russian } -> std::convertible_to<std::string_view>;
    { r.spanish } -> std::convertible_to<std::string_view>;
    { r.italian } -> std::convertible_to<std::string_view>;
    { r.azeri } -> std::convertible_to<std::string_view>;
    { r.french } -> std::convertible_to<std::string_view>;
    { r.dutch } -> std::convertible_to<std::string_view>;
    { r.arabic } -> std::convertible_to<std::string_view>;
    { r.ukrainian } -> std::convertible_to<std::string_view>;
};

/// The text shown for a record whose language index lies outside 0 to 10.
inline constexpr std::string_view kUndefinedRecordText = "undefined";

/// The record's text in the language with that index (0 English ... 10 Ukrainian), or
/// "undefined" for an index outside 0 to 10.
template <NamedInElevenLanguages Record>
std::string recordText(const Record& record, int language) {
    switch (language) {
        case 0:
            return std::string(record.english);
        case 1:
            return std::string(record.turkish);
        case 2:
            return std::string(record.german);
        case 3:
            return std::string(record.russian);
        case 4:
            return std::string(record.spanish);
        case 5:
            return std::string(record.italian);
        case 6:
            return std::string(record.azeri);
        case 7:
            return std::string(record.french);
        case 8:
            return std::string(record.dutch);
        case 9:
            return std::string(record.arabic);
        case 10:
            return std::string(record.ukrainian);
        default:
            return std::string(kUndefinedRecordText);
    }
}

}  // namespace wordsky
