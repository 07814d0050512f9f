/*
 * Builds each structured line as text and then either writes it or parks it with the innermost
 * HeldLog of the thread. The holders form a chain through outer_, with tHolding as its head, so
 * they must end in the reverse order of their creation. Released lines move out to the next holder
 * and reach the logger once none is left. RepeatedLines sits on top of logLine, so the lines it
 * lets through can be held as well.
 */
#include "server/log.h"

namespace wordsky::server {

namespace {

thread_local HeldLog* tHolding = nullptr;

// Leaves a value bare only when it is not empty and has no space, control character, quote,
// backslash or equals sign. A line feed becomes \x0a; bytes from 0x80 up pass unchanged, which
// keeps UTF-8 text readable.
std::string quoted(const std::string& value) {
    bool plain = !value.empty();
    for (unsigned char c : value) {
        if (c <= ' ' || c == '"' || c == '\\' || c == '=' || c == 0x7f) plain = false;
    }
    if (plain) return value;
    std::string out = "\"";
    for (unsigned char c : value) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < ' ' || c == 0x7f) {
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

std::shared_ptr<spdlog::logger> serverLogger() {
    return spdlog::default_logger();
}

void logLine(spdlog::level::level_enum level, const char* what,
             std::initializer_list<LogField> fields) {
    logLine(level, what, std::vector<LogField>(fields));
}

void logLine(spdlog::level::level_enum level, const char* what,
             const std::vector<LogField>& fields) {
    auto logger = serverLogger();
    if (!logger->should_log(level)) return;
    std::string line = what;
    for (const auto& [key, value] : fields) {
        line += ' ';
        line += key;
        line += '=';
        line += quoted(value);
    }
    if (tHolding) {
        tHolding->lines_.emplace_back(level, std::move(line));
        return;
    }
    logger->log(level, line);
}

HeldLog::HeldLog() : outer_(tHolding) {
    tHolding = this;
}

HeldLog::~HeldLog() {
    if (holding_) tHolding = outer_;
}

void HeldLog::release() {
    if (!holding_) return;
    holding_ = false;
    tHolding = outer_;
    if (outer_) {
        for (auto& held : lines_) outer_->lines_.push_back(std::move(held));
    } else {
        write(lines_);
    }
    lines_.clear();
}

HeldLog::Lines HeldLog::take() {
    if (holding_) {
        holding_ = false;
        tHolding = outer_;
    }
    return std::move(lines_);
}

void HeldLog::write(Lines& lines) {
    // The held line goes through the holder of the moment, if any, as a fresh line would.
    if (tHolding) {
        for (auto& held : lines) tHolding->lines_.push_back(std::move(held));
    } else {
        auto logger = serverLogger();
        for (auto& [level, line] : lines) logger->log(level, line);
    }
    lines.clear();
}

RepeatedLines::RepeatedLines(std::chrono::steady_clock::duration window) : window_(window) {}

RepeatedLines::~RepeatedLines() {
    flush();
}

void RepeatedLines::log(spdlog::level::level_enum level, const char* what,
                        std::initializer_list<LogField> fields) {
    auto now = std::chrono::steady_clock::now();
    auto [it, fresh] = kinds_.try_emplace(what);
    Kind& kind = it->second;
    // `fresh` is needed because a new Kind has writtenAt at the clock's epoch, which may lie
    // within the window. With a 10 s window and lines at 0, 3, 6 and 12 s, the first is written,
    // the next two are counted, and the last goes out with suppressed=2.
    if (fresh || now - kind.writtenAt >= window_) {
        kind.writtenAt = now;
        return write(it->first, kind, level, fields);
    }
    ++kind.suppressed;
    kind.level = level;
    // Keeps the key pointers, not their text, so the keys must outlive this call, as string
    // literals do.
    kind.last = fields;
}

void RepeatedLines::flush() {
    for (auto& [what, kind] : kinds_) {
        if (kind.suppressed == 0) continue;
        --kind.suppressed;  // the last one is written now
        write(what, kind, kind.level, std::move(kind.last));
    }
}

// `fields` is taken by value, so clearing kind.last below cannot empty it when flush() hands that
// list over.
void RepeatedLines::write(const std::string& what, Kind& kind, spdlog::level::level_enum level,
                          std::vector<LogField> fields) {
    if (kind.suppressed > 0) fields.emplace_back("suppressed", std::to_string(kind.suppressed));
    kind.suppressed = 0;
    kind.last.clear();
    logLine(level, what.c_str(), fields);
}

}  // namespace wordsky::server
