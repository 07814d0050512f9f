#pragma once

#include "server/store/database.h"

namespace wordsky::server {

/// The newest schema version this build knows.
int latestSchemaVersion();

/// Brings `db` up to the newest schema (or to `target`, so that a test can write a file as an
/// older build left it), one versioned step per transaction. Throws std::runtime_error when the
/// file was written by a newer build, so that an old binary never writes into a schema it does
/// not understand, or when `target` is newer than this build.
void migrate(Database& db, int target = latestSchemaVersion());

/// Brings `db` up to `version` only (at most the newest): how a test makes the file of an older
/// build.
void migrateTo(Database& db, int version);

}  // namespace wordsky::server
