#pragma once

#include <boost/beast/http.hpp>
#include <cstdint>
#include <functional>
#include <string>

#include "server/game_server.h"
#include "server/http/country_lookup.h"
#include "server/log.h"
#include "server/settings.h"
#include "server/vision/sound_index.h"
#include "server/vision/vision_recognizer.h"
#include "server/word_catalog.h"
#include "server/worker_pool.h"

namespace wordsky::server {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

/// The plain web endpoints served beside the Socket.IO session on the same port:
///   POST /country.php?api_key=KEY        the player's place (see CountryLookup)
///   POST /app/vision/upload.php          photo in, recognised words out
///   GET  /app/vision/sound_words/FILE    one generated pronunciation file
///   GET  /remote-config.json?version=V   the client's remote configuration
/// Runs on the server's event thread, except the photo: its body is read, decoded and matched
/// on `workers`, and only the result comes back to the event thread, where the answer leaves as
/// a unit of work of `game` (GameServer::runGuarded), like a timer's. A photo that finds the
/// workers' queue full is answered 503 at once.
class HttpRoutes {
  public:
    /// Hands the answer of one request to its connection; called on the event thread.
    using Respond = std::function<void(HttpResponse)>;

    /// `boundPort` reports the port the server listens on (known only once it is bound). The
    /// word pictures are read here, once. `workers` must stop before `game` and this object go.
    HttpRoutes(const ServerSettings& settings, GameServer& game,
               std::function<std::uint16_t()> boundPort, WorkerPool& workers);

    /// Answers one request from the client at `remoteAddress` (its IP address text) through
    /// `respond`: at once, or later for a photo.
    void handle(HttpRequest request, const std::string& remoteAddress, bool remoteIsLoopback,
                Respond respond);

  private:
    /// What a worker makes of a photo upload.
    struct PhotoResult {
        boost::beast::http::status status = boost::beast::http::status::ok;
        std::string refusal;  ///< why, when `status` is not ok
        nlohmann::json words;
        std::size_t bytes = 0;  ///< of the decoded picture file
    };
    struct PendingPhoto;

    /// The answer to a refused request; its line is summarised, since a client can repeat it.
    HttpResponse refuse(const HttpRequest& request, boost::beast::http::status status,
                        const std::string& path, const std::string& why);
    HttpResponse country(const HttpRequest& request, const std::string& query,
                         const std::string& remoteAddress, bool remoteIsLoopback);
    void upload(HttpRequest request, Respond respond);
    /// The recognition of an upload's body; on a worker thread, so it logs nothing and touches
    /// nothing but immutable data.
    PhotoResult recognise(const std::string& body) const;
    /// Sends the result of a photo; on the event thread.
    void answer(PendingPhoto& photo);
    HttpResponse sound(const HttpRequest& request, const std::string& fileName);
    HttpResponse remoteConfig(const HttpRequest& request, const std::string& query);

    const ServerSettings& settings_;
    GameServer& game_;
    std::function<std::uint16_t()> boundPort_;
    WorkerPool& workers_;
    CountryLookup countries_;
    bool hasCountryTable_ = false;
    SoundIndex sounds_;
    VisionRecognizer recognizer_;
    /// Refused requests (a flood of photos that finds the workers busy too): a line per window
    /// with the count, not one each.
    RepeatedLines refusals_;
};

/// The value of `key` in a URL query text ("a=1&b=2"), percent-decoded; nullopt when absent.
std::optional<std::string> queryValue(const std::string& query, const std::string& key);

/// Decodes %XX escapes; nullopt on a malformed escape or a decoded NUL byte.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace wordsky::server
