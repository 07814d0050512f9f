#include "net/web_address.h"

#include <cctype>

namespace wordsky::net {

std::string webBaseOf(std::string_view sessionUrl) {
    std::string scheme;
    std::string_view rest;
    if (sessionUrl.rfind("ws://", 0) == 0) {
        scheme = "http://";
        rest = sessionUrl.substr(5);
    } else if (sessionUrl.rfind("wss://", 0) == 0) {
        scheme = "https://";
        rest = sessionUrl.substr(6);
    } else {
        return "";
    }
    // Without a delimiter find_first_of gives npos and the whole rest is kept; "host:80/a?b"
    // becomes "host:80".
    rest = rest.substr(0, rest.find_first_of("/?#"));
    return rest.empty() ? "" : scheme + std::string(rest);
}

std::string sessionUrlOf(std::string_view webBase, int revision) {
    while (!webBase.empty() && webBase.back() == '/') webBase.remove_suffix(1);
    std::string scheme;
    if (webBase.rfind("http://", 0) == 0) {
        scheme = "ws://";
        webBase.remove_prefix(7);
    } else if (webBase.rfind("https://", 0) == 0) {
        scheme = "wss://";
        webBase.remove_prefix(8);
    } else {
        return "";
    }
    // Trailing slashes are already gone, so a slash found here starts a real path.
    if (webBase.empty() || webBase.find_first_of("/?#") != std::string_view::npos) return "";
    return scheme + std::string(webBase) + "/socket.io/?EIO=" + std::to_string(revision) +
           "&transport=websocket";
}

std::string percentEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that the shift gives an index from 0 to 15: byte 0xC3 becomes "%C3".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace wordsky::net
