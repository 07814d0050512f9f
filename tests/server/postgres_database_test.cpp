/*
 * Checks the PostgreSQL side of the store in two layers. The plain tests compare rewritten SQL and
 * location text and need no server. The fixture tests open a Database on a fresh location, migrate
 * it and then run statements, and they are skipped when no server is configured.
 */
#include "server/store/postgres_database.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "server/store/database.h"
#include "server/store/schema.h"
#include "test_support.h"

namespace wordsky::server::testing {
namespace {

// A "?n" keeps its number, and a bare "?" is numbered by position from 1. The count is the highest
// number, not the number of uses: "?1 ... ?1" gives 1 and a lone "?12" gives 12. A doubled quote
// does not end a literal.
TEST(PostgresDialect, ParametersAreNumberedOutsideQuotedText) {
    struct Case {
        const char* sql;
        const char* expected;
        int count;
    };
    const Case cases[] = {
        {"SELECT 1", "SELECT 1", 0},
        {"UPDATE t SET a = ?2 WHERE id = ?1", "UPDATE t SET a = $2 WHERE id = $1", 2},
        {"WHERE a = ?1 OR b = ?1", "WHERE a = $1 OR b = $1", 1},
        {"VALUES (?, ?, ?)", "VALUES ($1, $2, $3)", 3},
        {"SELECT '?1 stays', ?1", "SELECT '?1 stays', $1", 1},
        {"SELECT 'it''s ?', ?12", "SELECT 'it''s ?', $12", 12},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that a count left unwritten cannot pass for the case that expects 0.
        int count = -1;
        EXPECT_EQ(PostgresDatabase::numberedParameters(c.sql, &count), c.expected) << c.sql;
        EXPECT_EQ(count, c.count) << c.sql;
    }
}

// Table b has no INTEGER PRIMARY KEY column, so it gains an explicit rowid, which SQLite supplies
// implicitly and PostgreSQL does not. Table a already has its numbering column.
TEST(PostgresDialect, SchemaStepsGetWideIntegersAndRowNumbers) {
    std::string out = PostgresDatabase::schemaDialect(
        "CREATE TABLE a (\n    id INTEGER PRIMARY KEY,\n    n INTEGER NOT NULL CHECK (n >= 0)\n);\n"
        "CREATE TABLE b (\n    x INTEGER NOT NULL REFERENCES a(id),\n    PRIMARY KEY (x)\n);\n"
        "ALTER TABLE a ADD COLUMN m INTEGER NOT NULL DEFAULT 0;");
    EXPECT_EQ(out,
              "CREATE TABLE a (\n    id BIGSERIAL PRIMARY KEY,\n    n BIGINT NOT NULL CHECK (n >= "
              "0)\n);\n"
              "CREATE TABLE b (\n    rowid BIGSERIAL NOT NULL,\n    x BIGINT NOT NULL REFERENCES "
              "a(id),\n    PRIMARY KEY (x)\n);\n"
              "ALTER TABLE a ADD COLUMN m BIGINT NOT NULL DEFAULT 0;");
}

TEST(DatabaseLocation, APasswordNeverReachesALogLine) {
    EXPECT_EQ(Database::printable("postgresql://game:secret@db:5432/wordsky"),
              "postgresql://game:***@db:5432/wordsky");
    EXPECT_EQ(Database::printable("postgresql://game@db:5432/wordsky"),
              "postgresql://game@db:5432/wordsky");
    EXPECT_EQ(Database::printable("/var/lib/wordsky/server.sqlite"),
              "/var/lib/wordsky/server.sqlite");
    // The scheme with "://" decides, not the leading word, so a file called postgresql.sqlite is
    // still a file.
    EXPECT_TRUE(Database::isServerLocation("postgres://db/wordsky"));
    EXPECT_FALSE(Database::isServerLocation("postgresql.sqlite"));
}

class PostgresDatabaseTest : public ::testing::Test {
  protected:
    // Skipping here also keeps the test body from running, so no test sees an empty location.
    void SetUp() override {
        if (testDatabaseServer().empty()) {
            GTEST_SKIP() << "no PostgreSQL server for the tests (WORDSKY_TEST_POSTGRES unset)";
        }
        location = freshTestDatabase("unused");
    }
    std::filesystem::path location;
};

TEST_F(PostgresDatabaseTest, ACommitAfterAFailedStatementIsReportedAsAFailure) {
    Database db(location);
    migrate(db);
    Transaction tx(db);
    db.prepare("UPDATE players SET tp = 1").run();
    // A table made twice: the server aborts the transaction.
    EXPECT_THROW(db.execFixed("CREATE TABLE twice (a INTEGER); CREATE TABLE twice (a INTEGER)"),
                 std::runtime_error);
    // PostgreSQL answers COMMIT in an aborted transaction with a rollback and no error, so
    // commit() has to notice this itself.
    EXPECT_THROW(tx.commit(), std::runtime_error);
}

TEST_F(PostgresDatabaseTest, TwoNodesMigratingAtOnceLeaveOneSchema) {
    Database first(location);
    Database second(location);
    migrate(first);
    // Runs after the first migration has finished, on a connection opened before it, and must
    // accept the schema already there.
    migrate(second);
    EXPECT_EQ(second.schemaVersion(), latestSchemaVersion());
    // A newer schema than this build knows is refused, as with a file.
    first.setSchemaVersion(latestSchemaVersion() + 1);
    EXPECT_THROW(migrate(second), std::runtime_error);
}

TEST_F(PostgresDatabaseTest, RowsComeBackInTheOrderTheyWereWritten) {
    Database db(location);
    migrate(db);
    // The names are out of alphabetical order, so sorting by name would give "AmyMoeZed" and fail.
    for (const char* name : {"Zed", "Amy", "Moe"}) {
        Statement s = db.prepare(
            "INSERT INTO players (account_kind, account_id, character, created_at, "
            "last_login_at) VALUES ('device', ?1, 'Owl', 'x', 'x')");
        s.bind(1, std::string(name)).run();
        EXPECT_EQ(db.changes(), 1);
    }
    std::int64_t last = db.lastInsertId();
    Statement s = db.prepare("SELECT id, account_id FROM players ORDER BY id");
    std::string order;
    std::int64_t id = 0;
    // Result columns count from 0, while bound parameters count from 1.
    while (s.step()) {
        order += s.columnText(1);
        id = s.columnInt(0);
    }
    EXPECT_EQ(order, "ZedAmyMoe");
    EXPECT_EQ(id, last);
}

}  // namespace
}  // namespace wordsky::server::testing
