#pragma once

#include "server/store/database.h"

namespace wordsky::server {

/// The newest schema version this build knows.
int latestSchemaVersion();

/// Brings `db` up to the newest schema, one versioned step per transaction. Throws
/// std::runtime_error when the file was written by a newer build, so that an old binary never
/// writes into a schema it does not understand.
void migrate(Database& db);

/// Brings `db` up to `version` only (at most the newest): how a test makes the file of an older
/// build.
void migrateTo(Database& db, int version);

}  // namespace wordsky::server
