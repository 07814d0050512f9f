/*
 * Runs HTTP requests on one curl multi handle, each with its own easy handle and a heap-allocated
 * Transfer that owns the buffers curl works on. send() configures the handle and adds it to the
 * multi; poll() moves the transfers on, takes the ended ones out of the map, turns each into a
 * response and then calls back. A download goes to a .part file that is renamed to its target on
 * success. Between calls of poll() no transfer advances.
 */
#include "net/http_client.h"

#include <curl/curl.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <mutex>
#include <system_error>
#include <vector>

namespace wordsky::net {

/// One request in flight: the curl handle and what it writes to.
struct HttpClient::Transfer {
    HttpClient::RequestId id = 0;
    HttpRequest request;
    HttpClient::Callback done;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::string body;
    std::FILE* file = nullptr;
    // Not empty while there is a part file that the destructor must delete; cleared once the file
    // has been renamed, or when it could not be opened.
    std::filesystem::path partPath;
    bool writeFailed = false;
    /// Set when the request failed before it could start; it is then never given to curl.
    std::string earlyError;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (file != nullptr) std::fclose(file);
        if (!partPath.empty()) {
            std::error_code ignored;
            std::filesystem::remove(partPath, ignored);
        }
        curl_slist_free_all(headerList);
        if (easy != nullptr) curl_easy_cleanup(easy);
    }
};

namespace {

CURLM* asMulti(void* multi) {
    return static_cast<CURLM*>(multi);
}

std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<HttpClient::Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer->file == nullptr) {
        transfer->body.append(data, bytes);
        return bytes;
    }
    if (std::fwrite(data, 1, bytes, transfer->file) != bytes) {
        transfer->writeFailed = true;
        return 0;  // makes curl abort the transfer
    }
    return bytes;
}

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

/// Opens the temporary file a download is written to; empty error on success.
std::string openPartFile(HttpClient::Transfer& transfer) {
    transfer.partPath = transfer.request.saveTo;
    // The suffix goes after the whole name: songs/a.ogg is written as songs/a.ogg.part in the same
    // directory, so the later rename does not have to move data between directories.
    transfer.partPath += ".part";
    transfer.file = std::fopen(transfer.partPath.c_str(), "wb");
    if (transfer.file != nullptr) return {};
    transfer.partPath.clear();
    return "cannot write " + transfer.request.saveTo.string();
}

// Gives curl pointers into the transfer (error buffer, request body, header list, the transfer
// itself), so the object must keep its address until the easy handle is done. Moving the
// unique_ptr that owns it is fine.
void configure(HttpClient::Transfer& transfer) {
    CURL* easy = transfer.easy;
    const HttpRequest& request = transfer.request;
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(request.connectTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
    // poll() reads this pointer back to find the transfer that a finished handle belongs to.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    if (request.method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // curl does not copy this data, so request.body must stay unchanged while the transfer
        // runs. The explicit size below lets a body contain zero bytes.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
    } else if (request.method != "GET") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    for (const auto& [name, value] : request.headers) {
        transfer.headerList = curl_slist_append(transfer.headerList, (name + ": " + value).c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList);
}

/// Moves a finished download into place; returns the error text, empty on success.
std::string finishFile(HttpClient::Transfer& transfer, bool success) {
    std::fclose(transfer.file);
    transfer.file = nullptr;
    if (!success) return {};
    std::error_code ec;
    std::filesystem::rename(transfer.partPath, transfer.request.saveTo, ec);
    if (ec) return "cannot write " + transfer.request.saveTo.string() + ": " + ec.message();
    transfer.partPath.clear();
    return {};
}

HttpResponse responseOf(HttpClient::Transfer& transfer, CURLcode result) {
    HttpResponse response;
    // An early failure never reached curl, so `result` and the handle's info mean nothing for it;
    // status stays 0 and completed stays false.
    if (!transfer.earlyError.empty()) {
        response.error = transfer.earlyError;
        return response;
    }
    response.completed = result == CURLE_OK;
    response.timedOut = result == CURLE_OPERATION_TIMEDOUT;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &response.status);
    const char* contentType = nullptr;
    curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_TYPE, &contentType);
    if (contentType != nullptr) response.contentType = contentType;
    if (!response.completed) {
        // The file error comes first because curl only knows that the write callback took too
        // little; next comes curl's detailed message, and last its general text for the code.
        response.error = transfer.writeFailed ? "cannot write " + transfer.request.saveTo.string()
                         : transfer.errorBuffer[0] != '\0' ? transfer.errorBuffer
                                                           : curl_easy_strerror(result);
    }
    if (transfer.file != nullptr) {
        // A download answered with 404 is completed but not a success: the target is left alone,
        // error stays empty and ok() is false because of the status. With a 200 whose rename
        // fails, completed stays true and it is the error text that makes ok() false.
        const bool success = response.completed && response.status >= 200 && response.status < 300;
        const auto error = finishFile(transfer, success);
        if (!error.empty()) response.error = error;
    } else {
        response.body = std::move(transfer.body);
    }
    return response;
}

}  // namespace

HttpClient::HttpClient() {
    initialiseCurlOnce();
    multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
    for (auto& [id, transfer] : transfers_) {
        // Transfers with an early error were never added to the multi handle, so only the others
        // are taken off it. This comes before clear(), which frees the easy handles, and the multi
        // handle goes last.
        if (transfer->earlyError.empty()) curl_multi_remove_handle(asMulti(multi_), transfer->easy);
    }
    transfers_.clear();
    curl_multi_cleanup(asMulti(multi_));
}

HttpClient::RequestId HttpClient::send(HttpRequest request, Callback done) {
    auto transfer = std::make_unique<Transfer>();
    transfer->id = nextId_++;
    transfer->request = std::move(request);
    transfer->done = std::move(done);
    transfer->easy = curl_easy_init();
    configure(*transfer);
    // A request that cannot start is still reported from poll(), so callers see one path.
    if (!transfer->request.saveTo.empty()) transfer->earlyError = openPartFile(*transfer);
    if (transfer->earlyError.empty()) curl_multi_add_handle(asMulti(multi_), transfer->easy);
    const auto id = transfer->id;
    transfers_.emplace(id, std::move(transfer));
    return id;
}

HttpClient::RequestId HttpClient::post(std::string url,
                                       std::vector<std::pair<std::string, std::string>> headers,
                                       std::string body, Callback done) {
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.body = std::move(body);
    return send(std::move(request), std::move(done));
}

HttpClient::RequestId HttpClient::get(std::string url, Callback done) {
    HttpRequest request;
    request.url = std::move(url);
    return send(std::move(request), std::move(done));
}

HttpClient::RequestId HttpClient::download(std::string url, std::filesystem::path path,
                                           Callback done) {
    HttpRequest request;
    request.url = std::move(url);
    request.saveTo = std::move(path);
    return send(std::move(request), std::move(done));
}

void HttpClient::poll() {
    int running = 0;
    curl_multi_perform(asMulti(multi_), &running);
    // Ended transfers are collected here and leave the map before any callback runs, so a callback
    // can send() or cancel() without upsetting a loop over transfers_. For a request already
    // collected, cancel() returns false.
    std::vector<std::pair<std::unique_ptr<Transfer>, CURLcode>> finished;
    for (auto it = transfers_.begin(); it != transfers_.end();) {
        if (it->second->earlyError.empty()) {
            ++it;
            continue;
        }
        // CURLE_OK is only a filler here, as responseOf() looks at earlyError first.
        finished.emplace_back(std::move(it->second), CURLE_OK);
        it = transfers_.erase(it);
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(asMulti(multi_), &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        Transfer* raw = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
        // Copied out now, because removing the handle from the multi makes the message invalid.
        const CURLcode result = message->data.result;
        curl_multi_remove_handle(asMulti(multi_), message->easy_handle);
        auto it = transfers_.find(raw->id);
        finished.emplace_back(std::move(it->second), result);
        transfers_.erase(it);
    }
    for (auto& [transfer, result] : finished) {
        const auto response = responseOf(*transfer, result);
        // An HTTP error status such as 500 counts as completed and is not logged here.
        if (!response.completed) {
            // The query may carry player data; the log gets the address without it.
            const auto& url = transfer->request.url;
            spdlog::info("net: {} {} failed: {}", transfer->request.method,
                         url.substr(0, url.find('?')), response.error);
        }
        if (transfer->done) transfer->done(response);
    }
}

bool HttpClient::cancel(RequestId id) {
    const auto it = transfers_.find(id);
    if (it == transfers_.end()) return false;
    // The erase below destroys the Transfer and its easy handle, which must have left the multi
    // handle by then; a part file is deleted with it.
    if (it->second->earlyError.empty()) curl_multi_remove_handle(asMulti(multi_), it->second->easy);
    transfers_.erase(it);
    return true;
}

std::size_t HttpClient::pendingCount() const {
    return transfers_.size();
}

}  // namespace wordsky::net
