#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace wordsky::net {

/// One HTTP request.
struct HttpRequest {
    /// "GET" or "POST".
    std::string method = "GET";
    /// http:// or https:// address; other schemes are refused.
    std::string url;
    /// Header lines as name and value, e.g. {"Content-Type", "application/json"}.
    std::vector<std::pair<std::string, std::string>> headers;
    /// Request body, sent with POST.
    std::string body;
    /// Longest time for the whole exchange, connection included.
    std::chrono::milliseconds timeout{30000};
    /// Longest time to establish the connection.
    std::chrono::milliseconds connectTimeout{10000};
    /// When set, a successful (2xx) response body is written to this file instead of memory.
    /// The file appears, complete, only on success; otherwise it is left untouched.
    std::filesystem::path saveTo;
};

/// How a request ended.
struct HttpResponse {
    /// True when the server answered (whatever the status); false when no answer arrived (no
    /// connection, timeout, refused scheme, file write failure).
    bool completed = false;
    /// True when the request ran out of HttpRequest::timeout or connectTimeout.
    bool timedOut = false;
    /// HTTP status, 0 when none arrived.
    long status = 0;
    /// Why the request did not complete, or why the body could not be saved; empty otherwise.
    std::string error;
    /// The body; empty when it was saved to HttpRequest::saveTo.
    std::string body;
    /// The Content-Type header of the answer, empty when none.
    std::string contentType;

    /// Completed with a 2xx status (and, for saveTo, the file is in place).
    bool ok() const { return completed && status >= 200 && status < 300 && error.empty(); }
};

/// HTTP client for the main thread, over libcurl's multi interface: nothing blocks, transfers
/// progress only inside poll(), and every completion callback runs on the thread calling poll().
/// Use one instance from one thread. TLS peers are verified against the system trust store.
class HttpClient {
  public:
    using RequestId = std::uint64_t;
    using Callback = std::function<void(const HttpResponse& response)>;

    HttpClient();
    /// Abandons pending requests without calling their callbacks.
    ~HttpClient();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// Starts `request`; `done` is called exactly once from a later poll(), unless cancelled.
    RequestId send(HttpRequest request, Callback done);
    /// POST of `body` with `headers` to `url`.
    RequestId post(std::string url, std::vector<std::pair<std::string, std::string>> headers,
                   std::string body, Callback done);
    /// GET of `url` into memory (binary bodies are kept byte for byte).
    RequestId get(std::string url, Callback done);
    /// GET of `url` into the file `path`.
    RequestId download(std::string url, std::filesystem::path path, Callback done);

    /// Advances every transfer without blocking and calls the callbacks of those that ended,
    /// in completion order. Callbacks may send or cancel requests.
    void poll();
    /// Abandons request `id` without calling its callback; false when it is not pending.
    bool cancel(RequestId id);
    /// Requests started and not yet reported or cancelled.
    std::size_t pendingCount() const;

    struct Transfer;

  private:
    void* multi_ = nullptr;
    std::map<RequestId, std::unique_ptr<Transfer>> transfers_;
    RequestId nextId_ = 1;
};

}  // namespace wordsky::net
