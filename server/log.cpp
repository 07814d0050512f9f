#include "server/log.h"

namespace wordsky::server {

namespace {

thread_local HeldLog* tHolding = nullptr;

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
        auto logger = serverLogger();
        for (auto& [level, line] : lines_) logger->log(level, line);
    }
    lines_.clear();
}

}  // namespace wordsky::server
