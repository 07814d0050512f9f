#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "server/store/database.h"

namespace wordsky::server {

/// The embedded engine: one SQLite file (the default store of a single server).
///
/// Durability: WAL with synchronous=FULL, so a commit has reached the disk (the WAL is synced)
/// before the call returns. A checkpoint only copies committed pages into the main file; a
/// crash during one leaves the WAL to be copied again at the next open. The background
/// checkpointer has a connection of its own.
class Checkpointer;

class SqliteDatabase : public DatabaseBackend {
  public:
    /// Opens (creating if needed, with its parent folders) the file at `path`; ":memory:" opens
    /// a private in-memory database. Throws std::runtime_error when the file cannot be opened.
    explicit SqliteDatabase(const std::filesystem::path& path,
                            Checkpoints checkpoints = Checkpoints::Background);
    ~SqliteDatabase() override;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    std::unique_ptr<StatementBackend> prepare(const std::string& sql) override;
    void execFixed(const std::string& sql) override;
    std::int64_t lastInsertId() override;
    int changes() override;
    /// PRAGMA user_version.
    int schemaVersion() override;
    void setSchemaVersion(int version) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    void finishCheckpoint() override;
    std::uint64_t backgroundCheckpoints() const override;

  private:
    sqlite3* db_ = nullptr;
    std::unique_ptr<Checkpointer> checkpointer_;
};

}  // namespace wordsky::server
