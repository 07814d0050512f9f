/*
 * Keeps typed settings in an in-memory map backed by one SQLite table, both holding each value as
 * text. A successful open fills the map from the table, and reads are then answered from the map
 * alone. Writes and deletions change the map first and the table second. Without a database handle
 * the map still serves both, so settings then last as long as the object.
 */
#include "engine/prefs.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>

#include "engine/log.h"

namespace wordsky {
namespace {

// Owns one prepared statement for a scope, so an early return still finalizes it. `stmt` is null
// when the SQL could not be prepared, which callers test before binding; finalizing null does
// nothing.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt); }
    void bind(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the string need not outlive this call.
        // Parameter indices start at 1.
        sqlite3_bind_text(stmt, index, text.c_str(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
};

std::string formatFloat(float v) {
    return fmt::format("{}", v);
}

}  // namespace

// A variable that is set but empty counts as unset. With neither variable usable, the store goes
// under the system's temporary directory.
std::filesystem::path Prefs::defaultFile() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    if (xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        base = std::filesystem::temp_directory_path();
    }
    return base / "wordsky" / "prefs.db";
}

Prefs::Prefs(const std::filesystem::path& file) : file_(file) {
    std::error_code ec;
    // The result in `ec` is not examined here: a directory that could not be made shows up as a
    // failed open().
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    if (open()) return;
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    std::filesystem::path aside = file_;
    aside += fmt::format(".broken-{}", stamp);
    std::filesystem::rename(file_, aside, ec);
    if (ec) {
        log().error("prefs: {} cannot be opened nor moved aside ({}); settings live in memory only",
                    file_.string(), ec.message());
        // SQLite's name for a private in-memory database; file() reports this name from here on.
        file_ = ":memory:";
    } else {
        log().error("prefs: {} could not be opened; moved it to {} and started a fresh store",
                    file_.string(), aside.string());
    }
    if (!open()) log().error("prefs: cannot open a fresh store at {}", file_.string());
}

Prefs::~Prefs() {
    sqlite3_close(db_);
}

bool Prefs::open() {
    // Closing null does nothing, so this suits both the first call and the constructor's second
    // attempt.
    sqlite3_close(db_);
    db_ = nullptr;
    if (sqlite3_open(file_.string().c_str(), &db_) != SQLITE_OK) {
        // SQLite may hand back a handle even when opening fails, and that handle must still be
        // closed.
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    // WAL with full sync: a committed write survives a kill or a power cut.
    const char* setup =
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
        "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, type INTEGER NOT NULL, value TEXT "
        "NOT NULL);"
        "SELECT count(*) FROM prefs;";
    // sqlite3_open does not yet read the file's content, so these statements are what reveals a
    // file that is not a database.
    if (sqlite3_exec(db_, setup, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    loadCache();
    return true;
}

bool Prefs::read(const std::string& key, Type type, std::string& out) const {
    auto it = cache_.find(key);
    // An entry of another type counts as missing here, whereas hasKey accepts a key of any type.
    if (it == cache_.end() || it->second.type != type) return false;
    out = it->second.value;
    return true;
}

void Prefs::loadCache() {
    cache_.clear();
    if (!db_) return;
    Statement s(db_, "SELECT key, type, value FROM prefs");
    if (!s.stmt) return;
    while (sqlite3_step(s.stmt) == SQLITE_ROW) {
        Entry e{reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0)),
                static_cast<Type>(sqlite3_column_int(s.stmt, 1)),
                reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 2))};
        // The entry's strings are copies, needed because SQLite's column pointers expire at the
        // next step.
        cache_[e.key] = e;
    }
}

void Prefs::write(const std::string& key, Type type, const std::string& value) {
    // The map changes first, so later reads see the new value even if storing it fails below.
    cache_[key] = Entry{key, type, value};
    if (!db_) return;
    // The upsert replaces type and value together, so setInt on a key that held a string leaves
    // one row of type Int.
    Statement s(db_,
                "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
    if (!s.stmt) return;
    s.bind(1, key);
    sqlite3_bind_int(s.stmt, 2, static_cast<int>(type));
    s.bind(3, value);
    if (sqlite3_step(s.stmt) != SQLITE_DONE) {
        log().error("prefs: cannot store {}: {}", key, sqlite3_errmsg(db_));
    }
}

int Prefs::getInt(const std::string& key, int defaultValue) const {
    std::string text;
    if (!read(key, Type::Int, text)) return defaultValue;
    return std::atoi(text.c_str());
}

float Prefs::getFloat(const std::string& key, float defaultValue) const {
    std::string text;
    if (!read(key, Type::Float, text)) return defaultValue;
    return std::strtof(text.c_str(), nullptr);
}

std::string Prefs::getString(const std::string& key, const std::string& defaultValue) const {
    std::string text;
    if (!read(key, Type::String, text)) return defaultValue;
    return text;
}

void Prefs::setInt(const std::string& key, int value) {
    write(key, Type::Int, std::to_string(value));
}
void Prefs::setFloat(const std::string& key, float value) {
    write(key, Type::Float, formatFloat(value));
}
void Prefs::setString(const std::string& key, const std::string& value) {
    write(key, Type::String, value);
}

bool Prefs::hasKey(const std::string& key) const {
    return cache_.contains(key);
}

void Prefs::deleteKey(const std::string& key) {
    cache_.erase(key);
    if (!db_) return;
    Statement s(db_, "DELETE FROM prefs WHERE key = ?1");
    if (!s.stmt) return;
    s.bind(1, key);
    sqlite3_step(s.stmt);
}

void Prefs::deleteAll() {
    cache_.clear();
    if (db_) sqlite3_exec(db_, "DELETE FROM prefs", nullptr, nullptr, nullptr);
}

std::vector<Prefs::Entry> Prefs::entries() const {
    std::vector<Entry> out;
    for (const auto& [key, entry] : cache_) out.push_back(entry);
    return out;
}

}  // namespace wordsky
