#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <string>

#include "server/store/database.h"

namespace wordsky::server {

/// The shared engine for several nodes: one connection to a PostgreSQL server through libpq.
/// Statements are prepared on the server once per connection; a connection lost between units
/// of work is opened again at the next transaction (its statements prepared again on use).
///
/// The schema steps are written in the SQL both engines read; here INTEGER columns become
/// BIGINT (SQLite's integers are 64-bit), an `INTEGER PRIMARY KEY` a BIGSERIAL, and every
/// table without one gets a `rowid` BIGSERIAL so that "ORDER BY rowid" keeps meaning the order
/// of insertion. Two small functions give SQLite's max(a, b) and instr() to the stores' SQL.
class PostgresDatabase : public DatabaseBackend {
  public:
    /// Connects with libpq's connection URI. Throws std::runtime_error when it cannot.
    explicit PostgresDatabase(const std::string& uri);
    ~PostgresDatabase() override;
    PostgresDatabase(const PostgresDatabase&) = delete;
    PostgresDatabase& operator=(const PostgresDatabase&) = delete;

    std::unique_ptr<StatementBackend> prepare(const std::string& sql) override;
    void execFixed(const std::string& sql) override;
    void execSchema(const std::string& sql) override;
    std::int64_t lastInsertId() override;
    int changes() override { return changes_; }
    int schemaVersion() override;
    void setSchemaVersion(int version) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    void lockSchema() override;
    /// Open, or spoilt by a failed statement until a rollback (to a savepoint) ends that.
    bool inTransaction() const override;

    /// ?N and ? turned into $N, outside quoted text.
    static std::string numberedParameters(const std::string& sql, int* count);
    /// A schema step in PostgreSQL's types (see the class comment).
    static std::string schemaDialect(const std::string& sql);

  private:
    friend class PostgresStatement;
    void check(PGresult* result, const std::string& what);
    void reconnectIfLost();

    std::string uri_;
    PGconn* conn_ = nullptr;
    int changes_ = 0;
    std::uint64_t nextName_ = 1;
    std::uint64_t generation_ = 1;  ///< grows with every new connection
};

}  // namespace wordsky::server
