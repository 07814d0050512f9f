#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct sqlite3;

namespace wordsky {

/// The persistent preference store: one value per key, typed int, float or string, in one
/// SQLite file. Every write is durable when the call returns (synchronous commit).
/// Reading a key that is missing, or stored with another type, returns the given default.
class Prefs {
  public:
    enum class Type { Int = 1, Float = 2, String = 3 };
    struct Entry {
        std::string key;
        Type type;
        std::string value;  ///< the stored value as text
    };

    /// Opens (or creates) the store at `file`. A file that cannot be opened as a store is
    /// moved aside to "<file>.broken-<time>" (never deleted) and a fresh store is used.
    explicit Prefs(const std::filesystem::path& file);
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;
    ~Prefs();

    /// "$XDG_DATA_HOME/wordsky/prefs.db", or "~/.local/share/wordsky/prefs.db".
    static std::filesystem::path defaultFile();

    int getInt(const std::string& key, int defaultValue = 0) const;
    float getFloat(const std::string& key, float defaultValue = 0.0f) const;
    std::string getString(const std::string& key, const std::string& defaultValue = "") const;
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setString(const std::string& key, const std::string& value);
    bool hasKey(const std::string& key) const;
    void deleteKey(const std::string& key);
    void deleteAll();
    /// Every stored entry in key order (for dumps and debugging).
    std::vector<Entry> entries() const;
    const std::filesystem::path& file() const { return file_; }

  private:
    bool open();
    bool read(const std::string& key, Type type, std::string& out) const;
    void write(const std::string& key, Type type, const std::string& value);

    void loadCache();

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    // Reads are served from memory (widgets poll balances every step); writes go through.
    std::map<std::string, Entry> cache_;
};

}  // namespace wordsky
