#include "server/store/database.h"

#include <stdexcept>
#include <system_error>

namespace wordsky::server {

namespace {

void check(sqlite3* db, int rc, const char* what) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
    throw std::runtime_error(std::string("sqlite ") + what + ": " + sqlite3_errmsg(db));
}

}  // namespace

Statement& Statement::bind(int index, std::int64_t value) {
    check(sqlite3_db_handle(stmt_), sqlite3_bind_int64(stmt_, index, value), "bind");
    return *this;
}

Statement& Statement::bind(int index, const std::string& value) {
    int rc = sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                               SQLITE_TRANSIENT);
    check(sqlite3_db_handle(stmt_), rc, "bind");
    return *this;
}

Statement& Statement::bindNull(int index) {
    check(sqlite3_db_handle(stmt_), sqlite3_bind_null(stmt_, index), "bind");
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw std::runtime_error(std::string("sqlite step: ") +
                             sqlite3_errmsg(sqlite3_db_handle(stmt_)));
}

void Statement::run() {
    while (step()) {
    }
}

std::int64_t Statement::columnInt(int index) const {
    return sqlite3_column_int64(stmt_, index);
}

std::string Statement::columnText(int index) const {
    const auto* text = sqlite3_column_text(stmt_, index);
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
}

bool Statement::columnIsNull(int index) const {
    return sqlite3_column_type(stmt_, index) == SQLITE_NULL;
}

Statement::Statement(Statement&& other) noexcept : stmt_(other.stmt_), inUse_(other.inUse_) {
    other.stmt_ = nullptr;
    other.inUse_ = nullptr;
}

Statement::~Statement() {
    if (!stmt_) return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    *inUse_ = false;
}

Database::Database(const std::filesystem::path& path) {
    if (path != ":memory:" && path.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    int rc =
        sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("cannot open database " + path.string() + ": " + message);
    }
    sqlite3_busy_timeout(db_, 2000);
    // A reply leaves only after its commit, so the commit must outlast a loss of power too:
    // synchronous=FULL syncs the WAL at every commit (NORMAL would keep it across a crash of the
    // process only). Readers never wait for the writer in WAL. Foreign keys keep per-player rows
    // tied to a real player.
    execFixed("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
}

Database::~Database() {
    cache_.clear();
    if (db_) sqlite3_close(db_);
}

Statement Database::prepare(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        sqlite3_stmt* stmt = nullptr;
        check(db_,
              sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr),
              "prepare");
        it = cache_.emplace(sql, Cached{{stmt, sqlite3_finalize}}).first;
    }
    if (it->second.inUse) throw std::logic_error("statement already in use: " + sql);
    it->second.inUse = true;
    return Statement(it->second.stmt.get(), &it->second.inUse);
}

void Database::execFixed(const std::string& sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("sqlite exec: " + message);
    }
}

std::int64_t Database::lastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}

int Database::changes() const {
    return sqlite3_changes(db_);
}

int Database::schemaVersion() {
    Statement s = prepare("PRAGMA user_version");
    return s.step() ? static_cast<int>(s.columnInt(0)) : 0;
}

void Database::setSchemaVersion(int version) {
    // PRAGMA takes no parameters; the value is this program's own integer.
    execFixed("PRAGMA user_version=" + std::to_string(version));
}

Transaction::Transaction(Database& db) : db_(db) {
    db_.execFixed("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (done_) return;
    try {
        db_.execFixed("ROLLBACK");
    } catch (...) {
    }
}

void Transaction::commit() {
    db_.execFixed("COMMIT");
    done_ = true;
}

}  // namespace wordsky::server
