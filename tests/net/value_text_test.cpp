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

INSTANTIATE_TEST_SUITE_P(
    ReceivedFields, VeriTemizle,
    ::testing::Values(
        ValueTextCase{R"({"v":"abc"})", "abc"}, ValueTextCase{R"({"v":"abc\"def"})", "abcdef"},
        ValueTextCase{R"({"v":"a\\b"})", "ab"}, ValueTextCase{R"({"v":"line\nnext"})", "linennext"},
        ValueTextCase{R"({"v":12})", "12"}, ValueTextCase{R"({"v":-3})", "-3"},
        ValueTextCase{R"({"v":2.5})", "2.5"}, ValueTextCase{R"({"v":true})", "true"},
        ValueTextCase{R"({"v":null})", "null"}, ValueTextCase{R"({"v":"ağaç"})", "ağaç"},
        ValueTextCase{R"({"v":[1,"x"]})", "[1,x]"}, ValueTextCase{R"({"v":""})", ""}));

TEST(FieldText, IsAbsentForAMissingFieldOrANonObject) {
    EXPECT_FALSE(fieldText(json{{"a", 1}}, "b").has_value());
    EXPECT_FALSE(fieldText(json::array({1}), "a").has_value());
    EXPECT_FALSE(fieldText(std::optional<json>{}, "a").has_value());
    EXPECT_EQ(fieldText(std::optional<json>{json{{"a", "x"}}}, "a"), "x");
}

TEST(Int32Of, ReadsWholeDecimalNumbersOfThe32BitRangeOnly) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {{"7", 7},
                 {"-3", -3},
                 {"0", 0},
                 {"2147483647", 2147483647},
                 {"2147483648", std::nullopt},
                 {"", std::nullopt},
                 {"7.5", std::nullopt},
                 {" 7", std::nullopt},
                 {"12abc", std::nullopt},
                 {"+4", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(int32Of(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace wordsky::net
