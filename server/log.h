#pragma once

#include <spdlog/spdlog.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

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

/// Holds the lines that logLine writes on this thread while it lives: release() writes them in
/// order, and destroying it without release() drops them. A unit of work logs through one, so
/// that its lines tell only of work that was committed.
class HeldLog {
  public:
    HeldLog();
    ~HeldLog();
    HeldLog(const HeldLog&) = delete;
    HeldLog& operator=(const HeldLog&) = delete;

    /// Writes the held lines and stops holding.
    void release();

  private:
    friend void logLine(spdlog::level::level_enum, const char*, std::initializer_list<LogField>);
    HeldLog* outer_;
    bool holding_ = true;
    std::vector<std::pair<spdlog::level::level_enum, std::string>> lines_;
};

}  // namespace wordsky::server
