#include "server/log.h"

#include <spdlog/sinks/stdout_sinks.h>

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
    static std::shared_ptr<spdlog::logger> logger = [] {
        if (auto existing = spdlog::get("wordsky-server")) return existing;
        auto created = spdlog::stderr_logger_mt("wordsky-server");
        created->set_pattern("%Y-%m-%dT%H:%M:%S.%e %l %v");
        return created;
    }();
    return logger;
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
