// Numeric settings outside the values that make sense stop the start with a message naming them,
// whether they come from the settings file, a flag or the code that builds the settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "server/settings.h"
#include "test_support.h"

namespace wordsky::server::testing {
namespace {

class SettingsRange : public ::testing::Test {
  protected:
    // The process id keeps test processes that run at the same time from writing to one another's
    // file. Loads within a test share this one path.
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("wsk-range-" + std::to_string(::getpid()) + ".json");
    void TearDown() override { std::filesystem::remove(file); }

    /// Loads a file of `text` into default settings; the error message, empty when it loaded.
    std::string load(const std::string& text, ServerSettings& settings) {
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // loadSettingsFile opens it. Opening also truncates, so nothing of the previous case
        // remains.
        std::ofstream(file) << text;
        try {
            loadSettingsFile(file, settings);
            // A refusal by either the loader or this check comes back as the same kind of text, so
            // the tests do not depend on which of the two noticed the value.
            checkSettings(settings);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return {};
    }
};

std::string number(double value) {
    std::ostringstream out;
    // Seventeen significant digits bring a double back unchanged. With the default of six, 65537
    // is written as 65537 but 314572801 as 3.14573e+08, which is another number.
    out.precision(17);
    out << value;
    return out.str();
}

TEST_F(SettingsRange, ValuesReportedByTheFieldAreRefusedWithTheirKey) {
    // 314572800 is 300 MiB. 4294967299 is 2^32 + 3 and would become a plausible 3 if it were
    // narrowed to 32 bits before the check; 18446744073709551615 is 2^64 - 1, the bit pattern of a
    // signed -1.
    struct Case {
        const char* text;
        const char* key;
    } cases[] = {
        {R"({"max_frame_bytes": -1})", "max_frame_bytes"},
        {R"({"max_frame_bytes": 314572800})", "max_frame_bytes"},
        {R"({"max_upload_bytes": 18446744073709551615})", "max_upload_bytes"},
        {R"({"ping_interval": 0})", "ping_interval"},
        {R"({"ping_timeout": -5})", "ping_timeout"},
        {R"({"port": -1})", "port"},
        {R"({"port": 65536})", "port"},
        {R"({"initial_vision_energy": 2.5})", "initial_vision_energy"},
        {R"({"initial_vision_energy": 4294967299})", "initial_vision_energy"},
        {R"({"bot_delay": -8})", "bot_delay"},
        {R"({"vision_workers": 0})", "vision_workers"},
        {R"({"vision_workers": 65})", "vision_workers"},
        {R"({"vision_queue": -1})", "vision_queue"},
    };
    for (const Case& c : cases) {
        ServerSettings s;
        std::string error = load(c.text, s);
        // The quotes are part of the search, so a longer key that merely contains this one does
        // not count as a match.
        EXPECT_NE(error.find(std::string("\"") + c.key + "\""), std::string::npos)
            << c.text << " gave: " << error;
        EXPECT_NE(error.find("must be"), std::string::npos) << error;
    }
}

TEST_F(SettingsRange, EveryNumericSettingTakesItsBoundsAndRefusesBeyondThem) {
    const auto ranges = numericSettingRanges();
    // Without this an empty table would pass, since the loop below would check nothing.
    ASSERT_FALSE(ranges.empty());
    for (const SettingRange& r : ranges) {
        for (double inside : {r.min, r.max}) {
            ServerSettings s;
            std::string text = "{\"" + r.key + "\": " + number(inside) + "}";
            EXPECT_EQ(load(text, s), "") << text;
        }
        // A fractional minimum above zero is halved, so 0.5 gives 0.25. A minimum of 0 cannot be
        // halved into something smaller, so it steps down to -1 instead.
        double below = r.whole ? r.min - 1 : (r.min > 0 ? r.min / 2 : r.min - 1);
        double above = r.whole ? r.max + 1 : r.max * 2;
        for (double outside : {below, above}) {
            ServerSettings s;
            std::string text = "{\"" + r.key + "\": " + number(outside) + "}";
            // A value that loaded gives an empty string, in which the key is not found, so
            // acceptance fails here too.
            EXPECT_NE(load(text, s).find("\"" + r.key + "\""), std::string::npos) << text;
        }
        if (r.whole) {
            ServerSettings s;
            // Half a step above the minimum stays within a range at least one wide, which leaves
            // the fraction as the reason for refusal.
            std::string text = "{\"" + r.key + "\": " + number(r.min + 0.5) + "}";
            EXPECT_NE(load(text, s).find("whole"), std::string::npos) << text;
        }
    }
}

TEST_F(SettingsRange, SettingsGivenInCodeOrByFlagAreCheckedToo) {
    // The defaults have to pass first; otherwise the cases below could throw for a setting they
    // never changed.
    EXPECT_NO_THROW(checkSettings(ServerSettings{}));
    // NaN compares false with both bounds, so a check has to treat it on its own terms. The -1
    // cast to std::size_t is the largest value that type holds.
    struct Case {
        void (*change)(ServerSettings&);
        const char* key;
    } cases[] = {
        {[](ServerSettings& s) { s.pingIntervalSeconds = 0; }, "ping_interval"},
        {[](ServerSettings& s) { s.pingTimeoutSeconds = -5; }, "ping_timeout"},
        {[](ServerSettings& s) { s.botDelaySeconds = std::nan(""); }, "bot_delay"},
        {[](ServerSettings& s) { s.maxFrameBytes = static_cast<std::size_t>(-1); },
         "max_frame_bytes"},
        {[](ServerSettings& s) { s.initialVisionEnergy = -3; }, "initial_vision_energy"},
        // A duel whose clock never ticks, or whose words have no time, would never end.
        {[](ServerSettings& s) { s.duelTickSeconds = 0; }, "duel_tick"},
        {[](ServerSettings& s) { s.wordTimeTicks = 0; }, "word_time"},
        {[](ServerSettings& s) { s.inviteTimeoutSeconds = -1; }, "invite_timeout"},
    };
    for (const Case& c : cases) {
        ServerSettings s;
        c.change(s);
        try {
            checkSettings(s);
            ADD_FAILURE() << c.key << " passed";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.key + "\""),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(SettingsRangeAtStart, AServerWithANonsenseSettingDoesNotStart) {
    ServerFixture server{std::filesystem::temp_directory_path() /
                         ("wsk-range-start-" + std::to_string(::getpid()))};
    server.settings().pingTimeoutSeconds = -5;
    // The exception reaches this thread because ServerFixture::start() launches the thread that
    // runs the server only as its last step.
    EXPECT_THROW(server.start(), std::runtime_error);
}

}  // namespace
}  // namespace wordsky::server::testing
