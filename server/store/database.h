#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace wordsky::server {

/// What a database engine does with one prepared statement; Statement is its only user.
class StatementBackend {
  public:
    virtual ~StatementBackend() = default;
    virtual void bind(int index, std::int64_t value) = 0;
    virtual void bind(int index, const std::string& value) = 0;
    virtual void bindNull(int index) = 0;
    virtual bool step() = 0;
    virtual std::int64_t columnInt(int index) const = 0;
    virtual std::string columnText(int index) const = 0;
    virtual bool columnIsNull(int index) const = 0;
    /// Ends the current use: rows dropped, bindings cleared.
    virtual void reset() = 0;
};

/// How SQLite's WAL is copied back into the database file (PostgreSQL looks after its own).
enum class Checkpoints {
    /// By SQLite itself inside the COMMIT that fills the WAL past 1,000 pages, on the caller's
    /// thread, which then waits for the database file's sync.
    Inline,
    /// By a thread of its own on a connection of its own, woken by the commit that fills the
    /// WAL past 1,000 pages: a commit waits only for the sync of the WAL. The writer copies the
    /// few pages committed during a pass itself, between two transactions.
    Background,
};

/// What a database engine does for Database: one connection, its statements, its transactions
/// and where it keeps the schema version.
class DatabaseBackend {
  public:
    virtual ~DatabaseBackend() = default;
    virtual std::unique_ptr<StatementBackend> prepare(const std::string& sql) = 0;
    virtual void execFixed(const std::string& sql) = 0;
    /// Runs one step of the schema, written in the SQL both engines read, turned into this
    /// engine's own where the two differ (column types, row numbers).
    virtual void execSchema(const std::string& sql) { execFixed(sql); }
    virtual std::int64_t lastInsertId() = 0;
    virtual int changes() = 0;
    virtual int schemaVersion() = 0;
    virtual void setSchemaVersion(int version) = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    /// Inside a transaction: holds off every other connection that migrates the same
    /// database until this transaction ends (several nodes may start at once).
    virtual void lockSchema() {}
    /// True while a transaction is open (SQLite ends one by itself after some errors).
    virtual bool inTransaction() const = 0;
    /// Between transactions: see Database::finishCheckpoint.
    virtual void finishCheckpoint() {}
    virtual std::uint64_t backgroundCheckpoints() const { return 0; }
};

/// One use of a cached prepared statement, for the scope that holds it: bind, step, read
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

    /// Advances to the next row; false when the statement is done. Throws on a database error.
    bool step();
    /// Runs a statement that returns no rows to the end.
    void run();

    std::int64_t columnInt(int index) const;
    std::string columnText(int index) const;
    bool columnIsNull(int index) const;

  private:
    friend class Database;
    Statement(StatementBackend* stmt, bool* inUse) : stmt_(stmt), inUse_(inUse) {}

    StatementBackend* stmt_;
    bool* inUse_;  ///< the cache's flag, cleared when this use ends
};

/// An open database with a cache of prepared statements: an SQLite file (the default,
/// embedded) or a PostgreSQL server, chosen by the location. Not thread safe: the server uses it
/// from its one event thread only.
///
/// Durability: a commit has reached the disk before the call returns (SQLite: WAL with
/// synchronous=FULL; PostgreSQL: its default synchronous commit). A reply sent after the commit
/// therefore survives a crash of the process and a loss of power alike.
class Database {
  public:
    /// "postgresql://USER@HOST:PORT/DB" (or "postgres://...", with libpq's URI parameters)
    /// connects to that PostgreSQL server; anything else is an SQLite file, opened (created if
    /// needed, with its parent folders) at that path; ":memory:" opens a private in-memory
    /// database. Throws std::runtime_error when it cannot be opened.
    explicit Database(const std::filesystem::path& location,
                      Checkpoints checkpoints = Checkpoints::Background);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// True for a location that names a PostgreSQL server.
    static bool isServerLocation(const std::string& location);
    /// The location without a password, for log lines.
    static std::string printable(const std::string& location);

    /// The cached prepared statement for `sql`, ready to bind, for as long as the returned
    /// object lives. `sql` must be a literal; parameters are written ?1, ?2 ... Throws
    /// std::logic_error when the same statement is still in use further up (its rows would be
    /// lost).
    Statement prepare(const std::string& sql);

    /// Runs fixed SQL text (pragmas, statements of tests); never built from outside input.
    void execFixed(const std::string& sql);
    /// Runs one fixed step of the schema (see DatabaseBackend::execSchema).
    void execSchema(const std::string& sql);

    /// The id of the row the last INSERT made in a table with an `id INTEGER PRIMARY KEY`.
    std::int64_t lastInsertId() const;
    /// Rows changed by the last statement.
    int changes() const;

    /// The schema version stored in the database.
    int schemaVersion();
    void setSchemaVersion(int version);
    /// See DatabaseBackend::lockSchema.
    void lockSchema();

    void begin();
    void commit();
    void rollback();

    /// Between transactions: completes SQLite's background checkpoint's last pass, if one has
    /// ended since, so that the next transaction starts the WAL from its beginning (Transaction
    /// calls it).
    void finishCheckpoint();

    /// True while a transaction is open. SQLite ends the whole transaction by itself after some
    /// errors (a full disk, an I/O error), which a savepoint's caller must learn.
    bool inTransaction() const;

    /// Checkpoints SQLite's background thread has completed (for tests and the benchmarks).
    std::uint64_t backgroundCheckpoints() const;

  private:
    friend class Savepoint;
    struct Cached {
        std::unique_ptr<StatementBackend> stmt;
        bool inUse = false;
    };
    Statement statement(const std::string& sql);
    /// Takes in the database the savepoints that a statement is about to need.
    void takeSavepoints();

    std::unique_ptr<DatabaseBackend> backend_;
    std::size_t savepoints_ = 0;       ///< Savepoint objects alive
    std::size_t takenSavepoints_ = 0;  ///< of those, the ones taken in the database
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
    /// Throws std::runtime_error when the commit fails (a full disk, an I/O error, a lost
    /// server); the transaction is then rolled back.
    void commit();

  private:
    Database& db_;
    bool done_ = false;
};

/// A savepoint inside the open transaction: one part of it that can be undone alone. Rolls back
/// to where it began when destroyed without release(). It is taken in the database only when the
/// first statement after it is prepared, so that work that never touches the database (most
/// reads of the live state) costs no statement. (In PostgreSQL a failed statement spoils the
/// transaction until the rollback to the savepoint around it, which this does too.)
class Savepoint {
  public:
    explicit Savepoint(Database& db);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    /// Keeps what was done since the savepoint, as part of the transaction.
    void release();
    /// Undoes what was done since the savepoint. Returns false when the transaction around it
    /// is gone (SQLite rolled it all back after an error): its earlier work is lost too.
    bool rollback();

  private:
    Database& db_;
    std::size_t depth_;  ///< savepoints open around it
    bool done_ = false;
};

}  // namespace wordsky::server
