/*
 * Supplies an in-memory preference store, paths derived from one folder set at build time, and
 * readers for whole files and UTF-8 text.
 */
#pragma once

// Helpers shared by the localization tests.

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "content/language_preferences.h"

namespace wordsky::testing {

/// An in-memory preference store.
class MapPreferences : public LanguagePreferences {
  public:
    // Uses find because the method is const and a read must not create the key; tests compare the
    // whole map afterwards.
    int getInt(const std::string& key, int defaultValue) const override {
        const auto it = values.find(key);
        return it == values.end() ? defaultValue : it->second;
    }
    void setInt(const std::string& key, int value) override { values[key] = value; }

    // Public so that tests can fill it beforehand and compare it afterwards.
    std::map<std::string, int> values;
};

inline std::filesystem::path resourcesDir() {
    return WORDSKY_RESOURCES_DIR;
}
// Relies on the resources folder lying directly in the source root.
inline std::filesystem::path sourceRoot() {
    return resourcesDir().parent_path();
}

// A file that cannot be opened gives an empty string.
inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The code points of a valid UTF-8 text.
inline std::vector<char32_t> codePoints(const std::string& text) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Keeps the payload bits of the lead byte. For "é", bytes C3 A9, the mask is 1F, leaving
        // 3; the next byte adds 29, giving E9.
        char32_t value = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
            value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        points.push_back(value);
        i += length;
    }
    return points;
}

}  // namespace wordsky::testing
