#pragma once

#include <optional>
#include <string>
#include <vector>

namespace wordsky::server {

/// The numeric parts of a dotted version text ("1.10.2" gives 1, 10, 2); nullopt unless the
/// text is one to four groups of digits separated by dots.
std::optional<std::vector<int>> parseVersion(const std::string& text);

/// True when `version` is at least `minimum`, comparing part by part with missing parts as 0
/// (so "1.2" equals "1.2.0"). An unreadable `version` is never new enough; an unreadable
/// `minimum` admits everything.
bool versionAtLeast(const std::string& version, const std::string& minimum);

}  // namespace wordsky::server
