/*
 * Checks parseWebSocketUrl against two tables: addresses it must split into a secure flag, host,
 * port and path, and strings for which it must return an empty optional. Each table feeds one
 * parameterised test, so each entry passes or fails on its own.
 */
#include "net/websocket_url.h"

#include <gtest/gtest.h>

namespace wordsky::net {
namespace {

struct UrlCase {
    const char* text;
    WebSocketUrl url;
};

// GoogleTest finds this overload through the argument's namespace and prints the address for a
// failing case instead of the struct's raw bytes.
void PrintTo(const UrlCase& c, std::ostream* os) {
    *os << c.text;
}

class ParseWebSocketUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ParseWebSocketUrl, SplitsTheAddress) {
    EXPECT_EQ(parseWebSocketUrl(GetParam().text), GetParam().url);
}

// A missing port becomes 80 for ws and 443 for wss, and a missing path becomes "/", so "?x=1"
// turns into "/?x=1". The scheme matches in capitals too, while "Host" keeps its own. IPv6
// brackets are dropped from the host.
INSTANTIATE_TEST_SUITE_P(
    Addresses, ParseWebSocketUrl,
    ::testing::Values(UrlCase{"ws://127.0.0.1:4567/socket.io/?EIO=4&transport=websocket",
                              {false, "127.0.0.1", 4567, "/socket.io/?EIO=4&transport=websocket"}},
                      UrlCase{"wss://game.example.org/socket.io/",
                              {true, "game.example.org", 443, "/socket.io/"}},
                      UrlCase{"ws://host", {false, "host", 80, "/"}},
                      UrlCase{"WSS://Host:8443?x=1", {true, "Host", 8443, "/?x=1"}},
                      UrlCase{"ws://[::1]:9000/a", {false, "::1", 9000, "/a"}},
                      UrlCase{"ws://[::1]", {false, "::1", 80, "/"}}));

class RejectsWebSocketUrl : public ::testing::TestWithParam<const char*> {};

TEST_P(RejectsWebSocketUrl, TheAddress) {
    EXPECT_FALSE(parseWebSocketUrl(GetParam()).has_value()) << GetParam();
}

// Ports 0 and 65536 lie just outside the accepted range on either side.
INSTANTIATE_TEST_SUITE_P(Malformed, RejectsWebSocketUrl,
                         ::testing::Values("", "http://host/", "ws:/host", "ws://", "ws://:80/",
                                           "ws://host:", "ws://host:0", "ws://host:65536",
                                           "ws://host:12ab", "ws://user@host/", "ws://host/a b",
                                           "ws://host/#frag", "ws://[::1/", "ws://[]:80",
                                           "ws://[::1]x", "ws://host\n/"));

}  // namespace
}  // namespace wordsky::net
