/*
 * Maps between language indexes, device-language values and their names through two constant
 * tables, one ordered by index and one listing the device values. A locale string is first reduced
 * to a device value, which findLanguageIndex can then turn into an index. The index in turn
 * selects a name or record field from its row. Name and field lookups check the range first and
 * return an empty view for a bad index.
 */
#include "content/language_index.h"

#include <cctype>
#include <string>

namespace wordsky {
namespace {

// A row stores no index of its own: its position in kRows is the index, so reordering rows changes
// what every stored index means.
struct LanguageRow {
    DeviceLanguage device;
    // Also becomes the last part of the default language file paths, so a changed spelling changes
    // which file is looked for.
    std::string_view englishName;
    std::string_view recordField;
};

// One row per language index, in index order.
constexpr std::array<LanguageRow, kLanguageCount> kRows{{
    {DeviceLanguage::English, "English", "english"},
    {DeviceLanguage::Turkish, "Turkish", "turkish"},
    {DeviceLanguage::German, "German", "german"},
    {DeviceLanguage::Russian, "Russian", "russian"},
    {DeviceLanguage::Spanish, "Spanish", "spanish"},
    {DeviceLanguage::Italian, "Italian", "italian"},
    {DeviceLanguage::Unknown, "Azerbaijani", "azeri"},
    {DeviceLanguage::French, "French", "french"},
    {DeviceLanguage::Dutch, "Dutch", "dutch"},
    {DeviceLanguage::Arabic, "Arabic", "arabic"},
    {DeviceLanguage::Ukrainian, "Ukrainian", "ukrainian"},
}};

struct DeviceRow {
    DeviceLanguage device;
    std::string_view name;
    std::string_view isoCodes;  // ISO 639 codes, space separated
};

// The Unknown row has an empty code list, so no locale code can match it.
constexpr std::array<DeviceRow, 28> kDeviceRows{{
    {DeviceLanguage::Unknown, "Unknown", ""},
    {DeviceLanguage::Arabic, "Arabic", "ar"},
    {DeviceLanguage::Chinese, "Chinese", "zh"},
    {DeviceLanguage::Czech, "Czech", "cs"},
    {DeviceLanguage::Danish, "Danish", "da"},
    {DeviceLanguage::Dutch, "Dutch", "nl"},
    {DeviceLanguage::English, "English", "en"},
    {DeviceLanguage::Finnish, "Finnish", "fi"},
    {DeviceLanguage::French, "French", "fr"},
    {DeviceLanguage::German, "German", "de"},
    {DeviceLanguage::Greek, "Greek", "el"},
    {DeviceLanguage::Hebrew, "Hebrew", "he iw"},
    {DeviceLanguage::Hungarian, "Hungarian", "hu"},
    {DeviceLanguage::Indonesian, "Indonesian", "id in"},
    {DeviceLanguage::Italian, "Italian", "it"},
    {DeviceLanguage::Japanese, "Japanese", "ja"},
    {DeviceLanguage::Korean, "Korean", "ko"},
    {DeviceLanguage::Norwegian, "Norwegian", "no nb nn"},
    {DeviceLanguage::Polish, "Polish", "pl"},
    {DeviceLanguage::Portuguese, "Portuguese", "pt"},
    {DeviceLanguage::Romanian, "Romanian", "ro"},
    {DeviceLanguage::Russian, "Russian", "ru"},
    {DeviceLanguage::Spanish, "Spanish", "es"},
    {DeviceLanguage::Swedish, "Swedish", "sv"},
    {DeviceLanguage::Thai, "Thai", "th"},
    {DeviceLanguage::Turkish, "Turkish", "tr"},
    {DeviceLanguage::Ukrainian, "Ukrainian", "uk"},
    {DeviceLanguage::Vietnamese, "Vietnamese", "vi"},
}};

// Compares whole codes, not substrings. With "no nb nn" and "nb", "no" fails, three characters are
// dropped, and "nb" then matches; "n" alone never would.
bool codeListHas(std::string_view codes, std::string_view code) {
    while (!codes.empty()) {
        const auto space = codes.find(' ');
        if (codes.substr(0, space) == code) return true;
        // The last code has been compared. Going on would add 1 to npos, which wraps to 0, removes
        // nothing and loops forever.
        if (space == std::string_view::npos) return false;
        codes.remove_prefix(space + 1);
    }
    return false;
}

}  // namespace

std::string_view deviceLanguageName(DeviceLanguage language) {
    for (const auto& row : kDeviceRows) {
        if (row.device == language) return row.name;
    }
    return "Unknown";
}

DeviceLanguage deviceLanguageFromLocale(std::string_view locale) {
    std::string code;
    for (char c : locale) {
        if (c == '_' || c == '-' || c == '.' || c == '@') break;
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF.
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (code.empty()) return DeviceLanguage::Unknown;
    for (const auto& row : kDeviceRows) {
        if (codeListHas(row.isoCodes, code)) return row.device;
    }
    // "az_AZ" ends here, as no row lists "az".
    return DeviceLanguage::Unknown;
}

DeviceLanguage deviceLanguageOf(int language) {
    // at() throws std::out_of_range for a bad index; a negative one converts to a huge unsigned
    // value and throws too.
    return languageTable().at(language);
}

const std::array<DeviceLanguage, kLanguageCount>& languageTable() {
    static const std::array<DeviceLanguage, kLanguageCount> table = [] {
        std::array<DeviceLanguage, kLanguageCount> values{};
        for (int i = 0; i < kLanguageCount; ++i) values[i] = kRows[i].device;
        return values;
    }();
    return table;
}

std::optional<int> findLanguageIndex(DeviceLanguage device) {
    for (int i = 0; i < kLanguageCount; ++i) {
        if (kRows[i].device == device) return i;
    }
    return std::nullopt;
}

std::string_view languageName(int language) {
    if (!isLanguageIndex(language)) return {};
    // Takes the name from the device table, so index 6 gives "Unknown" here but "Azerbaijani" from
    // languageEnglishName.
    return deviceLanguageName(kRows[language].device);
}

std::string_view languageEnglishName(int language) {
    if (!isLanguageIndex(language)) return {};
    return kRows[language].englishName;
}

std::string_view languageRecordField(int language) {
    if (!isLanguageIndex(language)) return {};
    return kRows[language].recordField;
}

}  // namespace wordsky
