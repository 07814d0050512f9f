#pragma once

#include <boost/beast/http.hpp>
#include <cstdint>
#include <functional>
#include <string>

#include "server/http/country_lookup.h"
#include "server/settings.h"
#include "server/vision/sound_index.h"
#include "server/vision/vision_recognizer.h"
#include "server/word_catalog.h"

namespace wordsky::server {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

/// The plain web endpoints served beside the Socket.IO session on the same port:
///   POST /country.php?api_key=KEY        the player's place (see CountryLookup)
///   POST /app/vision/upload.php          photo in, recognised words out
///   GET  /app/vision/sound_words/FILE    one generated pronunciation file
///   GET  /remote-config.json?version=V   the client's remote configuration
/// Runs on the server's event thread.
class HttpRoutes {
  public:
    /// `boundPort` reports the port the server listens on (known only once it is bound).
    HttpRoutes(const ServerSettings& settings, const WordCatalog& words,
               std::function<std::uint16_t()> boundPort);

    /// Answers one request from the client at `remoteAddress` (its IP address text).
    HttpResponse handle(const HttpRequest& request, const std::string& remoteAddress,
                        bool remoteIsLoopback);

  private:
    HttpResponse country(const HttpRequest& request, const std::string& query,
                         const std::string& remoteAddress, bool remoteIsLoopback);
    HttpResponse upload(const HttpRequest& request);
    HttpResponse sound(const HttpRequest& request, const std::string& fileName);
    HttpResponse remoteConfig(const HttpRequest& request, const std::string& query);

    const ServerSettings& settings_;
    const WordCatalog& words_;
    std::function<std::uint16_t()> boundPort_;
    CountryLookup countries_;
    bool hasCountryTable_ = false;
    SoundIndex sounds_;
    VisionRecognizer recognizer_;
};

/// The value of `key` in a URL query text ("a=1&b=2"), percent-decoded; nullopt when absent.
std::optional<std::string> queryValue(const std::string& query, const std::string& key);

/// Decodes %XX escapes; nullopt on a malformed escape or a decoded NUL byte.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace wordsky::server
