/*
 * Tests the desktop services around the game: notification data, the push token and its messages,
 * the socket that links a second start to the running instance, the opening of web addresses, the
 * configured social profile and the services settings. Push and social login answer from a later
 * poll, so their tests call, poll and then look at the result. The tests work on real files, a
 * real socket and a real child process inside temporary folders. The opener test also changes PATH
 * for the whole process while it runs.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "harness/scene_harness.h"
#include "sdk/instance_channel.h"
#include "sdk/push_messaging.h"
#include "sdk/services_settings.h"
#include "sdk/social_login.h"
#include "sdk/url_opener.h"

namespace wordsky::sdk {
namespace {

TEST(NotificationData, AcceptsWellFormedPairsOnly) {
    struct Case {
        std::vector<std::string> pairs;
        bool accepted;
    };
    // A pair is split at its first "=", so a value may be blank or contain further "=" signs, but
    // a key must be present and hold no space. Line breaks, repeated keys, a value of 257
    // characters and a list of 17 pairs are refused. One bad pair refuses the whole list.
    const std::vector<Case> cases{
        {{"notification_type=game_invite", "game_id=123"}, true},
        {{"game_id="}, true},
        {{"game_id=1=2"}, true},
        {{"game_id"}, false},
        {{"=123"}, false},
        {{"game id=1"}, false},
        {{"game_id=1\n2"}, false},
        {{"game_id=1", "game_id=2"}, false},
        {{"game_id=" + std::string(257, 'x')}, false},
        {std::vector<std::string>(17, "a=b"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseNotificationData(c.pairs).has_value(), c.accepted)
            << (c.pairs.empty() ? "" : c.pairs.front());
    }
    EXPECT_EQ(parseNotificationData({"game_id=1=2"})->at("game_id"), "1=2");
}

TEST(DesktopPush, TheTokenIsMadeOnceAndReadableByItsOwnerOnly) {
    harness::TempDir dir;
    const auto file = dir.path() / "push-token";
    // Each temporary object stands for a separate run of the game, so the equal token below must
    // have come from the file.
    const std::string first = DesktopPushMessaging(file).token();
    EXPECT_EQ(first.size(), 64u);
    EXPECT_EQ(DesktopPushMessaging(file).token(), first);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: read and write
    // for the owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Stored text that does not have the form of a token must not be handed out as one.
    dir.write("push-token", "garbage\n");
    EXPECT_NE(DesktopPushMessaging(file).token(), "garbage");
}

TEST(DesktopPush, MessagesWaitForTheSubscriberAndFollowTheToken) {
    harness::TempDir dir;
    DesktopPushMessaging push(dir.path() / "push-token");
    // Delivered and polled while nobody is subscribed; the message has to be kept and not dropped
    // by that poll.
    push.deliver({{{"game_id", "5"}}, true});
    push.poll();
    std::vector<std::string> seen;
    push.subscribe(
        [&](const std::string&) { seen.push_back("token"); },
        [&](const PushMessage& m) { seen.push_back("message " + m.data.at("game_id")); });
    EXPECT_TRUE(seen.empty()) << "answers come in a later poll";
    push.poll();
    // The token comes before the waiting message, so a subscriber knows its token by the time it
    // handles the first message.
    EXPECT_EQ(seen, (std::vector<std::string>{"token", "message 5"}));
}

TEST(InstanceChannel, ASecondStartHandsItsLinkAndNotificationToTheRunningOne) {
    harness::TempDir dir;
    const auto path = InstanceChannel::socketPathFor(dir.path());
    // The returned object owns the socket, so it must stay alive for the whole test.
    auto running = InstanceChannel::listen(path);
    ASSERT_TRUE(running);
    EXPECT_FALSE(InstanceChannel::listen(path)) << "one instance per data folder";
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    InstanceMessage link{InstanceMessage::Kind::Link, "wordsky://MainMenu/a/1", {}};
    InstanceMessage note{InstanceMessage::Kind::Notification,
                         "",
                         {{"notification_type", "game_invite"}, {"game_id", "9"}}};
    // Both sends succeed although the running side has not polled yet, so the sender does not
    // depend on the receiver's frame loop.
    ASSERT_TRUE(InstanceChannel::send(path, link));
    ASSERT_TRUE(InstanceChannel::send(path, note));
    std::vector<InstanceMessage> got;
    // Polls until both messages are in, but at most 100 times with 2 ms between, so a lost message
    // fails the test after about 0.2 s and does not hang it.
    for (int i = 0; i < 100 && got.size() < 2; ++i) {
        running->poll([&](const InstanceMessage& m) { got.push_back(m); });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(got, (std::vector<InstanceMessage>{link, note}));
}

TEST(InstanceChannel, ASocketLeftByAnEndedInstanceIsTakenOver) {
    harness::TempDir dir;
    const auto path = InstanceChannel::socketPathFor(dir.path());
    dir.write("instance.sock", "");  // stale: nobody listens
    auto running = InstanceChannel::listen(path);
    ASSERT_TRUE(running);
    // Ending the instance removes its socket path, so the send below finds nobody and reports
    // failure instead of waiting.
    running.reset();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(InstanceChannel::send(path, {}));
}

TEST(InstanceChannel, MalformedMessagesAreRefused) {
    // Among the refused texts are values of the wrong type, a line break in a link, a link
    // together with a notification, a key with a space and an unknown entry.
    for (const char* text :
         {"", "[]", R"({"link":7})", R"({"link":"a\nb"})", R"({"link":"x","notification":{}})",
          R"({"notification":{"game_id":5}})", R"({"notification":{"bad key":"1"}})",
          R"({"other":"x"})"}) {
        EXPECT_FALSE(decodeInstanceMessage(text)) << text;
    }
    // Well-formed JSON, so the link of 9000 characters is refused for its length alone.
    EXPECT_FALSE(decodeInstanceMessage(R"({"link":")" + std::string(9000, 'a') + "\"}"));
    // The counterpart to the refused notification above: the same key is accepted once its value
    // is the text "5" and not a number.
    EXPECT_TRUE(decodeInstanceMessage(R"({"notification":{"game_id":"5"}})"));
}

TEST(UrlOpener, OnlyWebAddressesAreHandedOver) {
    for (const char* url : {"https://example.org/app", "http://127.0.0.1:5099/x?y=1"})
        EXPECT_TRUE(isWebAddress(url)) << url;
    // Other schemes, addresses without a host and those with white space are refused. So is "-h",
    // which a command line program would take for an option.
    for (const char* url : {"file:///etc/passwd", "-h", "https://", "https:///x", "https://a b",
                            "javascript:alert(1)", "https://a\tb", ""}) {
        EXPECT_FALSE(isWebAddress(url)) << url;
    }
}

TEST(UrlOpener, TheOpenerGetsTheAddressAsOneArgumentWithoutAShell) {
    harness::TempDir dir;
    const auto log = dir.path() / "args";
    const auto script =
        dir.write("bin/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " +
                                      log.string() + "\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // Copied into a string because the pointer from getenv may no longer be valid after setenv.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // PATH now holds only the test's folder, so the script above is the one xdg-open that can be
    // found.
    setenv("PATH", (dir.path() / "bin").c_str(), 1);
    // A shell would run the parts after ";" and inside "$(...)" and create the file "owned".
    // ${IFS} takes the place of a space, since an address with a real space is refused.
    const std::string tricky =
        "https://example.org/a;touch${IFS}" + (dir.path() / "owned").string() + "&b=$(id)";
    {
        XdgUrlOpener opener;
        EXPECT_TRUE(opener.open(tricky));
        EXPECT_FALSE(opener.open("file:///etc/passwd"));
    }  // waits for the opener
    setenv("PATH", oldPath.c_str(), 1);
    std::ifstream in(log);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), tricky + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "owned"));
}

TEST(SocialLogin, AConfiguredProfileSignsInAndAnswersTheFieldsAsked) {
    DesktopSocialLogin social(
        nlohmann::json{{"id", "s-1"}, {"first_name", "Ada"}, {"email", "a@x.org"}});
    social.init({}, {});
    // Lets the initialisation finish before the login is asked for.
    social.poll();
    std::optional<SocialLoginResult> result;
    social.logInWithReadPermissions({"public_profile"},
                                    [&](const SocialLoginResult& r) { result = r; });
    social.poll();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, SocialLoginOutcome::SignedIn);
    std::optional<nlohmann::json> profile;
    social.graphRequest("me?fields=id,email,gender",
                        [&](const std::optional<nlohmann::json>& p) { profile = p; });
    social.poll();
    // Only fields that were asked for and exist in the profile come back: first_name was not
    // requested, and gender is left out because the profile has none.
    EXPECT_EQ(profile, (nlohmann::json{{"id", "s-1"}, {"email", "a@x.org"}}));
    // Only requests for "me" are understood, and a gap between two commas makes the whole field
    // list invalid.
    EXPECT_FALSE(DesktopSocialLogin::requestedFields("friends?fields=id"));
    EXPECT_FALSE(DesktopSocialLogin::requestedFields("me?fields=id,,email"));
}

TEST(ServicesSettings, EntriesOfTheWrongShapeAreLeftOut) {
    // The social login entry has no id and is dropped by itself, while the entries beside it are
    // still read.
    const auto s =
        parseServicesSettings(R"({"gameServices":{"id":"g-1","userName":"Ada","underage":true},
        "socialLogin":{"first_name":"no id"},"storeLink":"https://store.example.org/w"})");
    ASSERT_TRUE(s.gameServices);
    EXPECT_EQ(s.gameServices->userName, "Ada");
    EXPECT_TRUE(s.gameServices->underage);
    EXPECT_FALSE(s.socialLogin);
    EXPECT_EQ(s.storeLink, "https://store.example.org/w");
    EXPECT_FALSE(parseServicesSettings(R"({"gameServices":{"id":""}})").gameServices);
    EXPECT_FALSE(parseServicesSettings("not json").gameServices);
}

}  // namespace
}  // namespace wordsky::sdk
