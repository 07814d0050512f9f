/*
 * Routes each HTTP request by its path and builds the answer. handle() checks path and method, and
 * each endpoint but the photo upload answers before it returns. An upload hops from the event
 * thread to a worker for recognise() and back through game_.io() to answer(), with a PendingPhoto
 * carrying request, connection and result. Refusals share one RepeatedLines, which is meant for a
 * single thread, so the worker only returns a status and a reason and leaves the logging to the
 * event thread.
 */
#include "server/http/http_routes.h"

#include <boost/asio/post.hpp>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "net/base64.h"
#include "net/json_limits.h"
#include "server/features/client_version.h"
#include "server/languages.h"
#include "server/log.h"

namespace wordsky::server {

namespace http = boost::beast::http;

namespace {

constexpr std::string_view kSoundPrefix = "/app/vision/sound_words/";
constexpr std::string_view kUploadPath = "/app/vision/upload.php";

// The body goes in before prepare_payload(), which derives Content-Length from it. Version and
// keep-alive follow the request, so the connection stays open or closes as the client asked.
HttpResponse reply(const HttpRequest& request, http::status status, std::string body,
                   const std::string& contentType) {
    HttpResponse response{status, request.version()};
    response.set(http::field::server, "wordsky-server");
    response.set(http::field::content_type, contentType);
    response.keep_alive(request.keep_alive());
    response.body() = std::move(body);
    response.prepare_payload();
    return response;
}

HttpResponse json(const HttpRequest& request, const nlohmann::json& body,
                  http::status status = http::status::ok) {
    return reply(request, status, body.dump(), "application/json; charset=UTF-8");
}

std::string lowerExtension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

std::string audioType(const std::filesystem::path& path) {
    std::string ext = lowerExtension(path);
    if (ext == ".ogg") return "audio/ogg";
    if (ext == ".wav") return "audio/wav";
    if (ext == ".mp3") return "audio/mpeg";
    return "application/octet-stream";
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Walks the text once, turning '+' into a space and each %XX into one byte: "%2F" gives 2 * 16 +
// 15 = 47, a slash. The resulting bytes are not checked as UTF-8.
std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i] == '+' ? ' ' : text[i];
            continue;
        }
        // Both digits must exist: "%2" has size 2, so 0 + 2 >= 2 refuses it before text[i + 2] is
        // read.
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = hexDigit(text[i + 1]);
        int lo = hexDigit(text[i + 2]);
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// Cuts the query at each '&' and returns the first pair whose raw, undecoded name equals `key`.
// For "a=1&b=2" and "b", the first pair ends at 3, the search resumes at 4 and "2" comes back. A
// name without '=' gives an empty text, while a malformed escape gives nullopt, just like an
// absent key.
std::optional<std::string> queryValue(const std::string& query, const std::string& key) {
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        std::string pair =
            query.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::size_t eq = pair.find('=');
        if (pair.substr(0, eq) == key) {
            return percentDecode(eq == std::string::npos ? std::string_view()
                                                         : std::string_view(pair).substr(eq + 1));
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return std::nullopt;
}

// sounds_ must stay declared before recognizer_, which is built from it, since members are
// initialised in declaration order. A country table that cannot be read or is malformed throws out
// of this constructor, whereas an empty path just leaves countries_ empty.
HttpRoutes::HttpRoutes(const ServerSettings& settings, GameServer& game,
                       std::function<std::uint16_t()> boundPort, WorkerPool& workers)
    : settings_(settings),
      game_(game),
      boundPort_(std::move(boundPort)),
      workers_(workers),
      sounds_(SoundIndex::scan(settings.contentDir / "Words" / "Sounds", game.words())),
      recognizer_(game.words(), settings.contentDir / "Words" / "Images", sounds_) {
    if (!settings.countryTablePath.empty()) {
        countries_ = CountryLookup::fromFile(settings.countryTablePath);
        hasCountryTable_ = true;
    }
    logLine(spdlog::level::info, "sound_index", {{"files", std::to_string(sounds_.size())}});
}

// Logs the refusal and returns the answer without sending it; the caller passes it to `respond`.
// The path is cut to 200 characters for the log, and `why` becomes both the logged reason and the
// body.
HttpResponse HttpRoutes::refuse(const HttpRequest& request, http::status status,
                                const std::string& path, const std::string& why) {
    refusals_.log(spdlog::level::warn, "http_refused",
                  {{"path", path.substr(0, 200)},
                   {"status", std::to_string(static_cast<int>(status))},
                   {"reason", why}});
    return reply(request, status, why + "\n", "text/plain; charset=UTF-8");
}

void HttpRoutes::handle(HttpRequest request, const std::string& remoteAddress,
                        bool remoteIsLoopback, Respond respond) {
    std::string target(request.target());
    // Only the part before '?' is matched, still percent-encoded; without a '?', substr with npos
    // takes the whole target.
    std::size_t q = target.find('?');
    std::string path = target.substr(0, q);
    std::string query = q == std::string::npos ? std::string() : target.substr(q + 1);
    const http::verb verb = request.method();

    if (path == "/country.php") {
        if (verb != http::verb::post)
            return respond(refuse(request, http::status::method_not_allowed, path, "use POST"));
        return respond(country(request, query, remoteAddress, remoteIsLoopback));
    }
    if (path == kUploadPath) {
        if (verb != http::verb::post)
            return respond(refuse(request, http::status::method_not_allowed, path, "use POST"));
        return upload(std::move(request), std::move(respond));
    }
    if (path.rfind(kSoundPrefix, 0) == 0) {
        if (verb != http::verb::get && verb != http::verb::head) {
            return respond(refuse(request, http::status::method_not_allowed, path, "use GET"));
        }
        return respond(sound(request, path.substr(kSoundPrefix.size())));
    }
    if (path == "/remote-config.json") {
        if (verb != http::verb::get)
            return respond(refuse(request, http::status::method_not_allowed, path, "use GET"));
        return respond(remoteConfig(request, query));
    }
    respond(refuse(request, http::status::not_found, path, "no such endpoint"));
}

HttpResponse HttpRoutes::country(const HttpRequest& request, const std::string& query,
                                 const std::string& remoteAddress, bool remoteIsLoopback) {
    auto key = queryValue(query, "api_key");
    if (!key || *key != settings_.countryApiKey) {
        return refuse(request, http::status::forbidden, "/country.php", "wrong api_key");
    }
    if (remoteIsLoopback && !hasCountryTable_)
        return json(request, CountryLookup().locate(remoteAddress));
    return json(request, countries_.locate(remoteAddress));
}

/// One upload on its way: the request and `respond` (which holds the connection) travel with
/// the job and come back with its result, so that the connection is only ever used, and let go,
/// on the event thread.
struct HttpRoutes::PendingPhoto {
    // Kept after recognition too, because the answer takes its version and keep-alive from it.
    HttpRequest request;
    Respond respond;
    PhotoResult result;
};

// Shares one PendingPhoto between this call and the job, because a full queue must still leave a
// connection to answer on here. Once the job is queued, this call must not touch the photo again:
// the worker writes to it.
void HttpRoutes::upload(HttpRequest request, Respond respond) {
    auto photo =
        std::make_shared<PendingPhoto>(PendingPhoto{std::move(request), std::move(respond), {}});
    bool queued = workers_.submit([this, photo]() mutable {
        // A failure becomes a 500 result, so that the client still gets an answer along the same
        // path.
        try {
            photo->result = recognise(photo->request.body());
        } catch (const std::exception& e) {
            photo->result = {http::status::internal_server_error, e.what(), {}, 0};
        } catch (...) {
            photo->result = {http::status::internal_server_error, "unknown error", {}, 0};
        }
        // The pointer is moved, which needs the mutable lambda: a copy left on the worker could be
        // the last one released and would then let go of the connection off the event thread.
        boost::asio::post(game_.io(), [this, photo = std::move(photo)] { answer(*photo); });
    });
    if (queued) return;
    refusals_.log(spdlog::level::warn, "http_refused",
                  {{"path", std::string(kUploadPath)},
                   {"status", "503"},
                   {"reason", "photo workers are busy"}});
    HttpResponse busy = reply(photo->request, http::status::service_unavailable,
                              "busy, try again\n", "text/plain; charset=UTF-8");
    busy.set(http::field::retry_after, "1");
    photo->respond(std::move(busy));
}

void HttpRoutes::answer(PendingPhoto& photo) {
    game_.runGuarded({"vision_upload", 0}, [&] {
        const PhotoResult& result = photo.result;
        if (result.status != http::status::ok) {
            return photo.respond(
                refuse(photo.request, result.status, std::string(kUploadPath), result.refusal));
        }
        logLine(spdlog::level::info, "vision_upload",
                {{"bytes", std::to_string(result.bytes)},
                 {"words", std::to_string(result.words.size())}});
        photo.respond(json(photo.request, result.words));
    });
}

// Checks nesting, JSON shape, language, Base64 and picture in that order and stops at the first
// failure, so matching starts only when all have passed. A 400 means a malformed request, a 422 a
// well-formed one whose bytes give no picture.
HttpRoutes::PhotoResult HttpRoutes::recognise(const std::string& body) const {
    auto refused = [](http::status status, std::string why) {
        return PhotoResult{status, std::move(why), {}, 0};
    };
    // The codec's bounded parser stops at one frame's size; a photo may be larger, so only its
    // depth limit is taken over here (the body size is capped by the transport).
    if (net::jsonNestingDepth(body) > net::kMaxJsonDepth)
        return refused(http::status::bad_request, "body nests too deep");
    // The non-throwing parse marks bad input as discarded, which keeps it a 400; an exception
    // would reach the job in upload() and become a 500.
    auto parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return refused(http::status::bad_request, "body is not a JSON object");
    auto images = parsed.find("images");
    if (images == parsed.end() || !images->is_array() || images->empty() ||
        !(*images)[0].is_object()) {
        return refused(http::status::bad_request, "no images");
    }
    // Only the first image is used; later ones in the list are ignored.
    const nlohmann::json& image = (*images)[0];
    auto content = image.find("content");
    auto language = image.find("language");
    if (content == image.end() || !content->is_string() || language == image.end() ||
        !language->is_string()) {
        return refused(http::status::bad_request, "image needs text content and language");
    }
    auto languageIndex = languageFromIsoCode(language->get<std::string>());
    if (!languageIndex) return refused(http::status::bad_request, "unknown language");
    auto bytes = net::decodeBase64(content->get_ref<const std::string&>());
    if (!bytes) return refused(http::status::bad_request, "content is not Base64");
    auto photo = PictureMatcher::thumbnailOf(*bytes);
    if (!photo)
        return refused(http::status::unprocessable_entity, "content is not a JPEG or PNG picture");
    return {http::status::ok, {}, recognizer_.recognise(*photo, *languageIndex), bytes->size()};
}

// A name that does not decode and one that sounds_ does not find end in the same 404. `path` is
// rebuilt from the encoded name, so the log shows what the client sent.
HttpResponse HttpRoutes::sound(const HttpRequest& request, const std::string& encodedName) {
    const std::string path = std::string(kSoundPrefix) + encodedName;
    auto name = percentDecode(encodedName);
    std::optional<std::filesystem::path> file = name ? sounds_.find(*name) : std::nullopt;
    if (!file) return refuse(request, http::status::not_found, path, "no such sound");
    std::ifstream in(*file, std::ios::binary);
    if (!in) return refuse(request, http::status::not_found, path, "sound unreadable");
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return reply(request, http::status::ok, std::move(data), audioType(*file));
}

HttpResponse HttpRoutes::remoteConfig(const HttpRequest& request, const std::string& query) {
    // A version that is absent or has a malformed escape falls back to WORDSKY_VERSION; one that
    // parseVersion rejects is a 400.
    std::string version = queryValue(query, "version").value_or(WORDSKY_VERSION);
    if (!parseVersion(version))
        return refuse(request, http::status::bad_request, "/remote-config.json", "bad version");
    std::string address = settings_.remoteServerAddress;
    if (address.empty()) {
        std::string host = settings_.bindAddress;
        // A wildcard address is good for listening but not for connecting, so loopback takes its
        // place. This comes before the IPv6 brackets, which turn "::1" into "[::1]" so that its
        // colons are not taken for the port separator.
        if (host == "0.0.0.0" || host == "::" || host.empty()) host = "127.0.0.1";
        if (host.find(':') != std::string::npos) host = "[" + host + "]";
        address = "ws://" + host + ":" + std::to_string(boundPort_()) +
                  "/socket.io/?EIO=4&transport=websocket";
    }
    // Version 1.2.3 gives "v1_2_3_server_ip" next to the plain "server_ip"; both hold the same
    // address.
    std::string key = "v" + version;
    for (char& c : key) {
        if (c == '.') c = '_';
    }
    nlohmann::json config = {
        {key + "_server_ip", address},
        {"server_ip", address},
        {"settings_target_language_dropdown", settings_.settingsTargetLanguageDropdown},
        {"force_target_language_english", settings_.forceTargetLanguageEnglish},
        {"desktop_download_page", settings_.desktopDownloadPage},
    };
    return json(request, config);
}

}  // namespace wordsky::server
