// The web endpoints as a client reaches them: the request's bytes read by the HTTP parser with
// the server's limits, then routed (country lookup with its query, the photo upload with its
// JSON body and Base64 picture, the pronunciation files, the remote configuration), and the
// answer written out.
#include <boost/asio/buffer.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/server_fixture.h"
#include "server/http/http_routes.h"
#include "server/worker_pool.h"

using namespace wordsky;
namespace http = boost::beast::http;

namespace {

struct Fixture {
    fuzz::ServerFixture server;
    server::WorkerPool workers{1, 8};
    server::HttpRoutes routes{server.settings, *server.game, [] { return std::uint16_t{5099}; },
                              workers};
};

/// The request in `bytes`, read as the connection reads one; nullopt when the parser refuses it.
std::optional<server::HttpRequest> parse(const char* bytes, std::size_t size,
                                         std::size_t bodyLimit) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(bodyLimit);
    parser.eager(true);
    boost::beast::error_code ec;
    std::size_t used = 0;
    while (used < size && !parser.is_done()) {
        std::size_t n = parser.put(boost::asio::buffer(bytes + used, size - used), ec);
        if (ec == http::error::need_more) break;
        if (ec) return std::nullopt;
        if (n == 0) break;
        used += n;
    }
    if (!parser.is_done()) {
        parser.put_eof(ec);
        if (ec || !parser.is_done()) return std::nullopt;
    }
    return parser.release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static Fixture fixture;
    auto request =
        parse(reinterpret_cast<const char*>(bytes), size, fixture.server.settings.maxUploadBytes);
    if (!request) return 0;
    std::optional<server::HttpResponse> answer;
    fixture.routes.handle(
        std::move(*request), "203.0.113.7", false,
        [&answer](server::HttpResponse response) { answer = std::move(response); });
    // A photo is answered once a worker has looked at it.
    auto& io = fixture.server.io;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!answer && std::chrono::steady_clock::now() < deadline) {
        io.restart();
        io.run_one_for(std::chrono::milliseconds(50));
    }
    FUZZ_CHECK(answer.has_value());
    std::ostringstream written;
    written << *answer;
    FUZZ_CHECK(!written.str().empty());
    return 0;
}
