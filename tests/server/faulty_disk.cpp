/*
 * Puts a VFS of its own in front of SQLite's default one and makes writes fail on demand. Opening
 * a file places our record and the system VFS's in one allocation; SQLite then calls the shim
 * methods on ours, and they forward to the system's. Writes, truncations and syncs look first at
 * process-wide flags, which the tests flip while databases are open. Construct the object before a
 * database opens and destroy it after they are closed.
 */
#include "faulty_disk.h"

#include <stdexcept>

namespace wordsky::server::testing {

namespace {

std::atomic<bool> gFull{false};
std::atomic<bool> gReadOnly{false};
sqlite3_vfs* gSystem = nullptr;

/// Our file record, followed in the same allocation by the system VFS's own.
struct ShimFile {
    // First member, because SQLite handles the record as a plain sqlite3_file and the casts here
    // rely on both having the same address.
    sqlite3_file base;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

sqlite3_file* real(sqlite3_file* file) {
    return reinterpret_cast<ShimFile*>(file)->real();
}

const sqlite3_io_methods* methods(sqlite3_file* file) {
    return real(file)->pMethods;
}

int shimClose(sqlite3_file* f) {
    return methods(f)->xClose(real(f));
}
int shimRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    return methods(f)->xRead(real(f), buffer, amount, offset);
}
int shimWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    // Checked before the read-only flag, so SQLITE_FULL wins when both are set. A full disk still
    // lets truncations and syncs through.
    if (gFull.load()) return SQLITE_FULL;
    if (gReadOnly.load()) return SQLITE_IOERR_WRITE;
    return methods(f)->xWrite(real(f), buffer, amount, offset);
}
int shimTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (gReadOnly.load()) return SQLITE_IOERR_TRUNCATE;
    return methods(f)->xTruncate(real(f), size);
}
int shimSync(sqlite3_file* f, int flags) {
    if (gReadOnly.load()) return SQLITE_IOERR_FSYNC;
    return methods(f)->xSync(real(f), flags);
}
int shimFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return methods(f)->xFileSize(real(f), size);
}
int shimLock(sqlite3_file* f, int level) {
    return methods(f)->xLock(real(f), level);
}
int shimUnlock(sqlite3_file* f, int level) {
    return methods(f)->xUnlock(real(f), level);
}
int shimCheckReservedLock(sqlite3_file* f, int* out) {
    return methods(f)->xCheckReservedLock(real(f), out);
}
int shimFileControl(sqlite3_file* f, int op, void* arg) {
    return methods(f)->xFileControl(real(f), op, arg);
}
int shimSectorSize(sqlite3_file* f) {
    return methods(f)->xSectorSize(real(f));
}
int shimDeviceCharacteristics(sqlite3_file* f) {
    return methods(f)->xDeviceCharacteristics(real(f));
}
int shimShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return methods(f)->xShmMap(real(f), region, size, extend, out);
}
int shimShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return methods(f)->xShmLock(real(f), offset, n, flags);
}
void shimShmBarrier(sqlite3_file* f) {
    methods(f)->xShmBarrier(real(f));
}
int shimShmUnmap(sqlite3_file* f, int deleteFlag) {
    return methods(f)->xShmUnmap(real(f), deleteFlag);
}
int shimFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return methods(f)->xFetch(real(f), offset, amount, out);
}
int shimUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return methods(f)->xUnfetch(real(f), offset, page);
}

// Entries are matched by position. Version 3 tells SQLite that the shared-memory methods, which
// WAL uses, and the fetch methods are filled in.
const sqlite3_io_methods kMethods = {
    3,
    shimClose,
    shimRead,
    shimWrite,
    shimTruncate,
    shimSync,
    shimFileSize,
    shimLock,
    shimUnlock,
    shimCheckReservedLock,
    shimFileControl,
    shimSectorSize,
    shimDeviceCharacteristics,
    shimShmMap,
    shimShmLock,
    shimShmBarrier,
    shimShmUnmap,
    shimFetch,
    shimUnfetch,
};

int shimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* shim = reinterpret_cast<ShimFile*>(file);
    int rc = gSystem->xOpen(gSystem, name, shim->real(), flags, outFlags);
    // SQLite calls xClose after a failed open if pMethods is set, so ours is set exactly when the
    // system's is.
    shim->base.pMethods = shim->real()->pMethods ? &kMethods : nullptr;
    return rc;
}

}  // namespace

FaultyDisk::FaultyDisk() {
    if (gSystem) throw std::logic_error("one FaultyDisk at a time");
    gSystem = sqlite3_vfs_find(nullptr);
    // The system VFS's other entries (paths, randomness, time) serve this one unchanged.
    vfs_ = *gSystem;
    vfs_.zName = "wordsky-faulty-disk";
    vfs_.pNext = nullptr;
    // SQLite allocates this many bytes per file, enough for both records: 8 for ours and 120 for
    // the system's would make 128.
    vfs_.szOsFile = static_cast<int>(sizeof(ShimFile)) + gSystem->szOsFile;
    vfs_.xOpen = shimOpen;
    gFull = false;
    gReadOnly = false;
    // The 1 makes it the default, so databases opened without naming a VFS go through it.
    sqlite3_vfs_register(&vfs_, 1);
}

FaultyDisk::~FaultyDisk() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(gSystem, 1);
    gSystem = nullptr;
    gFull = false;
    gReadOnly = false;
}

void FaultyDisk::setFull(bool full) {
    gFull = full;
}

void FaultyDisk::setReadOnly(bool readOnly) {
    gReadOnly = readOnly;
}

}  // namespace wordsky::server::testing
