#include "net/json_limits.h"

#include <simdjson.h>

namespace wordsky::net {

bool isValidUtf8(std::string_view text) {
    // The vectorised check reads 64 bytes a step where a byte loop reads one; it refuses the
    // same overlong forms, surrogates and values past U+10FFFF.
    return simdjson::validate_utf8(text.data(), text.size());
}

int jsonNestingDepth(std::string_view text, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
            if (depth > deepest) deepest = depth;
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

std::optional<nlohmann::json> parseJsonBounded(std::string_view text, std::string* error) {
    auto value = parseJsonBoundedLazily(text, error);
    if (!value) return std::nullopt;
    return value->take();
}

std::string dumpLenient(const nlohmann::json& value) {
    return value.dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
}

}  // namespace wordsky::net
