/*
 * Keeps one registration token in a file and passes it, then any queued messages, to a single
 * subscriber. subscribe() and deliver() only record what is due, and poll() makes the callbacks.
 * parseNotificationData() stands apart from that state and turns "key=value" texts into the map a
 * PushMessage carries.
 */
#include "sdk/push_messaging.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/log.h"

namespace wordsky::sdk {
namespace {

constexpr std::size_t kMaxPairs = 16;
constexpr std::size_t kMaxKey = 64;
constexpr std::size_t kMaxValue = 256;

bool validKey(std::string_view key) {
    if (key.empty() || key.size() > kMaxKey) return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

bool validValue(std::string_view value) {
    if (value.size() > kMaxValue) return false;
    return std::none_of(value.begin(), value.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up would compare as negative and be refused as
        // control characters. The cast lets UTF-8 text through.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// Accepts exactly what randomToken() writes, so a cut-off or edited token file, even one with
// upper-case digits, counts as having no token.
bool validToken(const std::string& token) {
    return token.size() == 64 && std::all_of(token.begin(), token.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string randomToken() {
    std::random_device device;
    std::ostringstream out;
    for (int i = 0; i < 8; ++i) {
        char buffer[9];
        // Eight draws of eight digits give the 64 characters validToken() asks for. The zero
        // padding matters: 0x2a becomes "0000002a", while "2a" would make the token too short to
        // be accepted on the next read. The ninth byte holds the terminator.
        std::snprintf(buffer, sizeof buffer, "%08x", static_cast<unsigned>(device()));
        out << buffer;
    }
    return out.str();
}

}  // namespace

std::optional<std::map<std::string, std::string>> parseNotificationData(
    const std::vector<std::string>& pairs) {
    if (pairs.size() > kMaxPairs) return std::nullopt;
    std::map<std::string, std::string> data;
    for (const auto& pair : pairs) {
        // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c", and "a=" gives an
        // empty value, which is allowed.
        const auto eq = pair.find('=');
        if (eq == std::string::npos) return std::nullopt;
        const std::string key = pair.substr(0, eq);
        const std::string value = pair.substr(eq + 1);
        if (!validKey(key) || !validValue(value)) return std::nullopt;
        // emplace() keeps the earlier entry and reports false for a repeated key, which rejects
        // the whole list.
        if (!data.emplace(key, value).second) return std::nullopt;
    }
    return data;
}

// Returns a new token only after it has been stored. Otherwise the subscriber would get a token
// that the next run could not read back.
std::string DesktopPushMessaging::token() {
    {
        std::ifstream in(tokenFile_);
        std::string kept;
        if (in && std::getline(in, kept) && validToken(kept)) return kept;
    }
    const std::string made = randomToken();
    std::error_code ec;
    if (tokenFile_.has_parent_path())
        std::filesystem::create_directories(tokenFile_.parent_path(), ec);
    // The token goes to a neighbouring file that is then renamed over the real one, so a write
    // that fails midway never leaves half a token under the final name.
    const auto temp = tokenFile_.string() + ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        if (!out) {
            log().warn("push: cannot store the registration token");
            return "";
        }
        // Narrows the mode while the file is still empty, before the token is written to it.
        chmod(temp.c_str(), S_IRUSR | S_IWUSR);
        out << made << "\n";
        if (!out.flush()) return "";
    }
    std::filesystem::rename(temp, tokenFile_, ec);
    if (ec) {
        log().warn("push: cannot store the registration token: {}", ec.message());
        return "";
    }
    return made;
}

// Calls nothing itself. Subscribing again replaces both callbacks and makes the token due once
// more.
void DesktopPushMessaging::subscribe(TokenCallback onToken, MessageCallback onMessage) {
    onToken_ = std::move(onToken);
    onMessage_ = std::move(onMessage);
    subscribed_ = true;
    tokenDue_ = true;
}

void DesktopPushMessaging::deliver(PushMessage message) {
    messages_.push_back(std::move(message));
}

void DesktopPushMessaging::poll() {
    if (!subscribed_) return;
    if (tokenDue_) {
        // Cleared before the attempt, so a token that could not be stored is not tried again each
        // frame, only after another subscribe().
        tokenDue_ = false;
        const std::string t = token();
        if (!t.empty() && onToken_) onToken_(t);
    }
    // Takes the queue out first, so a deliver() made from inside a callback waits for the next
    // poll() instead of changing the container being walked.
    auto messages = std::move(messages_);
    messages_.clear();
    for (const auto& m : messages) {
        if (onMessage_) onMessage_(m);
    }
}

}  // namespace wordsky::sdk
