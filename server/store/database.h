#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace wordsky::server {

/// One use of a cached prepared SQLite statement, for the scope that holds it: bind, step, read
/// columns. When it goes, the statement is reset and its bindings cleared, so no read stays open
/// past the code that made it (an open read would hold the connection on an old snapshot and
/// keep the WAL from being checkpointed). Outside values only ever enter through bind(); the SQL
/// text itself is always a literal of this program.
class Statement {
  public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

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

  private:
    friend class Database;
    Statement(sqlite3_stmt* stmt, bool* inUse) : stmt_(stmt), inUse_(inUse) {}

    sqlite3_stmt* stmt_;
    bool* inUse_;  ///< the cache's flag, cleared when this use ends
};

/// An open SQLite database with a cache of prepared statements. Not thread safe: the server
/// uses it from its one event thread only.
///
/// Durability: WAL with synchronous=FULL, so a commit has reached the disk (the WAL is synced)
/// before the call returns. A reply sent after the commit therefore survives a crash of the
/// process and a loss of power alike.
class Database {
  public:
    /// Opens (creating if needed, with its parent folders) the file at `path`; ":memory:" opens
    /// a private in-memory database. Throws std::runtime_error when the file cannot be opened.
    explicit Database(const std::filesystem::path& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// The cached prepared statement for `sql`, ready to bind, for as long as the returned
    /// object lives. `sql` must be a literal. Throws std::logic_error when the same statement
    /// is still in use further up (its rows would be lost).
    Statement prepare(const std::string& sql);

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
    struct Cached {
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt;
        bool inUse = false;
    };
    sqlite3* db_ = nullptr;
    std::map<std::string, Cached> cache_;
};

/// Begins a transaction on construction; commits on commit(), rolls back when destroyed
/// without a commit (so an exception midway leaves the database untouched).
class Transaction {
  public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    /// Throws std::runtime_error when the commit fails (a full disk, an I/O error); the
    /// transaction is then rolled back.
    void commit();

  private:
    Database& db_;
    bool done_ = false;
};

}  // namespace wordsky::server
