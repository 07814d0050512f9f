#pragma once

#include "server/store/database.h"

namespace wordsky::server {

/// The newest schema version this build knows.
int latestSchemaVersion();

/// Brings `db` up to the newest schema, one versioned step per transaction. Throws
/// std::runtime_error when the file was written by a newer build, so that an old binary never
/// writes into a schema it does not understand.
void migrate(Database& db);

}  // namespace wordsky::server
