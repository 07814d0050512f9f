// The answer word both ends use for a request the server took but could not store (a full or
// read-only disk, a database error): the request's own reply carries it, so that the player
// is told and the control that waited for the reply works again.
#pragma once

namespace wordsky::net {

inline constexpr const char* kNotSaved = "notSaved";

}  // namespace wordsky::net
