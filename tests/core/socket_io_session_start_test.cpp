/*
 * Checks how a session start picks the server address from remote configuration and when it lets
 * the socket begin. Each test scripts the configuration first, calls begin(), then runs frames,
 * because the start advances through its per-frame update(). The outcome is read from the socket's
 * address and ready flag, and in places from the fake server or the configuration's call records.
 * The cases cover a published address, a switched-off remote address, unavailable services, a
 * failed fetch and a missing key.
 */
#include "core/socket_io_session_start.h"

#include <gtest/gtest.h>

#include "sdk/scripted_remote_config.h"
#include "socket_io_test_support.h"

namespace wordsky::core::test {
namespace {

using nlohmann::json;

// The key is "v", the version with its dots turned into underscores, then "_server_ip". "2.10.1"
// has two dots, which catches replacing just the first; "3" has none.
TEST(VersionedServerIpKeyTest, ReplacesEveryDotOfTheVersion) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2.10.1", "v2_10_1_server_ip"},
        {"1.2.3", "v1_2_3_server_ip"},
        {"1.0", "v1_0_server_ip"},
        {"3", "v3_server_ip"},
    };
    for (const auto& [version, key] : cases)
        EXPECT_EQ(versionedServerIpKey(version), key) << version;
}

/// A fake session whose start is driven by a scripted remote configuration, as the
/// platform service drives it.
struct BootstrapRig {
    // `start` is built from `config` and the socket of `s`, so both must be declared before it.
    FakeSession s;
    sdk::ScriptedRemoteConfig config;
    std::string configuredUrl = "ws://127.0.0.1:4567/socket.io/?EIO=4&transport=websocket";
    int servicesReadyCalls = 0;
    SocketIOSessionStart start{config, s.socket(), "2.10.1",
                               [this](sdk::RemoteConfig&) { ++servicesReadyCalls; }};

    BootstrapRig() { s.socket().setUrl(configuredUrl); }

    /// Runs `n` frames, each with the bootstrap's per-frame step.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            // The start is updated ahead of the world, so a session it releases is already ready
            // when that same frame runs.
            start.update();
            s.frame();
        }
    }
};

TEST(SocketIOSessionStartTest, TheVersionedKeyGivesTheAddressAndTheSessionStarts) {
    BootstrapRig rig;
    const std::string remote = "ws://127.0.0.1:6000/socket.io/?EIO=3&transport=websocket";
    // Both keys are published with different addresses, so the test fails if the unversioned one
    // is chosen. The remote address also says EIO=3, unlike the configured EIO=4, to show that it
    // is taken over unchanged.
    rig.config.publish(json{{"v2_10_1_server_ip", remote}, {"server_ip", "ws://127.0.0.1:1/"}});
    rig.start.begin();
    EXPECT_FALSE(rig.s.socket().socketIsReady());
    rig.frames(3);

    EXPECT_EQ(rig.config.dependencyChecks(), 1);
    ASSERT_EQ(rig.config.fetches().size(), 1u);
    EXPECT_EQ(rig.config.fetches()[0].count(), 0) << "always from the service";
    // The default is the address configured before the start, although the socket's own address
    // has been replaced by now.
    EXPECT_EQ(rig.config.defaults(),
              (std::map<std::string, std::string>{{"server_ip", rig.configuredUrl}}));
    EXPECT_EQ(rig.config.activations(), 1);
    EXPECT_EQ(rig.servicesReadyCalls, 1);
    // Reads false here even though a fetch and an activation were counted, so it is no lasting
    // record that a fetch took place.
    EXPECT_FALSE(rig.start.remoteConfigFetchCompleted());
    EXPECT_TRUE(rig.s.socket().socketIsReady());
    EXPECT_EQ(rig.s.socket().url(), remote);
    ASSERT_TRUE(rig.s.frameUntil([&] { return rig.s.socket().IsConnected(); }));
    EXPECT_EQ(rig.s.server().lastUrl(), remote);
}

TEST(SocketIOSessionStartTest, WithoutRemoteAddressTheConfiguredOneStartsOnlyAfterTheFetch) {
    BootstrapRig rig;
    rig.s.socket().settings().getServerIPOnRemoteConfig = false;
    // An address is published on purpose: with the setting off it must be ignored, and the
    // configured one kept.
    rig.config.publish(json{{"v2_10_1_server_ip", "ws://127.0.0.1:6000/"}});
    // Held before begin(), so ten frames pass with the fetch unanswered. This shows that the start
    // waits for the fetch even when its address will not be used.
    rig.config.holdFetches(true);
    rig.start.begin();
    rig.frames(10);
    EXPECT_FALSE(rig.s.socket().socketIsReady());

    rig.config.holdFetches(false);
    rig.frames(2);
    EXPECT_TRUE(rig.s.socket().socketIsReady());
    EXPECT_EQ(rig.s.socket().url(), rig.configuredUrl);
}

TEST(SocketIOSessionStartTest, UnavailableServicesNeverStartTheSession) {
    BootstrapRig rig;
    rig.config.setDependencyStatus(sdk::DependencyStatus::Unavailable);
    // A usable address is published, so the session staying unstarted can be put down to the
    // dependency status alone.
    rig.config.publish(json{{"v2_10_1_server_ip", "ws://127.0.0.1:6000/"}});
    rig.start.begin();
    rig.frames(5);
    EXPECT_TRUE(rig.config.fetches().empty());
    EXPECT_TRUE(rig.config.defaults().empty());
    EXPECT_EQ(rig.servicesReadyCalls, 0);
    EXPECT_FALSE(rig.s.socket().socketIsReady());
}

TEST(SocketIOSessionStartTest, AFailedFetchUsesThePreviouslyActivatedAddress) {
    BootstrapRig rig;
    const std::string earlier = "ws://127.0.0.1:6100/socket.io/?EIO=4&transport=websocket";
    // Sets values that are already active, in contrast to publish(), which offers them for
    // fetching. With fetches failing, the address can come from here alone.
    rig.config.setActive(json{{"v2_10_1_server_ip", earlier}});
    rig.config.failFetches();
    rig.start.begin();
    rig.frames(3);
    EXPECT_EQ(rig.s.socket().url(), earlier);
    EXPECT_TRUE(rig.s.socket().socketIsReady());
}

TEST(SocketIOSessionStartTest, AMissingVersionedKeyLeavesTheSessionUnstarted) {
    struct Case {
        std::string name;
        std::optional<json> published;
    };
    // A first run whose fetch failed, and a configuration that only has the unversioned key:
    // the "server_ip" default does not stand in for the versioned one.
    const std::vector<Case> cases = {
        {"first run, fetch failed", std::nullopt},
        {"only server_ip published", json{{"server_ip", "ws://127.0.0.1:6000/"}}},
    };
    for (const auto& c : cases) {
        // A fresh rig per case keeps one case's configuration and socket state out of the next.
        BootstrapRig rig;
        if (c.published)
            rig.config.publish(*c.published);
        else
            rig.config.failFetches();
        rig.start.begin();
        rig.frames(3);
        // Shows that the start step did run, so the socket not being ready below is its result and
        // not a matter of too few frames.
        EXPECT_TRUE(rig.start.sessionStartRan()) << c.name;
        EXPECT_EQ(rig.s.socket().url(), "") << c.name;
        EXPECT_FALSE(rig.s.socket().socketIsReady()) << c.name;
        EXPECT_EQ(rig.s.server().connectionCount(), 0) << c.name;
    }
}

}  // namespace
}  // namespace wordsky::core::test
