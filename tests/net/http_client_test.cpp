/*
 * Runs the HTTP client against a small loopback server on a second thread and checks what reaches
 * the callback. Starting a request delivers nothing by itself: results come out of poll(), so the
 * tests poll until the fixture's response is filled or five seconds have passed. The fixture gives
 * a test its own server, client and scratch folder, and downloads are judged by the file and by
 * what else lies in that folder. Failures take the same way through the callback, with completed
 * false when the exchange broke off, while a 404 counts as completed but not ok.
 */
#include "net/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "loopback_ws_server.h"

namespace wordsky::net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

/// Bytes of every value, NUL included, as an audio file would hold.
std::string binaryBody() {
    std::string bytes;
    // 70000 bytes are 273 full runs through the 256 values plus 112 more, so the body is longer
    // than 64 KiB and does not end on a full run.
    for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>(i % 256));
    return bytes;
}

/// A loopback HTTP server on its own thread, one request per connection:
///   POST /echo   -> 200, text "<X-Player header>|<content type>|<body>"
///   GET /sound   -> 200, binaryBody() as audio/ogg
///   anything else -> 404 "missing"
class LoopbackHttpServer {
  public:
    LoopbackHttpServer() {
        acceptor_.open(tcp::v4());
        // Port 0 lets the system pick a free port, which url() reads back from the acceptor, so
        // test runs side by side do not collide.
        acceptor_.bind({asio::ip::make_address("127.0.0.1"), 0});
        acceptor_.listen();
        // The thread starts last because run() uses the acceptor at once, and it has to be
        // listening by then.
        thread_ = std::thread([this] { run(); });
    }

    ~LoopbackHttpServer() {
        // The flag must be set before the connection is made. The other way round, run() could
        // take the waker for a client and wait for a request that never comes.
        stopping_ = true;
        tcp::socket waker(ioc_);
        beast::error_code ec;
        waker.connect(acceptor_.local_endpoint(), ec);
        // The thread uses the acceptor and the context, so it has to end before they are
        // destroyed. Destroying a std::thread that was not joined would also terminate the
        // program.
        thread_.join();
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + path;
    }

  private:
    void run() {
        while (!stopping_) {
            tcp::socket socket(ioc_);
            beast::error_code ec;
            acceptor_.accept(socket, ec);
            // Tested again after accept to tell the destructor's wake-up from a real client. The
            // loop condition catches a stop that came while an answer was being written.
            if (ec || stopping_) return;
            answer(socket);
        }
    }

    static void answer(tcp::socket& socket) {
        beast::flat_buffer buffer;
        http::request<http::string_body> request;
        beast::error_code ec;
        http::read(socket, buffer, request, ec);
        // A client that leaves before its request is complete gets no answer, and run() goes on to
        // the next one.
        if (ec) return;
        http::response<http::string_body> response{http::status::ok, request.version()};
        if (request.method() == http::verb::post && request.target() == "/echo") {
            response.set(http::field::content_type, "text/plain");
            // Beast gives an empty string for a header that is not there, so a lost header shows
            // up as an empty part between the bars.
            response.body() = std::string(request["X-Player"]) + "|" +
                              std::string(request[http::field::content_type]) + "|" +
                              request.body();
        } else if (request.method() == http::verb::get && request.target() == "/sound") {
            response.set(http::field::content_type, "audio/ogg");
            response.body() = binaryBody();
        } else {
            response.result(http::status::not_found);
            response.body() = "missing";
        }
        response.keep_alive(false);
        // Sets Content-Length from the body, so it has to come after the body was assigned.
        response.prepare_payload();
        http::write(socket, response, ec);
        socket.shutdown(tcp::socket::shutdown_send, ec);
    }

    asio::io_context ioc_;
    // Built from ioc_, which therefore has to be declared before it.
    tcp::acceptor acceptor_{ioc_};
    std::thread thread_;
    std::atomic<bool> stopping_{false};
};

/// Polls `client` like frames would until `response` is set or 5 s passed.
void pollUntil(HttpClient& client, const std::optional<HttpResponse>& response) {
    // Running out of time is not reported here. The callers find out by asserting that the
    // response has a value.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!response && std::chrono::steady_clock::now() < deadline) {
        client.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class HttpClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder =
            std::filesystem::temp_directory_path() /
            ("wordsky_http_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short can leave a folder of the same name behind, and old files in it
        // would spoil the checks that count what is there.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    HttpClient::Callback keep() {
        // Stores a copy of the response for use after the callback has returned, and the thread it
        // ran on.
        return [this](const HttpResponse& r) {
            response = r;
            callbackThread = std::this_thread::get_id();
        };
    }

    // Declared before the client, so it is destroyed after it and still listens while the client
    // is torn down.
    LoopbackHttpServer server;
    HttpClient client;
    std::optional<HttpResponse> response;
    std::thread::id callbackThread;
    std::filesystem::path folder;
};

TEST_F(HttpClientTest, PostsHeadersAndBodyAndDeliversTheAnswerFromPoll) {
    client.post(server.url("/echo"), {{"X-Player", "p-17"}, {"Content-Type", "application/json"}},
                R"({"photo":"..."})", keep());
    EXPECT_FALSE(response.has_value());  // nothing happens outside poll()
    pollUntil(client, response);
    ASSERT_TRUE(response.has_value());
    EXPECT_TRUE(response->ok());
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, R"(p-17|application/json|{"photo":"..."})");
    EXPECT_EQ(response->contentType, "text/plain");
    // The callback ran on the thread that called poll(), so it may touch the caller's state
    // without a lock.
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
    EXPECT_EQ(client.pendingCount(), 0u);
}

TEST_F(HttpClientTest, GetsABinaryBodyIntoMemoryByteForByte) {
    client.get(server.url("/sound"), keep());
    pollUntil(client, response);
    ASSERT_TRUE(response.has_value());
    EXPECT_TRUE(response->ok());
    // The comparison goes by length, not up to a NUL. That matters because the first byte of the
    // body is already 0.
    EXPECT_EQ(response->body, binaryBody());
}

TEST_F(HttpClientTest, DownloadsABinaryBodyIntoAFile) {
    const auto path = folder / "word_English.ogg";
    client.download(server.url("/sound"), path, keep());
    pollUntil(client, response);
    ASSERT_TRUE(response.has_value());
    EXPECT_TRUE(response->ok()) << response->error;
    // The bytes went to the file, so the response carries none of them.
    EXPECT_TRUE(response->body.empty());
    EXPECT_EQ(readFile(path), binaryBody());
    // A single entry means that no temporary or partial file was left beside the finished one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST_F(HttpClientTest, AnErrorStatusLeavesNoFileBehind) {
    const auto path = folder / "absent.ogg";
    client.download(server.url("/nothing"), path, keep());
    pollUntil(client, response);
    ASSERT_TRUE(response.has_value());
    EXPECT_TRUE(response->completed);
    EXPECT_EQ(response->status, 404);
    EXPECT_FALSE(response->ok());
    // The 404 did come with the body "missing", which must not end up under the name of the wanted
    // file.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(HttpClientTest, AnUnwritableTargetIsReportedFromPoll) {
    // The parent folders do not exist, so the file cannot be created. The failure still waits for
    // poll(), like any other result, and does not come out of download() itself.
    client.download(server.url("/sound"), folder / "no" / "such" / "dir.ogg", keep());
    EXPECT_FALSE(response.has_value());
    pollUntil(client, response);
    ASSERT_TRUE(response.has_value());
    EXPECT_FALSE(response->completed);
    EXPECT_FALSE(response->error.empty());
}

TEST_F(HttpClientTest, TimesOutOnAServerThatNeverAnswers) {
    asio::io_context ioc;
    tcp::acceptor silent(ioc, {asio::ip::make_address("127.0.0.1"), 0});  // listens, never answers
    HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(silent.local_endpoint().port()) + "/country";
    // The system completes the TCP connect from the listen queue although nothing accepts it, so
    // it is the wait for an answer that runs out. 150 ms lies well inside the five seconds of
    // pollUntil.
    request.timeout = std::chrono::milliseconds(150);
    client.send(request, keep());
    pollUntil(client, response);
    ASSERT_TRUE(response.has_value());
    EXPECT_FALSE(response->completed);
    EXPECT_EQ(response->status, 0);
    EXPECT_TRUE(response->timedOut) << response->error;
}

TEST_F(HttpClientTest, ReportsARefusedConnection) {
    std::uint16_t port = 0;
    {
        asio::io_context ioc;
        tcp::acceptor probe(ioc, {asio::ip::make_address("127.0.0.1"), 0});
        // The port is read while the probe holds it. Leaving the block closes the probe, so the
        // number was valid a moment ago but the probe no longer listens there.
        port = probe.local_endpoint().port();
    }
    client.get("http://127.0.0.1:" + std::to_string(port) + "/", keep());
    pollUntil(client, response);
    ASSERT_TRUE(response.has_value());
    EXPECT_FALSE(response->completed);
    // A refusal must stay distinguishable from a timeout, although both leave completed false.
    EXPECT_FALSE(response->timedOut);
}

TEST_F(HttpClientTest, RefusesSchemesOtherThanHttp) {
    const auto secret = folder / "secret.txt";
    // The file exists and has content, so an empty body cannot be put down to a missing file. The
    // temporary stream closes at the end of the statement, which writes the text out before the
    // request starts.
    std::ofstream(secret) << "local file";
    client.get("file://" + secret.string(), keep());
    pollUntil(client, response);
    ASSERT_TRUE(response.has_value());
    EXPECT_FALSE(response->completed);
    EXPECT_TRUE(response->body.empty());
}

TEST_F(HttpClientTest, RefusesAServerWhoseCertificateIsNotTrustedAndSaysWhy) {
    // The TLS handshake is refused before any request goes out, whatever the server serves.
    const test::LoopbackWsServer tls{test::makeSelfSignedCertificate("localhost")};
    client.get("https://localhost:" + std::to_string(tls.port()) + "/remote-config.json", keep());
    pollUntil(client, response);
    ASSERT_TRUE(response.has_value());
    EXPECT_FALSE(response->completed);
    EXPECT_EQ(response->status, 0);
    EXPECT_TRUE(response->body.empty());
    // The text has to name the certificate, because status 0 alone would look like a connection
    // failure of another kind.
    EXPECT_NE(response->error.find("certificate"), std::string::npos) << response->error;
}

TEST_F(HttpClientTest, ACancelledRequestNeverCallsBack) {
    const auto id = client.get(server.url("/sound"), keep());
    EXPECT_TRUE(client.cancel(id));
    // The first cancel has already removed the request, so its id no longer matches anything.
    EXPECT_FALSE(client.cancel(id));
    // A second request gives poll() something to work on, so a callback left over from the
    // cancelled one would get its chance to fire.
    client.get(server.url("/nothing"), [](const HttpResponse&) {});
    for (int i = 0; i < 200 && client.pendingCount() > 0; ++i) {
        client.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(client.pendingCount(), 0u);
    EXPECT_FALSE(response.has_value());
}

TEST_F(HttpClientTest, ACallbackMayStartTheNextRequest) {
    // The callback runs inside poll(), so the client has to accept a new request while it is
    // delivering another. The response stays empty until the second answer, which keeps pollUntil
    // going.
    client.get(server.url("/nothing"),
               [this](const HttpResponse&) { client.get(server.url("/sound"), keep()); });
    pollUntil(client, response);
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->body, binaryBody());
}

}  // namespace
}  // namespace wordsky::net
