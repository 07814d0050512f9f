#include "server/log.h"

namespace wordsky::server {

namespace {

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
    logger->log(level, line);
}

}  // namespace wordsky::server
