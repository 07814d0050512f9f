/*
 * Holds the lazy JSON reader to the plain nlohmann reading: same verdict, same value and same
 * number kinds for the listed texts. The reference applies the limits and then parses, and one
 * parameterized test compares both the lazy and the eager reader with it. Later tests cover the
 * reasons given on refusal, what a LazyJson answers before and after its tree is built, and
 * whether copies and parts survive their source. The last ones go a level up, to events taken from
 * decoded frames.
 */
#include "net/lazy_json.h"

#include <gtest/gtest.h>

#include <string>

#include "net/json_limits.h"
#include "net/packet.h"
#include "net/socket_io_event.h"

namespace wordsky::net {
namespace {

using nlohmann::json;

/// The reading every received text had before the fast parser: the limits, then nlohmann.
std::optional<json> referenceReading(std::string_view text) {
    // The order matters: the size test is cheap and comes first, so the two scans only run over
    // texts within the limit, and the parser only sees text that passed all three.
    if (text.size() > kMaxFrameBytes || !isValidUtf8(text) ||
        jsonNestingDepth(text) > kMaxJsonDepth) {
        return std::nullopt;
    }
    // Without exceptions, malformed text comes back as a discarded value, which is turned into an
    // empty optional below.
    auto value = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    // The text null gives a filled optional holding a JSON null, which is different from the empty
    // optional of a refusal.
    return value;
}

struct Text {
    std::string text;
};

// Some cases are not valid UTF-8, and dump() throws on those by default. The replace handler and
// ASCII output keep a failing case printable.
void PrintTo(const Text& t, std::ostream* os) {
    *os << json(t.text).dump(-1, ' ', true, json::error_handler_t::replace);
}

class SameReadingAsBefore : public ::testing::TestWithParam<Text> {};

TEST_P(SameReadingAsBefore, VerdictValueAndNumberKinds) {
    const std::string& text = GetParam().text;
    const auto expected = referenceReading(text);
    auto lazy = parseJsonBoundedLazily(text);
    ASSERT_EQ(lazy.has_value(), expected.has_value());
    // Both readers refused the text, so there is no value left to compare.
    if (!expected) return;
    // The first star opens the optional, the second asks the LazyJson for its tree.
    const json& got = **lazy;
    EXPECT_EQ(got, *expected);
    // Equal numbers of different kinds compare equal, so the kinds and texts are held too.
    EXPECT_EQ(got.type(), expected->type());
    // The dumped text also separates -0.0 from 0.0, which compare equal and have the same type.
    EXPECT_EQ(got.dump(), expected->dump());
    // Comparing arrays as a whole says nothing about the kinds inside, so the elements' types are
    // compared one by one.
    if (got.is_array() && expected->is_array()) {
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].type(), (*expected)[i].type());
    }
    EXPECT_EQ(parseJsonBounded(text), expected);
}

// The long integers sit at the borders of the number kinds: 18446744073709551615 is the largest
// unsigned 64-bit value and one more is read as a double, and likewise below -9223372036854775808.
// 9007199254740993 is 2^53 + 1, which a double cannot hold, so it exposes a detour through one.
// 1e400 is refused as out of range, while 1e-400 shrinks to zero.
INSTANTIATE_TEST_SUITE_P(
    Numbers, SameReadingAsBefore,
    ::testing::Values(Text{"[0]"}, Text{"[-0]"}, Text{"[-0.0]"}, Text{"[0,-0]"}, Text{"[7,-7]"},
                      Text{"[-0.5]"}, Text{"[1.5e3]"}, Text{"[1E2]"}, Text{"[1e-400]"},
                      Text{"[1e400]"}, Text{"[-1e400]"}, Text{"[9007199254740993]"},
                      Text{"[18446744073709551615]"}, Text{"[18446744073709551616]"},
                      Text{"[-9223372036854775808]"}, Text{"[-9223372036854775809]"},
                      Text{"[123456789012345678901234567890]"}, Text{"[2.2250738585072014e-308]"},
                      Text{"[01]"}, Text{"[1.]"}, Text{"[.5]"}, Text{"[+1]"}, Text{"[1e]"},
                      Text{"[-]"}, Text{"[NaN]"}, Text{"[Infinity]"}, Text{"[0x10]"}));

INSTANTIATE_TEST_SUITE_P(Strings, SameReadingAsBefore,
                         ::testing::Values(Text{R"(["plain"])"}, Text{R"(["\"\\\/\b\f\n\r\t"])"},
                                           Text{R"(["\u0000"])"}, Text{R"(["\u00e7\u011f"])"},
                                           Text{R"(["\ud83d\ude00"])"}, Text{R"(["\ud800"])"},
                                           Text{R"(["\udc00"])"}, Text{R"(["\ud800\u0041"])"},
                                           Text{R"(["\u12"])"}, Text{R"(["\x41"])"},
                                           Text{"[\"a\tb\"]"}, Text{"[\"a\nb\"]"},
                                           Text{"[\"\x7f\"]"}, Text{"[\"a\xc4\x9f\xc3\xa7\"]"},
                                           Text{"[\"\xf0\x9f\x98\x80\"]"}, Text{"[\"\xc3\x28\"]"},
                                           Text{"[\"\xed\xa0\x80\"]"}, Text{"[\"\xc0\xaf\"]"},
                                           Text{"[\"\xf4\x90\x80\x80\"]"}, Text{"[\"ab\xe2\x82\"]"},
                                           Text{"[\"unterminated]"}, Text{"['single']"}));

// For a repeated key the last value wins, so {"a":1,"a":2} reads as 2. A leading byte order mark
// is skipped, while form feed, vertical tab and the no-break space are not JSON whitespace.
INSTANTIATE_TEST_SUITE_P(
    Structure, SameReadingAsBefore,
    ::testing::Values(Text{""}, Text{" "}, Text{"{}"}, Text{"[]"}, Text{" \t\r\n[ 1 , 2 ]\n"},
                      Text{R"({"a":1,"a":2})"}, Text{R"({"b":{"x":[1,{"y":null}]},"a":true})"},
                      Text{R"({"a":1,})"}, Text{"[1,]"}, Text{"[1 2]"}, Text{R"({"a" 1})"},
                      Text{R"({a:1})"}, Text{"[true,false,null]"}, Text{"[tru]"}, Text{"[nul]"},
                      Text{"[]]"}, Text{"[] []"}, Text{"[]x"}, Text{"[/*c*/]"}, Text{"5"},
                      Text{R"("top")"}, Text{"null"}, Text{"\xef\xbb\xbf[]"}, Text{"[\f]"},
                      Text{"[\v]"}, Text{"\xc2\xa0[]"}));

// Builds arrays inside one another: nested(2, "1") gives [[1]].
std::string nested(int depth, const std::string& inner = "") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// 64 levels are the last ones allowed and 65 are refused. Brackets inside strings are no nesting,
// and the runs of 70 open brackets are never closed.
INSTANTIATE_TEST_SUITE_P(Limits, SameReadingAsBefore,
                         ::testing::Values(Text{nested(64)}, Text{nested(65)},
                                           Text{nested(64, "1")}, Text{nested(65, "x")},
                                           Text{"[" + nested(64) + "]"},
                                           Text{R"(["[[[[[[","{{{{"])"}, Text{std::string(70, '[')},
                                           Text{std::string(70, '{')}));

TEST(ParseJsonBoundedLazily, ReadsAFrameAboveTheSharedParsersSizeAsBefore) {
    json big = json::array();
    for (int i = 0; i < 20000; ++i)
        big.push_back({{"id", i}, {"w", "kelime-" + std::to_string(i)}});
    const std::string text = big.dump();
    // Guards the test itself: a smaller text would not go past the shared parser's size. The 20000
    // entries of roughly 32 bytes come to about 640 kB, still under the frame limit of 1 MiB.
    ASSERT_GT(text.size(), 64u * 1024);
    const auto lazy = parseJsonBoundedLazily(text);
    ASSERT_TRUE(lazy.has_value());
    EXPECT_EQ(**lazy, big);
    // Only the closing bracket is missing, so the fault shows at the very end, and nothing of what
    // was read before may be returned.
    EXPECT_FALSE(parseJsonBoundedLazily(text.substr(0, text.size() - 1)).has_value());
}

TEST(ParseJsonBoundedLazily, GivesTheReasonsOfBefore) {
    // The same string serves all four calls, so a new reason has to replace the old one, not be
    // added to it.
    std::string why;
    EXPECT_FALSE(parseJsonBoundedLazily("[\"\xc3\x28\"]", &why));
    EXPECT_EQ(why, "invalid UTF-8");
    EXPECT_FALSE(parseJsonBoundedLazily(nested(65), &why));
    EXPECT_EQ(why, "JSON nested deeper than 64 levels");
    EXPECT_FALSE(parseJsonBoundedLazily("[1,]", &why));
    EXPECT_EQ(why, "malformed JSON");
    // Spaces alone would be malformed JSON, so the reason given shows that the size is tested
    // before the content.
    EXPECT_FALSE(parseJsonBoundedLazily(std::string(kMaxFrameBytes + 1, ' '), &why));
    EXPECT_EQ(why, "text larger than 1 MiB");
}

TEST(LazyJson, AnswersKindSizeElementsAndTextBeforeAndAfterBuilding) {
    const char* text = R"(["go",{"time":"39"},[1,2],null,true,2.5,"x"])";
    // The same questions are asked twice, once of the freshly parsed value and once after its tree
    // was built, and the answers must not differ.
    for (const bool buildFirst : {false, true}) {
        auto value = *parseJsonBoundedLazily(text);
        if (buildFirst) {
            // Going through the arrow asks for the nlohmann tree, which is what builds it in the
            // second round.
            EXPECT_TRUE(value->is_array());
        }
        EXPECT_EQ(value.kind(), LazyJson::Kind::Array);
        EXPECT_EQ(value.arraySize(), 7u);
        EXPECT_EQ(value.arrayElement(0).stringView(), "go");
        EXPECT_EQ(value.arrayElement(1).kind(), LazyJson::Kind::Object);
        EXPECT_EQ(*value.arrayElement(1), (json{{"time", "39"}}));
        EXPECT_EQ(value.arrayElement(2).arraySize(), 2u);
        EXPECT_EQ(value.arrayElement(3).kind(), LazyJson::Kind::Null);
        EXPECT_EQ(value.arrayElement(4).kind(), LazyJson::Kind::Boolean);
        EXPECT_EQ(value.arrayElement(5).kind(), LazyJson::Kind::Number);
        EXPECT_EQ(value.arrayElement(6).kind(), LazyJson::Kind::String);
        // The array has seven elements, so index 7 is one past the end. It gives a value that
        // holds nothing and does not throw.
        EXPECT_FALSE(value.arrayElement(7).has_value());
        // Asking the wrong kind is allowed too: an object has no string view and an array size of
        // 0.
        EXPECT_FALSE(value.arrayElement(1).stringView().has_value());
        EXPECT_EQ(value.arrayElement(1).arraySize(), 0u);
        // Having handed out parts must not keep the whole from being built correctly afterwards.
        EXPECT_EQ(*value, json::parse(text));
    }
}

TEST(LazyJson, ReadsLikeAnOptionalTree) {
    const LazyJson none;
    EXPECT_FALSE(none.has_value());
    EXPECT_EQ(none.kind(), LazyJson::Kind::None);
    EXPECT_EQ(none.value_or(json(3)), json(3));
    EXPECT_THROW(none.value(), std::bad_optional_access);
    // The conversion to an optional tree lets code written for std::optional<json> take a LazyJson
    // unchanged.
    const std::optional<json>& asOptional = none;
    EXPECT_FALSE(asOptional.has_value());

    const LazyJson parsed = *parseJsonBoundedLazily(R"({"tp":"12","ruby":3})");
    const std::optional<json>& tree = parsed;
    ASSERT_TRUE(tree.has_value());
    EXPECT_EQ((*tree)["ruby"], 3);
    EXPECT_EQ(parsed->at("tp"), "12");
    // Equality goes by the value, no matter that one side came from text and the other from a
    // finished tree.
    EXPECT_EQ(parsed, LazyJson(json{{"tp", "12"}, {"ruby", 3}}));
    EXPECT_NE(parsed, LazyJson(json{{"tp", "12"}}));
}

TEST(LazyJson, CopiesAndPartsOutliveTheValueTheyCameFrom) {
    LazyJson data;
    LazyJson copy;
    {
        // The payload ends with this block, so both the part and the copy have to keep alive
        // whatever they read from.
        auto payload = *parseJsonBoundedLazily(R"(["nowScore",{"myScore":"93"}])");
        data = payload.arrayElement(1);
        copy = payload;
    }
    EXPECT_EQ(data->at("myScore"), "93");
    EXPECT_EQ(copy->at(0), "nowScore");
    // Writing through the copy must not reach data, even if the two shared something until then.
    auto changed = data;
    (*changed)["myScore"] = "0";
    EXPECT_EQ(data->at("myScore"), "93");
    // take() hands the tree over and leaves the value empty, as the next line checks.
    EXPECT_EQ(changed.take(), (json{{"myScore", "0"}}));
    EXPECT_FALSE(changed.has_value());
}

class DecodedEventRejects : public ::testing::TestWithParam<const char*> {};

// What parseEvent refuses as a tree it refuses in a received frame, whose payload is unbuilt.
TEST_P(DecodedEventRejects, TheFrame) {
    // The payload is well-formed JSON, so decode accepts the frame. The refusal comes one step
    // later, when an event is asked for.
    const auto packet = decode(std::string("42") + GetParam());
    ASSERT_TRUE(packet.has_value());
    EXPECT_FALSE(eventOf(*packet).has_value());
    // The same text as a finished tree must be refused too, so both ways to an event follow one
    // rule.
    EXPECT_FALSE(parseEvent(json::parse(GetParam())).has_value());
}

// An event is an array with a string name and at most one data object. A null in the data's place
// is refused, which is not the same as leaving the data out.
INSTANTIATE_TEST_SUITE_P(NotAnEvent, DecodedEventRejects,
                         ::testing::Values("[]", R"(["a",{},{}])", "[1]", "[null]", R"([["a"]])",
                                           R"(["a",[1,2]])", R"(["a","plain"])", R"(["a",5])",
                                           R"(["a",null])", R"({"name":"a"})"));

TEST(DecodedEvent, CarriesTheNameAndTheDataOfTheFrame) {
    const auto packet = decode(R"(42["söz",{"kelime":"ağaç","n":1,"n":-2}])");
    ASSERT_TRUE(packet.has_value());
    const auto event = eventOf(*packet);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->name, "söz");
    // The repeated n takes its last value, -2, here as well.
    EXPECT_EQ(event->data, (json{{"kelime", "ağaç"}, {"n", -2}}));
    // An event with nothing but a name is valid and has no data.
    EXPECT_FALSE(eventOf(*decode(R"(42["go"])"))->data.has_value());
}

}  // namespace
}  // namespace wordsky::net
