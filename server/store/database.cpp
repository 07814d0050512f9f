#include "server/store/database.h"

#include <stdexcept>

#include "server/store/postgres_database.h"
#include "server/store/sqlite_database.h"

namespace wordsky::server {

Statement& Statement::bind(int index, std::int64_t value) {
    stmt_->bind(index, value);
    return *this;
}

Statement& Statement::bind(int index, const std::string& value) {
    stmt_->bind(index, value);
    return *this;
}

Statement& Statement::bindNull(int index) {
    stmt_->bindNull(index);
    return *this;
}

bool Statement::step() {
    return stmt_->step();
}

void Statement::run() {
    while (step()) {
    }
}

std::int64_t Statement::columnInt(int index) const {
    return stmt_->columnInt(index);
}

std::string Statement::columnText(int index) const {
    return stmt_->columnText(index);
}

bool Statement::columnIsNull(int index) const {
    return stmt_->columnIsNull(index);
}

Statement::Statement(Statement&& other) noexcept : stmt_(other.stmt_), inUse_(other.inUse_) {
    other.stmt_ = nullptr;
    other.inUse_ = nullptr;
}

Statement::~Statement() {
    if (!stmt_) return;
    stmt_->reset();
    *inUse_ = false;
}

bool Database::isServerLocation(const std::string& location) {
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

std::string Database::printable(const std::string& location) {
    if (!isServerLocation(location)) return location;
    // scheme://user:password@host...: the password is the part between the first ':' after
    // the scheme and the '@' of the same authority.
    std::size_t start = location.find("://") + 3;
    std::size_t at = location.find('@', start);
    std::size_t slash = location.find('/', start);
    if (at == std::string::npos || (slash != std::string::npos && slash < at)) return location;
    std::size_t colon = location.find(':', start);
    if (colon == std::string::npos || colon > at) return location;
    return location.substr(0, colon) + ":***" + location.substr(at);
}

Database::Database(const std::filesystem::path& location, Checkpoints checkpoints) {
    if (isServerLocation(location.string())) {
        backend_ = std::make_unique<PostgresDatabase>(location.string());
    } else {
        backend_ = std::make_unique<SqliteDatabase>(location, checkpoints);
    }
}

Database::~Database() {
    cache_.clear();
}

Statement Database::prepare(const std::string& sql) {
    takeSavepoints();
    return statement(sql);
}

void Database::takeSavepoints() {
    while (takenSavepoints_ < savepoints_) {
        statement("SAVEPOINT unit").run();
        ++takenSavepoints_;
    }
}

Statement Database::statement(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) it = cache_.emplace(sql, Cached{backend_->prepare(sql)}).first;
    if (it->second.inUse) throw std::logic_error("statement already in use: " + sql);
    it->second.inUse = true;
    return Statement(it->second.stmt.get(), &it->second.inUse);
}

void Database::execFixed(const std::string& sql) {
    takeSavepoints();
    backend_->execFixed(sql);
}

void Database::execSchema(const std::string& sql) {
    backend_->execSchema(sql);
}

std::int64_t Database::lastInsertId() const {
    return backend_->lastInsertId();
}

int Database::changes() const {
    return backend_->changes();
}

int Database::schemaVersion() {
    return backend_->schemaVersion();
}

void Database::setSchemaVersion(int version) {
    backend_->setSchemaVersion(version);
}

void Database::lockSchema() {
    backend_->lockSchema();
}

void Database::begin() {
    backend_->begin();
}

void Database::commit() {
    backend_->commit();
}

void Database::rollback() {
    backend_->rollback();
}

void Database::finishCheckpoint() {
    backend_->finishCheckpoint();
}

bool Database::inTransaction() const {
    return backend_->inTransaction();
}

std::uint64_t Database::backgroundCheckpoints() const {
    return backend_->backgroundCheckpoints();
}

Transaction::Transaction(Database& db) : db_(db) {
    db_.finishCheckpoint();
    db_.begin();
}

Transaction::~Transaction() {
    if (done_) return;
    try {
        db_.rollback();
    } catch (...) {
    }
}

void Transaction::commit() {
    db_.commit();
    done_ = true;
}

// Prepared once and kept: a unit of work opens one of these per event.
Savepoint::Savepoint(Database& db) : db_(db), depth_(db.savepoints_++) {}

Savepoint::~Savepoint() {
    if (!done_) {
        try {
            rollback();
        } catch (...) {
        }
    }
}

void Savepoint::release() {
    done_ = true;
    db_.savepoints_ = depth_;
    if (db_.takenSavepoints_ <= depth_) return;  // never needed in the database
    db_.takenSavepoints_ = depth_;
    db_.statement("RELEASE unit").run();
}

bool Savepoint::rollback() {
    done_ = true;
    db_.savepoints_ = depth_;
    const bool taken = db_.takenSavepoints_ > depth_;
    if (taken) db_.takenSavepoints_ = depth_;
    if (!db_.inTransaction()) return false;
    if (!taken) return true;
    db_.statement("ROLLBACK TO unit").run();
    db_.statement("RELEASE unit").run();
    return true;
}

}  // namespace wordsky::server
