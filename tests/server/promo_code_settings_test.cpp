// The promotion-code table of the settings: a table that could grant something unintended or
// never match stops the start with a message naming the entry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "server/promo_codes.h"
#include "server/settings.h"
#include "test_support.h"

namespace wordsky::server::testing {
namespace {

using nlohmann::json;

// A loaded entry has its code in upper case and its times as seconds since 1970. The period
// includes its start and excludes its end, so the second before the start and the end itself are
// both invalid.
TEST(PromoCodeSettings, ATableLoadsWithCodesFoldedAndTimesRead) {
    auto file = std::filesystem::temp_directory_path() /
                ("wsk-promo-settings-" + std::to_string(::getpid()) + ".json");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is loaded.
    std::ofstream(file) << R"({"promo_codes": [
        {"code": "spring_25", "starts_at": "2025-03-01T00:00:00Z",
         "ends_at": "2025-06-01T00:00:00Z",
         "gifts": [{"type": "unlockEpisode", "value": 3}, {"type": "ruby", "value": 1000000}]},
        {"code": "ALWAYS", "gifts": [{"type": "tevi", "value": 1}]}
    ]})";
    ServerSettings settings;
    loadSettingsFile(file, settings);
    // Removed before the checks, so a failed assertion does not leave the file behind.
    std::filesystem::remove(file);
    // The lines below dereference the table and index its entries, so the test has to stop if
    // either is absent.
    ASSERT_TRUE(settings.promoCodes);
    ASSERT_EQ(settings.promoCodes->size(), 2u);
    const PromoCode& spring = (*settings.promoCodes)[0];
    EXPECT_EQ(spring.code, "SPRING_25");
    EXPECT_EQ(spring.startsAt, 1740787200);
    EXPECT_TRUE(spring.validAt(1740787200));
    EXPECT_FALSE(spring.validAt(1740787199));
    EXPECT_FALSE(spring.validAt(*spring.endsAt));
    ASSERT_EQ(spring.gifts.size(), 2u);
    EXPECT_EQ(spring.gifts[0].kind, GiftKind::UnlockEpisode);
    // One million is the highest value a gift may have, and it must be accepted.
    EXPECT_EQ(spring.gifts[1].value, 1000000);
    // An entry without times has no limits at all and is valid even at second 0.
    EXPECT_FALSE((*settings.promoCodes)[1].startsAt);
    EXPECT_TRUE((*settings.promoCodes)[1].validAt(0));
}

// Unknown keys are refused so that a misnamed end time such as "expires" cannot leave a code valid
// for ever. Codes are compared after folding, so "same" repeats "SAME", and entries count from 0,
// which makes the second one entry 1. Equal start and end times are refused because such a period
// would contain no moment.
TEST(PromoCodeSettings, BadTablesAreRefusedNamingTheEntry) {
    struct Case {
        const char* table;
        // A fragment of the expected message, so each case must fail for its own reason and not
        // for another one.
        const char* says;
    } cases[] = {
        {R"({"code": "A"})", "not an array"},
        {R"(["A"])", "entry 0: not an object"},
        {R"([{"gifts": [{"type": "tevi", "value": 1}]}])", "\"code\" must have"},
        {R"([{"code": "", "gifts": [{"type": "tevi", "value": 1}]}])", "\"code\" must have"},
        {R"([{"code": "TWO WORDS", "gifts": [{"type": "tevi", "value": 1}]}])",
         "\"code\" must have"},
        {R"([{"code": "QUOTE\"", "gifts": [{"type": "tevi", "value": 1}]}])", "\"code\" must have"},
        {R"([{"code": "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "gifts": [{"type": "tevi", "value": 1}]}])",
         "\"code\" must have"},
        {R"([{"code": "SAME", "gifts": [{"type": "tevi", "value": 1}]},
             {"code": "same", "gifts": [{"type": "tevi", "value": 1}]}])",
         "entry 1: the code SAME is given twice"},
        {R"([{"code": "A", "expires": "2030-01-01T00:00:00Z",
              "gifts": [{"type": "tevi", "value": 1}]}])",
         "unknown key \"expires\""},
        {R"([{"code": "A", "ends_at": "2030-01-01", "gifts": [{"type": "tevi", "value": 1}]}])",
         "\"ends_at\" is not a time"},
        {R"([{"code": "A", "starts_at": 1700000000, "gifts": [{"type": "tevi", "value": 1}]}])",
         "\"starts_at\" is not a time"},
        {R"([{"code": "A", "starts_at": "2030-01-01T00:00:00Z", "ends_at": "2030-01-01T00:00:00Z",
              "gifts": [{"type": "tevi", "value": 1}]}])",
         "not after"},
        {R"([{"code": "A"}])", "\"gifts\" must be a non-empty array"},
        {R"([{"code": "A", "gifts": []}])", "\"gifts\" must be a non-empty array"},
        {R"([{"code": "A", "gifts": [{"type": "character", "value": 1}]}])", "no known \"type\""},
        {R"([{"code": "A", "gifts": [{"type": "Tevi", "value": 1}]}])", "no known \"type\""},
        {R"([{"code": "A", "gifts": [{"value": 1}]}])", "no known \"type\""},
        {R"([{"code": "A", "gifts": [{"type": "tevi", "value": 1, "note": "x"}]}])",
         "unknown key \"note\""},
        {R"([{"code": "A", "gifts": [{"type": "tevi"}]}])", "whole-number \"value\""},
        {R"([{"code": "A", "gifts": [{"type": "tevi", "value": "5"}]}])", "whole-number \"value\""},
        {R"([{"code": "A", "gifts": [{"type": "tevi", "value": 2.5}]}])", "whole-number \"value\""},
        {R"([{"code": "A", "gifts": [{"type": "tevi", "value": 0}]}])", "from 1 to 1000000"},
        {R"([{"code": "A", "gifts": [{"type": "ruby", "value": 1000001}]}])", "from 1 to 1000000"},
        {R"([{"code": "A", "gifts": [{"type": "ruby", "value": -3}]}])", "from 1 to 1000000"},
        // Would wrap to -1 if read as a signed number first.
        {R"([{"code": "A", "gifts": [{"type": "ruby", "value": 18446744073709551615}]}])",
         "from 1 to 1000000"},
        // 2^32 + 1 would narrow to 1.
        {R"([{"code": "A", "gifts": [{"type": "ruby", "value": 4294967297}]}])",
         "from 1 to 1000000"},
    };
    for (const Case& c : cases) {
        // The exception is caught by hand because its text is checked, not just its type. A
        // mistyped table in this test would raise the JSON library's own parse error, which is not
        // a std::runtime_error and so is not taken for a refusal.
        try {
            parsePromoCodes(json::parse(c.table));
            // Reached only if the table was accepted. It records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << c.table << " was taken";
        } catch (const std::runtime_error& e) {
            std::string message = e.what();
            EXPECT_NE(message.find("\"promo_codes\""), std::string::npos) << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << c.table << " gave: " << message;
        }
    }
}

// Only the exact form with two-digit fields, a capital T and a final Z is read, and the date must
// exist: 29 February is taken for 2024 and refused for 2023. Even "+00:00", which means the same
// as Z, is refused.
TEST(PromoCodeSettings, TimeStampsAreWholeUtcTimes) {
    struct Case {
        const char* text;
        // An optional keeps a refused text apart from the valid result 0, which is the first case.
        std::optional<std::int64_t> seconds;
    } cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2024-02-29T23:59:59Z", 1709251199},
        {"2023-02-29T00:00:00Z", std::nullopt},
        {"2025-13-01T00:00:00Z", std::nullopt},
        {"2025-01-01T24:00:00Z", std::nullopt},
        {"2025-01-01T00:60:00Z", std::nullopt},
        {"2025-01-01T00:00:00", std::nullopt},
        {"2025-01-01t00:00:00Z", std::nullopt},
        {"2025-01-01T00:00:00+00:00", std::nullopt},
        {"2025-1-01T00:00:00Z", std::nullopt},
        {"2025-01-01T00:00:0AZ", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseUtcStamp(c.text), c.seconds) << c.text;
}

// Gift values count from 1 and content from 0. Value 6 therefore means category 5, the last one,
// and 7 means category 6, which does not exist; in the same way episode value 10 is the last that
// starts.
TEST(PromoCodeSettings, AnUnlockOfContentTheWordsLackStopsTheStart) {
    // The test words hold categories 0 to 5 and episodes 0 to 9 (values one more).
    struct Case {
        const char* type;
        int value;
        bool starts;
    } cases[] = {
        {"unlockCategory", 6, true},
        {"unlockCategory", 7, false},
        {"unlockEpisode", 10, true},
        {"unlockEpisode", 11, false},
    };
    for (const Case& c : cases) {
        // Built anew for each case and destroyed at the end of the pass, so the next server opens
        // the directory only after this one is gone.
        ServerFixture server{std::filesystem::temp_directory_path() /
                             ("wsk-promo-unlock-" + std::to_string(::getpid()))};
        // The outer braces make an array with one entry, and its "gifts" is likewise an array with
        // one object.
        json table = {{{"code", "UNLOCK"}, {"gifts", {{{"type", c.type}, {"value", c.value}}}}}};
        // Parsing accepts all four values, since it checks only the range from 1 to 1000000.
        // Whether the content exists is found out when the server starts, so the refusal is
        // expected there.
        server.settings().promoCodes = parsePromoCodes(table);
        if (c.starts) {
            EXPECT_NO_THROW(server.start()) << c.type << " " << c.value;
        } else {
            EXPECT_THROW(server.start(), std::runtime_error) << c.type << " " << c.value;
        }
    }
}

}  // namespace
}  // namespace wordsky::server::testing
