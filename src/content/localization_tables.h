#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wordsky {

/// One entry of a text table: a text key and its text.
struct TextKeyValue {
    std::string key;
    std::string value;
};

/// One interface text table, built from one language file.
struct Language {
    std::string languageString;                  ///< the file's "LANG" attribute (free text)
    int languageID = 0;                          ///< the file's "ID" attribute: the language index
    std::vector<TextKeyValue> textKeyValueList;  ///< entries in file order
};

/// Parses one language file:
///   <Language ID="1" LANG="Turkish"> <Text key="okay">Tamam</Text> ... </Language>
/// Every child element of the root is one entry (its element name is not used): attribute "key"
/// is the key, the element's text content (entities decoded, CDATA allowed) is the value, kept
/// exactly as written. "ID" is a decimal integer, white space around it allowed.
/// Returns none, and writes the reason into `error` when given, for a document that is not XML,
/// has no "Language" root or has a missing or non-numeric "ID".
std::optional<Language> parseLanguageXml(std::string_view xml, std::string* error = nullptr);

/// The interface text tables of the run and the current interface language: the engine-free
/// core of the `LocalizationManager` service. Tables are loaded once, before any lookup.
class LocalizationTables {
  public:
    /// Parses each document in order and appends its table. A document that does not parse
    /// stops the loading there: the tables before it stay, it and the rest are not loaded, the
    /// reason is logged. Returns the number of tables appended by this call.
    int loadDocuments(const std::vector<std::string>& documents);

    /// Reads and loads the files in order, with the same stop rule; a file that cannot be read
    /// stops the loading too. Returns the number of tables appended by this call.
    int loadFiles(const std::vector<std::filesystem::path>& files);

    /// Appends one table built elsewhere.
    void addLanguage(Language language) { languages_.push_back(std::move(language)); }

    /// The text of `key` in the current interface language: the value of the first entry whose
    /// key equals `key` exactly (case-sensitive), searching the tables whose `languageID` is the
    /// current language in load order. "Undefined" when no such table holds the key. The text
    /// is returned as stored, untrimmed.
    std::string GetText(std::string_view key) const;

    /// The interface language index that `GetText` reads.
    int currentLanguageID() const { return currentLanguageID_; }
    /// Sets the interface language index; any integer is accepted (an index no table serves
    /// makes every lookup "Undefined").
    void setCurrentLanguageID(int language) { currentLanguageID_ = language; }

    /// The loaded tables in load order.
    const std::vector<Language>& languages() const { return languages_; }

  private:
    bool appendDocument(std::string_view xml, const std::string& source);

    std::vector<Language> languages_;
    int currentLanguageID_ = 0;
};

/// The language file resources in language-index order ("Languages/English" ...
/// "Languages/Ukrainian", Azerbaijani as "Languages/Azerbaijani"): the default `languageFiles`
/// of the text table service. Paths are resource paths without extension; the files are
/// "<resources>/<path>.xml".
const std::vector<std::string>& defaultLanguageFiles();

}  // namespace wordsky
