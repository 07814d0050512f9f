/*
 * Checks how fields of received JSON are read as text, 32-bit integers and flags. fieldText gives
 * the value's JSON text without quotes and backslashes, rawInt32 takes only JSON integers, and the
 * cleaned readers also accept numbers and flags sent as strings. Each answers with an empty
 * optional when there is nothing to read.
 */
#include "net/value_text.h"

#include <gtest/gtest.h>

namespace wordsky::net {
namespace {

using nlohmann::json;

struct ValueTextCase {
    const char* receivedJson;
    const char* text;
};

class VeriTemizle : public ::testing::TestWithParam<ValueTextCase> {};

TEST_P(VeriTemizle, ReadsTheFieldAsItsValueText) {
    const auto data = json::parse(GetParam().receivedJson);
    EXPECT_EQ(fieldText(data, "v"), std::string(GetParam().text));
}

// Characters are removed from the serialized text, not from the parsed string. A line break is
// serialized as a backslash and an n, so losing the backslash leaves "linennext". null gives the
// text "null" and is not treated as absent.
INSTANTIATE_TEST_SUITE_P(
    ReceivedFields, VeriTemizle,
    ::testing::Values(
        ValueTextCase{R"({"v":"abc"})", "abc"}, ValueTextCase{R"({"v":"abc\"def"})", "abcdef"},
        ValueTextCase{R"({"v":"a\\b"})", "ab"}, ValueTextCase{R"({"v":"line\nnext"})", "linennext"},
        ValueTextCase{R"({"v":12})", "12"}, ValueTextCase{R"({"v":-3})", "-3"},
        ValueTextCase{R"({"v":2.5})", "2.5"}, ValueTextCase{R"({"v":true})", "true"},
        ValueTextCase{R"({"v":null})", "null"}, ValueTextCase{R"({"v":"ağaç"})", "ağaç"},
        ValueTextCase{R"({"v":[1,"x"]})", "[1,x]"}, ValueTextCase{R"({"v":""})", ""}));

// The last two checks show that an empty optional counts as a missing field, while a filled one is
// read like plain JSON.
TEST(FieldText, IsAbsentForAMissingFieldOrANonObject) {
    EXPECT_FALSE(fieldText(json{{"a", 1}}, "b").has_value());
    EXPECT_FALSE(fieldText(json::array({1}), "a").has_value());
    EXPECT_FALSE(fieldText(std::optional<json>{}, "a").has_value());
    EXPECT_EQ(fieldText(std::optional<json>{json{{"a", "x"}}}, "a"), "x");
}

// The columns show where the readers part: "12" in quotes has no raw value but cleans to 12.
// Cleaning drops outer spaces, leading zeros and a single sign, so " 007 " gives 7 while "+-3"
// gives nothing. 2147483648 no longer fits and is absent in both. Flags ignore case and outer
// spaces but accept just the words true and false, so 12 is no flag.
TEST(ValueNumbers, IntegersAndFlagsReadAsTheirSenderMustWriteThem) {
    struct Case {
        const char* receivedJson;
        std::optional<std::int32_t> raw;
        std::optional<std::int32_t> cleaned;
        std::optional<bool> flag;
    } cases[] = {
        {R"({"v":12})", 12, 12, std::nullopt},
        {R"({"v":-7})", -7, -7, std::nullopt},
        {R"({"v":"12"})", std::nullopt, 12, std::nullopt},
        {R"({"v":" 007 "})", std::nullopt, 7, std::nullopt},
        {R"({"v":"+3"})", std::nullopt, 3, std::nullopt},
        {R"({"v":"+-3"})", std::nullopt, std::nullopt, std::nullopt},
        {R"({"v":12.5})", std::nullopt, std::nullopt, std::nullopt},
        {R"({"v":2147483647})", 2147483647, 2147483647, std::nullopt},
        {R"({"v":2147483648})", std::nullopt, std::nullopt, std::nullopt},
        {R"({"v":"12a"})", std::nullopt, std::nullopt, std::nullopt},
        {R"({"v":""})", std::nullopt, std::nullopt, std::nullopt},
        {R"({"v":true})", std::nullopt, std::nullopt, true},
        {R"({"v":" TRUE "})", std::nullopt, std::nullopt, true},
        {R"({"v":"False"})", std::nullopt, std::nullopt, false},
        {R"({"v":"yes"})", std::nullopt, std::nullopt, std::nullopt},
        {R"({"w":1})", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<json> data = json::parse(c.receivedJson);
        EXPECT_EQ(rawInt32(data, "v"), c.raw) << c.receivedJson;
        EXPECT_EQ(cleanedInt32(data, "v"), c.cleaned) << c.receivedJson;
        EXPECT_EQ(cleanedBool(data, "v"), c.flag) << c.receivedJson;
    }
    EXPECT_FALSE(rawInt32(std::nullopt, "v"));
}

}  // namespace
}  // namespace wordsky::net
