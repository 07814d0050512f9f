#pragma once

#include <sqlite3.h>

#include <atomic>

namespace wordsky::server::testing {

/// A disk that can fill up: while it exists, every SQLite database opened in this process goes
/// through a VFS that passes everything to the system's and, once setFull(true), fails each
/// write with SQLITE_FULL, as a full file system does. In WAL mode the statements of a
/// transaction still run in the page cache; its COMMIT is what fails. It can also turn
/// read-only under the server.
class FaultyDisk {
  public:
    FaultyDisk();
    /// Restores the system's VFS; every database opened through this one must be closed first.
    ~FaultyDisk();
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    void setFull(bool full);
    /// As a file system remounted read-only: every write, truncation and sync fails as EROFS
    /// makes them fail (SQLITE_IOERR_WRITE, _TRUNCATE, _FSYNC).
    void setReadOnly(bool readOnly);

  private:
    sqlite3_vfs vfs_{};
};

}  // namespace wordsky::server::testing
