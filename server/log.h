#pragma once

#include <spdlog/spdlog.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace wordsky::server {

/// One key and its value of a structured log line.
using LogField = std::pair<const char*, std::string>;

/// The logger every server line goes to: spdlog's default logger, shared with the codec so that
/// one program has one stream of lines (the program sets its sink and pattern).
std::shared_ptr<spdlog::logger> serverLogger();

/// Writes one structured line "what key=value key=value"; values with spaces, quotes or
/// control characters are quoted and escaped so that outside text cannot forge a line.
void logLine(spdlog::level::level_enum level, const char* what,
             std::initializer_list<LogField> fields);

}  // namespace wordsky::server
