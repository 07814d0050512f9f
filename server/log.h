#pragma once

#include <spdlog/spdlog.h>

#include <chrono>
#include <initializer_list>
#include <map>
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
/// The same with fields gathered at run time.
void logLine(spdlog::level::level_enum level, const char* what,
             const std::vector<LogField>& fields);

/// Holds the lines that logLine writes on this thread while it lives: release() writes them in
/// order, and destroying it without release() drops them. A unit of work logs through one, so
/// that its lines tell only of work that was committed.
class HeldLog {
  public:
    HeldLog();
    ~HeldLog();
    HeldLog(const HeldLog&) = delete;
    HeldLog& operator=(const HeldLog&) = delete;

    using Lines = std::vector<std::pair<spdlog::level::level_enum, std::string>>;

    /// Writes the held lines and stops holding.
    void release();
    /// Stops holding and hands the held lines over instead of writing them (a unit of work whose
    /// commit is still to come keeps them for write()).
    Lines take();
    /// Writes lines taken from a HeldLog, in order, as release() would have.
    static void write(Lines& lines);

  private:
    friend void logLine(spdlog::level::level_enum, const char*, const std::vector<LogField>&);
    HeldLog* outer_;
    bool holding_ = true;
    Lines lines_;
};

/// Lines that a client can make the server write again and again (refused connections, frames,
/// events), so that no client can fill the disk with them. The first line of a kind (its `what`)
/// is written; the ones that follow within `window` of it are only counted. The next line of the
/// kind written after the window carries `suppressed=N`, the number left out before it; flush()
/// (and the destructor) writes the last one left out in the same way. One thread only.
class RepeatedLines {
  public:
    explicit RepeatedLines(std::chrono::steady_clock::duration window = std::chrono::seconds(10));
    ~RepeatedLines();
    RepeatedLines(const RepeatedLines&) = delete;
    RepeatedLines& operator=(const RepeatedLines&) = delete;

    /// Writes or counts one line, as logLine() would write it.
    void log(spdlog::level::level_enum level, const char* what,
             std::initializer_list<LogField> fields);
    /// Writes the last left-out line of every kind that has one.
    void flush();

  private:
    struct Kind {
        std::chrono::steady_clock::time_point writtenAt;
        std::size_t suppressed = 0;
        spdlog::level::level_enum level = spdlog::level::warn;
        std::vector<LogField> last;  ///< fields of the last line left out
    };
    void write(const std::string& what, Kind& kind, spdlog::level::level_enum level,
               std::vector<LogField> fields);

    std::chrono::steady_clock::duration window_;
    std::map<std::string, Kind> kinds_;
};

}  // namespace wordsky::server
