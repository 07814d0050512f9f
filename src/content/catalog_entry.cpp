/*
 * Turns the text of a catalog file into its entries and checks each entry field by field. A caller
 * takes the array from catalogEntries, wraps each element in a CatalogEntry, reads the fields and
 * then asks ok() once. That works because the reads go through field(), which gives nullptr as
 * soon as a problem is recorded, so the first problem is the one reported.
 */
#include "content/catalog_entry.h"

#include <algorithm>
#include <limits>

namespace wordsky {

std::optional<nlohmann::json> catalogEntries(std::string_view text, const char* key,
                                             std::string& issue) {
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // which the next test treats like a root of the wrong type.
    nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        issue = "the file is not a JSON object";
        return std::nullopt;
    }
    auto entries = root.find(key);
    if (entries == root.end() || !entries->is_array()) {
        issue = std::string("the file has no array \"") + key + "\"";
        return std::nullopt;
    }
    // Returns a copy, since `root` ends with this function.
    return *entries;
}

// Keeps a reference to `entry`, so the parsed array must outlive this object. Unknown keys are
// looked for before any field is read, so a misspelt "rubi" is reported by that name and not as a
// missing "ruby".
CatalogEntry::CatalogEntry(const nlohmann::json& entry, std::string label,
                           std::initializer_list<const char*> knownKeys)
    : entry_(entry), label_(std::move(label)) {
    if (!entry_.is_object()) {
        fail("is not an object");
        return;
    }
    for (const auto& item : entry_.items()) {
        // A named key, not a structured binding: clang 14 (the fuzzing build) cannot capture one.
        const std::string& key = item.key();
        const bool known = std::any_of(knownKeys.begin(), knownKeys.end(),
                                       [&](const char* k) { return key == k; });
        if (!known) {
            fail("has the unknown key \"" + key + "\"");
            return;
        }
    }
}

void CatalogEntry::fail(const std::string& reason) {
    if (problem_.empty()) problem_ = label_ + ": " + reason;
}

const nlohmann::json* CatalogEntry::field(const char* key) {
    if (!ok()) return nullptr;
    auto it = entry_.find(key);
    if (it == entry_.end()) {
        fail(std::string("has no \"") + key + "\"");
        return nullptr;
    }
    // Points into the caller's JSON and stays valid only as long as that does.
    return &*it;
}

std::optional<std::int32_t> CatalogEntry::whole(const char* key, std::int32_t min,
                                                std::int32_t max) {
    const nlohmann::json* value = field(key);
    if (!value) return std::nullopt;
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    if (!value->is_number_integer()) {
        fail(std::string("\"") + key + "\" is not a whole number from " + range);
        return std::nullopt;
    }
    // Read wide, so that a huge number is out of range rather than wrapped.
    const bool isUnsigned = value->is_number_unsigned();
    // Caps an unsigned value at the signed 64-bit maximum: 18446744073709551615 becomes
    // 9223372036854775807 and fails the range test, where a plain cast would give -1. The message
    // then shows the capped number.
    const auto wide =
        isUnsigned ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                         value->get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()))
                   : value->get<std::int64_t>();
    if (wide < min || wide > max) {
        fail(std::string("\"") + key + "\" is " + std::to_string(wide) + "; it must be " + range);
        return std::nullopt;
    }
    return static_cast<std::int32_t>(wide);
}

std::optional<std::string> CatalogEntry::plainName(const char* key, std::size_t maxLength) {
    const nlohmann::json* value = field(key);
    if (!value) return std::nullopt;
    // Gives nullptr when the value is not a string, so a wrong type fails the same test as a bad
    // text.
    const std::string* text = value->get_ptr<const std::string*>();
    const bool plain =
        text && !text->empty() && text->size() <= maxLength &&
        std::all_of(text->begin(), text->end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        });
    if (!plain) {
        fail(std::string("\"") + key + "\" must be 1 to " + std::to_string(maxLength) +
             " ASCII letters and digits");
        return std::nullopt;
    }
    return *text;
}

}  // namespace wordsky
