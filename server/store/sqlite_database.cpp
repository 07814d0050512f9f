#include "server/store/sqlite_database.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "server/log.h"

namespace wordsky::server {

namespace {

void check(sqlite3* db, int rc, const char* what) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
    throw std::runtime_error(std::string("sqlite ") + what + ": " + sqlite3_errmsg(db));
}

/// SQLite's own threshold for an automatic checkpoint, kept: about 4 MiB of WAL.
constexpr int kCheckpointPages = 1000;

class SqliteStatement : public StatementBackend {
  public:
    explicit SqliteStatement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~SqliteStatement() override { sqlite3_finalize(stmt_); }

    void bind(int index, std::int64_t value) override {
        check(sqlite3_db_handle(stmt_), sqlite3_bind_int64(stmt_, index, value), "bind");
    }

    void bind(int index, const std::string& value) override {
        int rc = sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                                   SQLITE_TRANSIENT);
        check(sqlite3_db_handle(stmt_), rc, "bind");
    }

    void bindNull(int index) override {
        check(sqlite3_db_handle(stmt_), sqlite3_bind_null(stmt_, index), "bind");
    }

    bool step() override {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("sqlite step: ") +
                                 sqlite3_errmsg(sqlite3_db_handle(stmt_)));
    }

    std::int64_t columnInt(int index) const override { return sqlite3_column_int64(stmt_, index); }

    std::string columnText(int index) const override {
        const auto* text = sqlite3_column_text(stmt_, index);
        if (!text) return {};
        return std::string(reinterpret_cast<const char*>(text),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
    }

    bool columnIsNull(int index) const override {
        return sqlite3_column_type(stmt_, index) == SQLITE_NULL;
    }

    void reset() override {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

  private:
    sqlite3_stmt* stmt_;
};

}  // namespace

/// Copies the WAL back into the database file on a thread and a connection of its own, so that
/// the sync of the database file that a checkpoint ends with is never waited for by a commit.
/// A passive checkpoint takes no lock that the writer needs.
class Checkpointer {
  public:
    explicit Checkpointer(std::filesystem::path path)
        : path_(std::move(path)), thread_([this] { loop(); }) {}
    ~Checkpointer() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    /// From the writer's commit: the WAL holds `pages`.
    void walGrew(int pages) {
        // A pass whose last frames the writer has yet to copy is enough: another one now would
        // hold the checkpoint lock when the writer tries, the WAL would never start over, and
        // every commit would wake yet another pass over an ever longer WAL.
        if (pages < kCheckpointPages || passDone_) return;
        {
            std::lock_guard lock(mutex_);
            due_ = true;
        }
        wake_.notify_one();
    }
    std::uint64_t completed() const { return completed_.load(); }
    /// True once after each pass: the WAL is copied but for what was committed meanwhile.
    bool takePassDone() { return passDone_.exchange(false); }

  private:
    void loop() {
        sqlite3* db = nullptr;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return due_ || stop_; });
                if (stop_) break;
                due_ = false;
            }
            // Opened at the first request, when the writer has long put the file in WAL mode.
            if (!db && !open(db)) continue;
            checkpoint(db);
        }
        sqlite3_close(db);
    }

    bool open(sqlite3*& db) {
        int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        // The checkpoint syncs the WAL before it copies and the file after, as the writer would.
        if (rc == SQLITE_OK) {
            rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        }
        if (rc == SQLITE_OK) return true;
        failed(db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        db = nullptr;
        return false;
    }

    void checkpoint(sqlite3* db) {
        int inLog = 0;
        int copied = 0;
        int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &inLog, &copied);
        // Busy: the writer is finishing a pass of its own (Database::finishCheckpoint).
        if (rc == SQLITE_BUSY) return;
        if (rc != SQLITE_OK) return failed(sqlite3_errmsg(db));
        ++completed_;
        passDone_ = true;
    }

    void failed(const char* error) {
        // Nothing is lost: the WAL keeps every commit, and the next request tries again.
        logLine(spdlog::level::warn, "checkpoint_failed",
                {{"database", path_.string()}, {"error", error}});
    }

    std::filesystem::path path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool due_ = false;
    bool stop_ = false;
    std::atomic<std::uint64_t> completed_{0};
    std::atomic<bool> passDone_{false};
    std::thread thread_;  // last: it starts with everything above in place
};

SqliteDatabase::SqliteDatabase(const std::filesystem::path& path, Checkpoints checkpoints) {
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
    if (checkpoints == Checkpoints::Background && path != ":memory:") {
        checkpointer_ = std::make_unique<Checkpointer>(path);
        // Replaces SQLite's automatic checkpoint, which would run inside the writer's COMMIT.
        sqlite3_wal_hook(
            db_,
            [](void* checkpointer, sqlite3*, const char*, int pages) {
                static_cast<Checkpointer*>(checkpointer)->walGrew(pages);
                return SQLITE_OK;
            },
            checkpointer_.get());
    }
}

SqliteDatabase::~SqliteDatabase() {
    // Its connection goes first, so that the writer's close, the last one, checkpoints the WAL
    // and removes it.
    if (db_) sqlite3_wal_hook(db_, nullptr, nullptr);
    checkpointer_.reset();
    if (db_) sqlite3_close(db_);
}

void SqliteDatabase::finishCheckpoint() {
    if (!checkpointer_ || inTransaction() || !checkpointer_->takePassDone()) return;
    // The writer starts the WAL from its beginning again only when a transaction begins with
    // every frame copied, which the background pass, overtaken by the commits made meanwhile,
    // never leaves behind; grown on, the WAL would make each commit's sync write its new size
    // too. The writer copies those last frames itself (few pages and a sync of the file whose
    // bulk the pass has synced already), and its next transaction starts the WAL over.
    int inLog = 0;
    int copied = 0;
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &inLog, &copied);
}

bool SqliteDatabase::inTransaction() const {
    return sqlite3_get_autocommit(db_) == 0;
}

std::uint64_t SqliteDatabase::backgroundCheckpoints() const {
    return checkpointer_ ? checkpointer_->completed() : 0;
}

std::unique_ptr<StatementBackend> SqliteDatabase::prepare(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    check(db_, sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr),
          "prepare");
    return std::make_unique<SqliteStatement>(stmt);
}

void SqliteDatabase::execFixed(const std::string& sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("sqlite exec: " + message);
    }
}

std::int64_t SqliteDatabase::lastInsertId() {
    return sqlite3_last_insert_rowid(db_);
}

int SqliteDatabase::changes() {
    return sqlite3_changes(db_);
}

int SqliteDatabase::schemaVersion() {
    auto s = prepare("PRAGMA user_version");
    return s->step() ? static_cast<int>(s->columnInt(0)) : 0;
}

void SqliteDatabase::setSchemaVersion(int version) {
    // PRAGMA takes no parameters; the value is this program's own integer.
    execFixed("PRAGMA user_version=" + std::to_string(version));
}

void SqliteDatabase::begin() {
    execFixed("BEGIN IMMEDIATE");
}

void SqliteDatabase::commit() {
    execFixed("COMMIT");
}

void SqliteDatabase::rollback() {
    execFixed("ROLLBACK");
}

}  // namespace wordsky::server
