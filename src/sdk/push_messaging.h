#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wordsky::sdk {

/// A push message as the game sees it: its data pairs and whether the player opened it from
/// the notification area (a message that arrives while the game is in front is not opened).
struct PushMessage {
    std::map<std::string, std::string> data;
    bool notificationOpened = false;
};

/// The platform's push messaging. Threads: every method is called on the main thread and
/// every callback runs inside a later poll() on that thread.
class PushMessaging {
  public:
    using TokenCallback = std::function<void(const std::string& token)>;
    using MessageCallback = std::function<void(const PushMessage& message)>;

    virtual ~PushMessaging() = default;

    /// Subscribes to the registration token and to messages. The token arrives once after
    /// subscribing; messages that arrived earlier are held and delivered after it.
    virtual void subscribe(TokenCallback onToken, MessageCallback onMessage) = 0;
    /// Delivers what is due. Call once per frame.
    virtual void poll() = 0;
};

/// The data pairs of a notification given on the command line, e.g.
/// {"notification_type=game_invite", "game_id=123"}. nullopt when any pair is malformed: no '=', a
/// key that is not 1 to 64 of [A-Za-z0-9_], a value longer than 256 bytes or holding a control
/// character, a key given twice, or more than 16 pairs.
std::optional<std::map<std::string, std::string>> parseNotificationData(
    const std::vector<std::string>& pairs);

/// Desktop push messaging. The registration token is made once (random, 32 bytes as hex) and
/// kept in `tokenFile`, readable by its owner only. A notification the player opens arrives
/// through deliver(): the client calls it for `--notification ...` on its command line and
/// for one handed over by a second start.
class DesktopPushMessaging final : public PushMessaging {
  public:
    explicit DesktopPushMessaging(std::filesystem::path tokenFile)
        : tokenFile_(std::move(tokenFile)) {}

    void subscribe(TokenCallback onToken, MessageCallback onMessage) override;
    void poll() override;

    /// Queues `message`; it reaches the subscriber at a later poll().
    void deliver(PushMessage message);
    bool subscribed() const { return subscribed_; }
    /// The token kept in the token file, made and stored first when there is none (or it is
    /// unreadable). Empty when it can be neither read nor stored.
    std::string token();

  private:
    std::filesystem::path tokenFile_;
    bool subscribed_ = false;
    bool tokenDue_ = false;
    TokenCallback onToken_;
    MessageCallback onMessage_;
    std::deque<PushMessage> messages_;
};

}  // namespace wordsky::sdk
