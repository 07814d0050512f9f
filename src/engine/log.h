#pragma once

#include <spdlog/spdlog.h>

#include <string>

namespace wordsky {

/// The developer log. Everything goes to spdlog's default logger; tests may swap the sink.
inline spdlog::logger& log() {
    return *spdlog::default_logger();
}

/// Logs `message` at warning level the first time `key` is seen in this process, so that a
/// missing resource asked for every frame shows up once instead of flooding the log.
void warnOnce(const std::string& key, const std::string& message);

}  // namespace wordsky
