/*
 * Runs the stores' SQLite-flavoured SQL on PostgreSQL through libpq. prepare rewrites the
 * parameters and hands the text to a PostgresStatement, which prepares it on the server, executes
 * it at the first step and then walks the stored result. The statements and their database share
 * the connection, the change count and a generation number that rises with each new connection.
 * Schema text takes a separate path through execSchema, which translates column types and adds
 * rowid columns.
 */
#include "server/store/postgres_database.h"

#include <cstdlib>
#include <optional>
#include <regex>
#include <stdexcept>
#include <vector>

namespace wordsky::server {

namespace {

/// Any fixed number: only this program's migrations take this lock.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7302519624)";

// Replaces libpq's default processor, which prints notices to stderr, such as the one for a table
// that IF NOT EXISTS skips.
void ignoreNotice(void*, const char*) {}

// The result can be null or carry no text, for example when the connection failed, so the
// connection's own message is the fallback. libpq ends its messages with a newline, which is
// trimmed here.
std::string errorOf(PGconn* conn, PGresult* result) {
    const char* message = result ? PQresultErrorMessage(result) : nullptr;
    if (!message || !*message) message = PQerrorMessage(conn);
    std::string text = message ? message : "unknown error";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

// A statement is bound, then stepped. The first step executes it and later ones just move row_, so
// a value bound after that has no effect until reset. It refers to its database and must not
// outlive it.
class PostgresStatement : public StatementBackend {
  public:
    PostgresStatement(PostgresDatabase& db, std::string text, int count)
        : db_(db), text_(std::move(text)), params_(static_cast<std::size_t>(count)) {
        // Preparing at once makes an SQL error surface in prepare and not at the first step.
        prepareOnServer();
    }
    ~PostgresStatement() override { PQclear(result_); }

    void bind(int index, std::int64_t value) override { slot(index) = std::to_string(value); }
    void bind(int index, const std::string& value) override { slot(index) = value; }
    void bindNull(int index) override { slot(index).reset(); }

    bool step() override {
        if (!result_) execute();
        // row_ starts at -1, so the first step lands on row 0. A command without rows has 0
        // tuples, and its step returns false after the work is done.
        ++row_;
        return row_ < PQntuples(result_);
    }

    std::int64_t columnInt(int index) const override {
        if (PQgetisnull(result_, row_, index)) return 0;
        const char* text = PQgetvalue(result_, row_, index);
        if (text[0] == 't' && text[1] == '\0') return 1;  // a boolean, as SQLite gives it
        if (text[0] == 'f' && text[1] == '\0') return 0;
        return std::strtoll(text, nullptr, 10);
    }

    std::string columnText(int index) const override {
        if (PQgetisnull(result_, row_, index)) return {};
        return std::string(PQgetvalue(result_, row_, index),
                           static_cast<std::size_t>(PQgetlength(result_, row_, index)));
    }

    bool columnIsNull(int index) const override { return PQgetisnull(result_, row_, index) != 0; }

    // Bound values are dropped too, unlike with sqlite3_reset. A parameter not bound again is sent
    // as NULL.
    void reset() override {
        PQclear(result_);
        result_ = nullptr;
        row_ = -1;
        for (auto& p : params_) p.reset();
    }

  private:
    std::optional<std::string>& slot(int index) {
        if (index < 1 || static_cast<std::size_t>(index) > params_.size()) {
            throw std::out_of_range("postgresql bind: no parameter " + std::to_string(index));
        }
        // Parameters count from 1 and the vector from 0, so ?1 lives in params_[0].
        return params_[static_cast<std::size_t>(index - 1)];
    }

    void prepareOnServer() {
        // The counter belongs to the database object, so two statements on one connection do not
        // get the same name.
        name_ = "w" + std::to_string(db_.nextName_++);
        PGresult* r = PQprepare(db_.conn_, name_.c_str(), text_.c_str(), 0, nullptr);
        db_.check(r, "prepare");
        PQclear(r);
        generation_ = db_.generation_;
    }

    void execute() {
        // Statements prepared on a connection that has since been replaced are gone with it.
        if (generation_ != db_.generation_) prepareOnServer();
        std::vector<const char*> values;
        values.reserve(params_.size());
        // A null pointer is how libpq passes NULL. The other pointers lead into params_, which
        // stays unchanged until the call returns.
        for (const auto& p : params_) values.push_back(p ? p->c_str() : nullptr);
        result_ = PQexecPrepared(db_.conn_, name_.c_str(), static_cast<int>(values.size()),
                                 values.data(), nullptr, nullptr, 0);
        ExecStatusType status = PQresultStatus(result_);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            std::string message = errorOf(db_.conn_, result_);
            PQclear(result_);
            // Cleared so that the destructor does not free the result twice and a later step
            // executes again.
            result_ = nullptr;
            throw std::runtime_error("postgresql step: " + message);
        }
        const char* changed = PQcmdTuples(result_);
        // PQcmdTuples gives an empty text for commands without a count. For a SELECT it gives the
        // number of rows, so changes() must be read before another statement is stepped.
        db_.changes_ = changed && *changed ? std::atoi(changed) : 0;
    }

    PostgresDatabase& db_;
    std::string text_;
    std::string name_;
    std::uint64_t generation_ = 0;
    std::vector<std::optional<std::string>> params_;
    PGresult* result_ = nullptr;
    int row_ = -1;
};

PostgresDatabase::PostgresDatabase(const std::string& uri) : uri_(uri) {
    reconnectIfLost();
    // The version row, and SQLite's max(a, b) and instr() for the stores' SQL, made once by
    // whichever node comes first.
    begin();
    try {
        // The lock comes first because two nodes running CREATE IF NOT EXISTS at the same moment
        // can still collide. It belongs to the transaction, so commit or rollback releases it.
        lockSchema();
        execFixed(R"SQL(
CREATE TABLE IF NOT EXISTS wordsky_schema (version INTEGER NOT NULL);
INSERT INTO wordsky_schema (version) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM wordsky_schema);
CREATE OR REPLACE FUNCTION max(a bigint, b bigint) RETURNS bigint
    LANGUAGE sql IMMUTABLE AS 'SELECT GREATEST(a, b)';
CREATE OR REPLACE FUNCTION instr(a text, b text) RETURNS bigint
    LANGUAGE sql IMMUTABLE AS 'SELECT strpos(a, b)';
)SQL");
        commit();
    } catch (...) {
        rollback();
        throw;
    }
}

PostgresDatabase::~PostgresDatabase() {
    if (conn_) PQfinish(conn_);
}

void PostgresDatabase::reconnectIfLost() {
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) return;
    if (conn_) PQfinish(conn_);
    conn_ = PQconnectdb(uri_.c_str());
    if (PQstatus(conn_) != CONNECTION_OK) {
        std::string message = errorOf(conn_, nullptr);
        // PQconnectdb returns an object even when it fails; its message is copied before the
        // object is freed.
        PQfinish(conn_);
        conn_ = nullptr;
        throw std::runtime_error("cannot connect to the database " + Database::printable(uri_) +
                                 ": " + message);
    }
    PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
    // Tells existing statements that their server-side names are gone, so that they prepare again
    // before executing.
    ++generation_;
}

// On failure this frees the result before throwing; on success the caller still owns it.
void PostgresDatabase::check(PGresult* result, const std::string& what) {
    ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    std::string message = errorOf(conn_, result);
    PQclear(result);
    throw std::runtime_error("postgresql " + what + ": " + message);
}

std::unique_ptr<StatementBackend> PostgresDatabase::prepare(const std::string& sql) {
    reconnectIfLost();
    int count = 0;
    std::string text = numberedParameters(sql, &count);
    return std::make_unique<PostgresStatement>(*this, std::move(text), count);
}

void PostgresDatabase::execFixed(const std::string& sql) {
    PGresult* r = PQexec(conn_, sql.c_str());
    check(r, "exec");
    const char* changed = PQcmdTuples(r);
    changes_ = changed && *changed ? std::atoi(changed) : 0;
    PQclear(r);
}

void PostgresDatabase::execSchema(const std::string& sql) {
    execFixed(schemaDialect(sql));
}

// lastval() is the latest value this session drew from any sequence, including those behind the
// added rowid columns. Another insert in between would therefore change the answer.
std::int64_t PostgresDatabase::lastInsertId() {
    PGresult* r = PQexec(conn_, "SELECT lastval()");
    check(r, "lastval");
    std::int64_t id = std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10);
    PQclear(r);
    return id;
}

int PostgresDatabase::schemaVersion() {
    PGresult* r = PQexec(conn_, "SELECT version FROM wordsky_schema");
    check(r, "schema version");
    int version = PQntuples(r) > 0 ? std::atoi(PQgetvalue(r, 0, 0)) : 0;
    PQclear(r);
    return version;
}

void PostgresDatabase::setSchemaVersion(int version) {
    // The value is this program's own integer.
    execFixed("UPDATE wordsky_schema SET version = " + std::to_string(version));
}

void PostgresDatabase::begin() {
    reconnectIfLost();
    execFixed("BEGIN");
}

void PostgresDatabase::commit() {
    PGresult* r = PQexec(conn_, "COMMIT");
    check(r, "commit");
    // A transaction in which a statement failed answers COMMIT with ROLLBACK, and no error.
    std::string tag = PQcmdStatus(r);
    // The tag is already copied, since PQcmdStatus points into the result freed here.
    PQclear(r);
    if (tag != "COMMIT") throw std::runtime_error("postgresql commit: the transaction rolled back");
}

void PostgresDatabase::rollback() {
    // With the connection gone there is nothing to send: the server drops an open transaction when
    // its session ends.
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) return;
    PGresult* r = PQexec(conn_, "ROLLBACK");
    PQclear(r);
}

bool PostgresDatabase::inTransaction() const {
    if (!conn_) return false;
    const PGTransactionStatusType status = PQtransactionStatus(conn_);
    // A failed transaction still counts as open, because it has to be ended before new work can
    // start.
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

void PostgresDatabase::lockSchema() {
    execFixed(kSchemaLock);
}

// Turns ?N into $N and numbers each plain ? in turn, so "a = ? AND b = ?" becomes "a = $1 AND b =
// $2". The count is the highest number and not the number of marks: the insert in
// PlayerStore::create uses ?8 twice and still has 8 parameters.
std::string PostgresDatabase::numberedParameters(const std::string& sql, int* count) {
    std::string out;
    out.reserve(sql.size() + 8);
    int next = 0;
    int highest = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        char c = sql[i];
        // Question marks inside quoted text are left alone. A doubled quote flips the flag twice,
        // so it leaves the state as it was.
        if (c == '\'') quoted = !quoted;
        if (c != '?' || quoted) {
            out += c;
            continue;
        }
        std::size_t j = i + 1;
        while (j < sql.size() && sql[j] >= '0' && sql[j] <= '9') ++j;
        int number = j > i + 1 ? std::atoi(sql.substr(i + 1, j - i - 1).c_str()) : ++next;
        if (number > highest) highest = number;
        out += '$';
        out += std::to_string(number);
        i = j - 1;
    }
    if (count) *count = highest;
    return out;
}

std::string PostgresDatabase::schemaDialect(const std::string& sql) {
    static const std::regex key(R"(\bINTEGER PRIMARY KEY\b)");
    static const std::regex integer(R"(\bINTEGER\b)");
    static const std::regex table(R"(CREATE TABLE\s+\w+\s*\()");
    // The key must be replaced first, or the next step would turn it into BIGINT PRIMARY KEY,
    // which generates no ids.
    std::string text = std::regex_replace(sql, key, "BIGSERIAL PRIMARY KEY");
    text = std::regex_replace(text, integer, "BIGINT");
    std::string out;
    auto begin = std::sregex_iterator(text.begin(), text.end(), table);
    std::size_t done = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        std::size_t open = static_cast<std::size_t>(it->position() + it->length());
        // The table's own columns: up to the parenthesis that closes the one just opened.
        int depth = 1;
        std::size_t close = open;
        while (close < text.size() && depth > 0) {
            if (text[close] == '(') ++depth;
            if (text[close] == ')') --depth;
            ++close;
        }
        out.append(text, done, open - done);
        // A table without a generated key gets a rowid column, because SQLite offers one
        // implicitly and FriendStore::friendsOf sorts by it. "CREATE TABLE t (a TEXT)" gains it
        // directly after the opening parenthesis.
        if (text.substr(open, close - open).find("BIGSERIAL PRIMARY KEY") == std::string::npos) {
            out += "\n    rowid BIGSERIAL NOT NULL,";
        }
        // Copying resumes just after that parenthesis, so the table's own columns follow in the
        // next round or in the final append.
        done = open;
    }
    out.append(text, done, std::string::npos);
    return out;
}

}  // namespace wordsky::server
