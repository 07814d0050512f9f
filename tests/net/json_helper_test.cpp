/*
 * Checks how JSON arrays become vectors of plain structs through JsonHelper, and how they are
 * written back. Two record types, one nested in the other, carry defaults such as -1 and
 * "unnamed", so a field that was missing can be told from one read as zero or empty. Parameterized
 * suites list the inputs that must raise JsonMappingError, and the last test holds the ends of the
 * number range.
 */
#include "net/json_helper.h"

#include <gtest/gtest.h>

namespace wordsky::net {
namespace {

struct Reward {
    std::string kind = "tp";
    int amount = 0;
    // With this macro a key missing from the JSON takes its value from a default-constructed
    // object, so the member initializers above serve as the defaults.
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(Reward, kind, amount)
    friend bool operator==(const Reward&, const Reward&) = default;
};

struct Achivements {
    int id = -1;
    std::string name = "unnamed";
    bool completed = false;
    double progress = 0.25;
    std::vector<Reward> rewards;
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(Achivements, id, name, completed, progress, rewards)
    friend bool operator==(const Achivements&, const Achivements&) = default;
};

TEST(JsonHelper, MapsFieldsByNameAndKeepsDefaultsOfMissingOnes) {
    const auto records = JsonHelper::getJsonArray<Achivements>(
        R"([{"name":"first","id":3,"unknown":"ignored","rewards":[{"amount":5}]},{"completed":true}])");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].id, 3);
    EXPECT_EQ(records[0].name, "first");
    EXPECT_FALSE(records[0].completed);
    EXPECT_DOUBLE_EQ(records[0].progress, 0.25);
    // Defaults reach nested records too: the reward carried only its amount, so its kind falls
    // back to "tp".
    EXPECT_EQ(records[0].rewards, (std::vector<Reward>{{"tp", 5}}));
    EXPECT_EQ(records[1].id, -1);
    EXPECT_EQ(records[1].name, "unnamed");
    EXPECT_TRUE(records[1].completed);
}

TEST(JsonHelper, ReadsAnEmptyArray) {
    EXPECT_TRUE(JsonHelper::getJsonArray<Achivements>("[]").empty());
}

TEST(JsonHelper, ArrayToJsonWrapsRecordsUnderArrayAndReadsBack) {
    // The second record is all defaults, and the first has a name outside ASCII and a nested
    // reward, so the way back covers these as well.
    const std::vector<Achivements> records{{7, "ağaç", true, 1.0, {{"ruby", 2}}}, {}};
    const auto text = JsonHelper::arrayToJson(records);
    const auto wrapper = nlohmann::json::parse(text);
    ASSERT_TRUE(wrapper.contains("array"));
    EXPECT_EQ(wrapper.size(), 1u);
    EXPECT_EQ(wrapper["array"][0]["name"], "ağaç");
    // The array has to be taken out of its wrapper first, since an object such as {"array":[]} is
    // refused as a record array in the list below.
    EXPECT_EQ(JsonHelper::mapJsonArray<Achivements>(wrapper["array"]), records);
}

class JsonHelperRejects : public ::testing::TestWithParam<const char*> {};

TEST_P(JsonHelperRejects, WithAMappingError) {
    EXPECT_THROW(JsonHelper::getJsonArray<Achivements>(GetParam()), JsonMappingError) << GetParam();
}

// The list runs from broken text over JSON that is no array and elements that are no objects to
// fields of the wrong type. A 1 is not taken for a boolean.
INSTANTIATE_TEST_SUITE_P(NotRecordArrays, JsonHelperRejects,
                         ::testing::Values("", "[", R"({"array":[]})", "5", R"("x")", "[1,2]",
                                           R"([{"id":"three"}])", R"([{"completed":1}])",
                                           R"([{"rewards":{}}])"));

// A number no record field holds: an integer field would get it wrapped round, or for a
// fraction undefined.
INSTANTIATE_TEST_SUITE_P(NumbersBeyondTheRecords, JsonHelperRejects,
                         ::testing::Values(R"([{"id":1e20}])", R"([{"id":2147483648}])",
                                           R"([{"id":-2147483649}])", R"([{"id":4294967296}])",
                                           R"([{"progress":-3e9}])",
                                           R"([{"rewards":[{"amount":18446744073709551615}]}])"));

TEST(JsonHelper, ReadsNumbersAtTheEndsOfTheRange) {
    const auto records = JsonHelper::getJsonArray<Achivements>(
        R"([{"id":2147483647,"progress":-2147483648.0},{"id":-2147483648,"progress":0.5}])");
    ASSERT_EQ(records.size(), 2u);
    // This is the last value accepted: 2147483648, one more, is in the refused list above. The
    // double field keeps to a range as well, taking -2147483648.0 but not -3e9.
    EXPECT_EQ(records[0].id, 2147483647);
    EXPECT_DOUBLE_EQ(records[0].progress, -2147483648.0);
    EXPECT_EQ(records[1].id, -2147483648);
}

}  // namespace
}  // namespace wordsky::net
