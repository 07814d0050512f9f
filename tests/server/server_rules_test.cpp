// The pure rules behind the events: unlocks, rates, nicknames, versions, settings files.
#include <gtest/gtest.h>

#include <fstream>

#include "server/event_fields.h"
#include "server/features/client_version.h"
#include "server/features/episode_unlocks.h"
#include "server/features/nickname.h"
#include "server/features/success_rate.h"
#include "server/http/http_routes.h"
#include "server/settings.h"
#include "test_support.h"

namespace wordsky::server::testing {
namespace {

// Each test feeds hand-made input to the server's rule functions and compares the answer, without
// starting a server. The unlock tests build results with this helper, where only the ids differ,
// pass them to unlocksFor and then hand results and unlocks to episodePlayable, so the two steps
// can be given different wins. The remaining tests go through small tables or single calls for
// rates, versions, nicknames, integer fields and query values. Only the settings test touches the
// disk, writing one temporary file again for each row.
std::vector<EpisodeResult> won(std::initializer_list<int> ids) {
    std::vector<EpisodeResult> out;
    for (int id : ids) out.push_back({id, 3, 1, ""});
    return out;
}

TEST(EpisodeUnlocks, InALockedLevelOnlyTheFirstGiftedEpisodeOpens) {
    WordCatalog words = testCatalog();  // A1 LEVEL holds episodes 6 and 7
    // The arguments after the catalog are the results, the gifted categories and the gifted
    // episodes. Both 6 and 7 are gifted here while their level stays locked, so any difference
    // between them comes from their order.
    Unlocks unlocks = unlocksFor(words, {}, {}, {6, 7});
    EXPECT_TRUE(episodePlayable(words, {}, unlocks, 6));
    EXPECT_FALSE(episodePlayable(words, {}, unlocks, 7));
    // The unlocks are the same value as before; only the results passed here change. Winning 6 is
    // therefore enough to open 7, with no need to compute the unlocks again.
    EXPECT_TRUE(episodePlayable(words, won({6}), unlocks, 7));
}

TEST(EpisodeUnlocks, FreeCategoriesOpenOneEpisodeAtATime) {
    WordCatalog words = testCatalog();  // ANIMALS: episodes 1, 2, 3
    Unlocks none = unlocksFor(words, {}, {}, {});
    // The rows with a win of 2 alone matter most: 1 stays open as the first episode, but 3 stays
    // shut because 1 was never won. A check of just the preceding episode would wrongly open 3.
    // Episode 99 is in no category and must give false, not an error.
    struct Case {
        std::vector<EpisodeResult> won;
        int episode;
        bool playable;
    } cases[] = {{{}, 1, true},        {{}, 2, false},         {won({1}), 2, true},
                 {won({1}), 3, false}, {won({1, 2}), 1, true}, {won({2}), 1, true},
                 {won({2}), 3, false}, {{}, 99, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(episodePlayable(words, c.won, none, c.episode), c.playable) << c.episode;
    }
}

TEST(EpisodeUnlocks, LadderAndBonus) {
    WordCatalog words = testCatalog();
    EXPECT_TRUE(unlocksFor(words, won({1, 2}), {}, {}).categories.empty());
    // The whole vector is compared, so order and duplicates count too. Wins of 1 and 2 open
    // nothing, and a third win, 4, opens category 3.
    EXPECT_EQ(unlocksFor(words, won({1, 2, 4}), {}, {}).categories, std::vector<int>({3}));
    // Episode 4 is not among these wins, yet category 3 is open all the same, so its unlock does
    // not hang on that one episode.
    EXPECT_EQ(unlocksFor(words, won({1, 2, 6, 7}), {}, {}).categories, std::vector<int>({3, 4}));
    EXPECT_EQ(unlocksFor(words, won({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), {}, {}).categories,
              std::vector<int>({3, 4, 5}));
    // With no wins at all the result is exactly the gifted category: a gift of 5 does not bring 3
    // and 4 with it.
    EXPECT_EQ(unlocksFor(words, {}, {5}, {}).categories, std::vector<int>({5}));  // a gift
}

TEST(SuccessRate, OneDecimalHalvesToEven) {
    // 23 and 57 make 287.5 tenths in the client's single precision (just under in double), and the
    // server shows the client's figure.
    struct Case {
        // The second number counts wrong answers, not the total: 1 and 2 give 1/3, shown as 33.3.
        // With 1 and 15 the rate is 6.25, or 62.5 tenths, which goes to the even 62 and shows 6.2.
        // For 23 and 57 the even neighbour of 287.5 is 288, so 28.8, where a value just under the
        // half would give 28.7. No answers at all must give 0 without a division by zero, and
        // whole rates carry no decimal.
        int correct, wrong;
        const char* text;
    } cases[] = {{0, 0, "0"},    {0, 3, "0"},    {4, 0, "100"},   {1, 2, "33.3"},
                 {2, 1, "66.7"}, {1, 7, "12.5"}, {5, 3, "62.5"},  {1, 1, "50"},
                 {12, 28, "30"}, {1, 15, "6.2"}, {23, 57, "28.8"}};
    for (const Case& c : cases)
        EXPECT_EQ(successRateText(c.correct, c.wrong), c.text) << c.correct << "/" << c.wrong;
}

TEST(ClientVersion, ComparesPartByPart) {
    // Parts compare as numbers, 10 against 9; compared as text, "1.10.0" would sort before
    // "1.9.9".
    EXPECT_TRUE(versionAtLeast("1.10.0", "1.9.9"));
    // A part left out counts as zero, so 1.2 and 1.2.0 are equal, and equal is enough.
    EXPECT_TRUE(versionAtLeast("1.2", "1.2.0"));
    EXPECT_FALSE(versionAtLeast("1.2.0", "1.2.1"));
    // The leading 1.2 would beat 1.0, but one unreadable part makes the whole version fail the
    // test instead of being cut short.
    EXPECT_FALSE(versionAtLeast("1.2.x", "1.0"));
    EXPECT_FALSE(versionAtLeast("", "1.0"));
    // An empty part between two dots is refused, not read as zero.
    EXPECT_FALSE(parseVersion("1..2"));
    EXPECT_FALSE(parseVersion("1.2.3.4.5"));
}

TEST(Nickname, InvalidUtf8IsRefused) {
    // The bytes ff and fe cannot occur in UTF-8, so there is no key at all; the bad bytes are
    // neither dropped nor replaced.
    EXPECT_FALSE(nicknameKey("abc\xff\xfe"));
    EXPECT_FALSE(nicknameKey("abcd\xc0\xaf"));  // an overlong slash
    EXPECT_EQ(nicknameKey("Sky_Pilot"), "sky_pilot");
    // Folding reaches beyond ASCII: the leading d0 9f becomes d0 bf and the remaining bytes stay
    // as they are.
    EXPECT_EQ(nicknameKey("\xd0\x9f\xd0\xb8\xd0\xbb\xd0\xbe\xd1\x82"),
              "\xd0\xbf\xd0\xb8\xd0\xbb\xd0\xbe\xd1\x82");
}

TEST(IntegerFields, ParsedWideAndRangeCheckedBeforeNarrowing) {
    using nlohmann::json;
    struct Case {
        const char* label;
        json value;
        std::optional<std::int64_t> read;  ///< nullopt: refused
    } cases[] = {
        {"decimal text", "42", 42},
        {"negative text", "-2", -2},
        {"JSON integer", 3, 3},
        {"negative JSON integer", -2, -2},
        {"leading zeros", "007", 7},
        {"largest 64-bit value as text", "9223372036854775807", INT64_MAX},
        {"smallest 64-bit value as text", "-9223372036854775808", INT64_MIN},
        {"largest 64-bit value as a number", INT64_MAX, INT64_MAX},
        // Stored unsigned by the JSON reader; a plain conversion wraps it to -2.
        {"2^64 - 2 as a number", 18446744073709551614ull, std::nullopt},
        {"2^63 as a number", 9223372036854775808ull, std::nullopt},
        {"2^64 - 2 as text", "18446744073709551614", std::nullopt},
        {"2^63 as text", "9223372036854775808", std::nullopt},
        {"far too many digits", std::string(400, '9'), std::nullopt},
        {"fraction", 3.5, std::nullopt},
        {"whole number written as a fraction", 3.0, std::nullopt},
        {"fraction as text", "3.0", std::nullopt},
        {"exponent as text", "1e2", std::nullopt},
        {"plus sign", "+5", std::nullopt},
        {"white space", " 5", std::nullopt},
        {"trailing text", "5x", std::nullopt},
        {"hexadecimal", "0x10", std::nullopt},
        {"lone minus", "-", std::nullopt},
        {"empty text", "", std::nullopt},
        {"Arabic-Indic digit", "\xd9\xa3", std::nullopt},
        {"flag", true, std::nullopt},
        {"null", nullptr, std::nullopt},
        {"object", json::object(), std::nullopt},
    };
    for (const Case& c : cases) {
        json data = {{"n", c.value}};
        if (c.read) {
            // The bounds span all of int64, so a refusal in this table can come only from reading
            // the value, never from the range.
            EXPECT_EQ(requireInt(data, "n", INT64_MIN, INT64_MAX), *c.read) << c.label;
        } else {
            EXPECT_THROW(requireInt(data, "n", INT64_MIN, INT64_MAX), FieldError) << c.label;
        }
    }
    // The range is checked on the wide value, before it is narrowed to the field's type.
    struct Bound {
        // The large rows are chosen for what 32 bits would make of them: 4294967294 wraps to -2
        // and -4294967294 wraps to 2, both inside -2 to 5. A range check after narrowing would let
        // them through.
        json value;
        bool inRange;
    } bounds[] = {{"-2", true},           {5, true},
                  {"-3", false},          {6, false},
                  {4294967294ull, false}, {"4294967294", false},
                  {-4294967294ll, false}};
    for (const Bound& b : bounds) {
        json data = {{"star", b.value}};
        if (b.inRange) {
            EXPECT_NO_THROW(requireInt(data, "star", -2, 5)) << b.value;
        } else {
            EXPECT_THROW(requireInt(data, "star", -2, 5), FieldError) << b.value;
        }
    }
    EXPECT_THROW(requireInt(json::object(), "star", -2, 5), FieldError);  // missing
}

TEST(Nickname, InvisibleAndDirectionCharactersAreRefused) {
    struct Case {
        const char* label;
        std::string nickname;
    } cases[] = {
        {"zero-width space", "Sky\u200bPilot"},
        {"zero-width joiner", "Sky\u200dPilot"},
        {"zero-width non-joiner", "Sky\u200cPilot"},
        {"byte order mark", "\ufeffSkyPilot"},
        {"soft hyphen", "Sky\u00adPilot"},
        {"right-to-left override", "\u202etoliPykS"},
        {"left-to-right mark", "SkyPilot\u200e"},
        {"right-to-left isolate", "Sky\u2067Pilot"},
        {"word joiner", "Sky\u2060Pilot"},
        {"line separator", "Sky\u2028Pilot"},
        {"paragraph separator", "Sky\u2029Pilot"},
        {"control character", "Sky\u0007Pilot"},
        {"next line (C1 control)", "Sky\u0085Pilot"},
        {"ideographic space at the end", "SkyPilot\u3000"},
    };
    // Without the special character each name is still long enough, so the length rule cannot be
    // what refuses it.
    for (const Case& c : cases) EXPECT_FALSE(nicknameKey(c.nickname)) << c.label;
    // Letters and marks of every script stay allowed, white space inside too.
    for (const char* fine : {"Sky Pilot", "\u0645\u0631\u062d\u0628\u0627", "Caf\u00e9s",
                             "cafe\u0301s", "\u65e5\u672c\u8a9e\u3067\u3059"}) {
        // All of these have at least five code points, which keeps the length rule out of this
        // check as well.
        EXPECT_TRUE(nicknameKey(fine)) << fine;
    }
}

TEST(Nickname, UniqueAfterNormalisationCountedInCodePointsAsTyped) {
    // Each pair must clash: one key.
    std::pair<const char*, const char*> same[] = {
        {"Caf\u00e9Owner", "Cafe\u0301Owner"},                // precomposed and combining accent
        {"TakenName", "\uff34\uff41\uff4b\uff45\uff4eName"},  // full-width letters
        {"Stra\u00dfenkind", "STRASSENKIND"},                 // sharp s folds to ss
        {"\u03a3\u03bf\u03c6\u03af\u03b1\u03c2",
         "\u03c3\u03bf\u03c6\u03af\u03b1\u03c3"},  // final sigma
        {"\u0130stanbul", "i\u0307stanbul"},       // dotted capital I
        {"\u2160\u2161PilotX", "IIIPilotX"},       // Roman numeral signs
    };
    for (const auto& [a, b] : same) {
        auto keyA = nicknameKey(a);
        auto keyB = nicknameKey(b);
        // Both keys must exist before they are dereferenced. Comparing the optionals directly
        // would also let two refused names pass as equal.
        ASSERT_TRUE(keyA && keyB) << a << " / " << b;
        EXPECT_EQ(*keyA, *keyB) << a << " / " << b;
    }
    EXPECT_NE(nicknameKey("SkyPilot"), nicknameKey("SkyPilots"));
    // The length rule counts the code points as typed, not those of the normalised form.
    EXPECT_FALSE(nicknameKey("\ufb00\ufb00"));  // two ligatures: 2, though "ffff" has 4
    EXPECT_TRUE(nicknameKey("abcd\u0301"));     // 5 code points, 4 once composed
    // With the accepted five code points above, this refusal at four pins the lower limit.
    EXPECT_FALSE(nicknameKey("abc\u0301"));     // 4 code points
}

TEST(Query, ValuesAreDecodedAndNulIsRefused) {
    EXPECT_EQ(queryValue("a=1&api_key=k%20y&b=2", "api_key"), "k y");
    // A missing name gives no value, which callers can tell apart from one that is present but
    // empty.
    EXPECT_EQ(queryValue("a=1", "api_key"), std::nullopt);
    EXPECT_EQ(percentDecode("a%00b"), std::nullopt);
    // An escape needs two hex digits; one cut off at the end of the text refuses the whole value.
    EXPECT_EQ(percentDecode("a%2"), std::nullopt);
}

TEST(SettingsFile, TyposAndWrongTypesStopTheStart) {
    // The process id in the name keeps test processes running side by side from overwriting each
    // other's file.
    auto file = std::filesystem::temp_directory_path() /
                ("wsk-settings-" + std::to_string(::getpid()) + ".json");
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {{R"({"port": 6000, "min_client_version": "2.0"})", true},
                 {R"({"prot": 6000})", false},
                 {R"({"port": "6000"})", false},
                 {R"({"port": 70000})", false},
                 {R"([1])", false}};
    for (const Case& c : cases) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the loader opens the file. Opening it also empties what the previous row wrote.
        std::ofstream(file) << c.text;
        // Fresh settings for each row, so values read by an earlier one cannot satisfy the checks.
        ServerSettings s;
        if (c.ok) {
            EXPECT_NO_THROW(loadSettingsFile(file, s)) << c.text;
            // These two expectations belong to the single good row; another good row with
            // different values would need its own.
            EXPECT_EQ(s.port, 6000);
            EXPECT_EQ(s.minClientVersion, "2.0");
        } else {
            // A misspelt key, a number in quotes, a port above 65535 and a root that is no object
            // must all throw, not fall back to defaults.
            EXPECT_THROW(loadSettingsFile(file, s), std::runtime_error) << c.text;
        }
    }
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace wordsky::server::testing
