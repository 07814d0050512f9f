#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace wordsky::server {

/// One prepared SQLite statement. Outside values only ever enter through bind(); the SQL text
/// itself is always a literal of this program.
class Statement {
  public:
    explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}

    /// Binds a parameter by its 1-based position. Returns *this for chaining.
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, const std::string& value);
    Statement& bindNull(int index);

    /// Advances to the next row; false when the statement is done. Throws on an SQLite error.
    bool step();
    /// Runs a statement that returns no rows to the end.
    void run();

    std::int64_t columnInt(int index) const;
    std::string columnText(int index) const;
    bool columnIsNull(int index) const;

    /// Rewinds the statement and clears its bindings so that it can run again.
    void reset();

  private:
    sqlite3_stmt* stmt_;
};

/// An open SQLite database with a cache of prepared statements. Not thread safe: the server
/// uses it from its one event thread only.
class Database {
  public:
    /// Opens (creating if needed, with its parent folders) the file at `path`; ":memory:" opens
    /// a private in-memory database. Throws std::runtime_error when the file cannot be opened.
    explicit Database(const std::filesystem::path& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// The cached prepared statement for `sql`, reset and ready to bind. `sql` must be a literal.
    Statement& prepare(const std::string& sql);

    /// Runs fixed SQL text (schema changes, pragmas); never built from outside input.
    void execFixed(const std::string& sql);

    /// The rowid of the last inserted row.
    std::int64_t lastInsertId() const;
    /// Rows changed by the last statement.
    int changes() const;

    /// The schema version stored in the file (PRAGMA user_version).
    int schemaVersion();
    void setSchemaVersion(int version);

    sqlite3* handle() const { return db_; }

  private:
    sqlite3* db_ = nullptr;
    std::map<std::string, std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>> cache_;
    std::map<std::string, Statement> wrappers_;
};

/// Begins a transaction on construction; commits on commit(), rolls back when destroyed
/// without a commit (so an exception midway leaves the database untouched).
class Transaction {
  public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

  private:
    Database& db_;
    bool done_ = false;
};

}  // namespace wordsky::server
