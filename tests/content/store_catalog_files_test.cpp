// The character list and the egg prices: the rules each entry must keep, and the shipped files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "content/character_list.h"
#include "content/egg_offers.h"

namespace wordsky {
namespace {

// Takes the resource path without its extension. A file that cannot be opened gives an empty text,
// which the character list parser reports as an issue.
std::string shipped(const std::string& resourcePath) {
    std::ifstream in(std::string(WORDSKY_RESOURCES_DIR) + "/" + resourcePath + ".json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A bad entry is left out with one message and does not stop the entries after it. Messages count
// entries from 1. Entries 10 and 11 are refused because the first entry has already taken the name
// "Owl" and the id 1. A price must be written as a whole number, so even 2.0 is refused.
TEST(CharacterList, KeepsGoodEntriesInOrderAndNamesWhyOthersAreLeftOut) {
    const CharacterList list = CharacterList::parse(R"({"characters": [
        {"id": 1, "name": "Owl", "tp": 0, "ruby": 0},
        {"id": 2, "name": "Fox", "tp": -1, "ruby": 30},
        {"id": 3, "name": "Cat", "tp": 2.5, "ruby": 30},
        {"id": 4, "name": "Dog", "tp": 2.0, "ruby": 30},
        {"id": 5, "name": "Pig", "tp": "500", "ruby": 30},
        {"id": 6, "name": "Cow", "tp": 1000001, "ruby": 30},
        {"id": 7, "name": "Frog", "tp": 18446744073709551615, "ruby": 30},
        {"id": 8, "name": "../Owl", "tp": 1, "ruby": 1},
        {"id": 9, "name": "", "tp": 1, "ruby": 1},
        {"id": 10, "name": "Owl", "tp": 1, "ruby": 1},
        {"id": 1, "name": "Bear", "tp": 1, "ruby": 1},
        {"id": 12, "name": "Wolf", "tp": 1},
        {"id": 13, "name": "Lion", "tp": 1, "ruby": 1, "colour": "gold"},
        "Tiger",
        {"id": 15, "name": "Unicorn", "tp": 5000, "ruby": 250}]})");
    // Must hold before the two entries are indexed below.
    ASSERT_EQ(list.characters().size(), 2u);
    EXPECT_EQ(list.characters()[0].name, "Owl");
    EXPECT_EQ(list.characters()[1].name, "Unicorn");
    EXPECT_EQ(list.characters()[1].tp, 5000);
    EXPECT_EQ(list.characters()[1].ruby, 250);
    // find returns a pointer to the list's own entry, hence the comparison of addresses. Names are
    // matched with regard to case, and an unknown name gives null.
    EXPECT_EQ(list.find("Unicorn"), &list.characters()[1]);
    EXPECT_EQ(list.find("unicorn"), nullptr);
    // The messages are compared as a whole, so their order and wording are part of the check. The
    // price of entry 7 is beyond the signed 64-bit range and is reported as the largest value of
    // that range.
    const std::vector<std::string> why = {
        "character 2: \"tp\" is -1; it must be 0 to 1000000",
        "character 3: \"tp\" is not a whole number from 0 to 1000000",
        "character 4: \"tp\" is not a whole number from 0 to 1000000",
        "character 5: \"tp\" is not a whole number from 0 to 1000000",
        "character 6: \"tp\" is 1000001; it must be 0 to 1000000",
        "character 7: \"tp\" is 9223372036854775807; it must be 0 to 1000000",
        "character 8: \"name\" must be 1 to 32 ASCII letters and digits",
        "character 9: \"name\" must be 1 to 32 ASCII letters and digits",
        "character 10: the name \"Owl\" is given twice",
        "character 11: the id 1 is given twice",
        "character 12: has no \"ruby\"",
        "character 13: has the unknown key \"colour\"",
        "character 14: is not an object",
    };
    EXPECT_EQ(list.issues(), why);
}

// When the text as a whole is unusable, there are no entries to number, so exactly one issue
// stands for it. This covers empty text, a wrong root, a wrong type, a missing key and a cut-off
// text.
TEST(CharacterList, TextThatIsNoListGivesNoCharacterAndOneIssue) {
    for (const char* text :
         {"", "[]", "{\"characters\": 3}", "{\"people\": []}", "{\"characters\": ["}) {
        const CharacterList list = CharacterList::parse(text);
        EXPECT_TRUE(list.empty()) << text;
        EXPECT_EQ(list.issues().size(), 1u) << text;
    }
}

// The second entry of kind 1 is refused and the first price, 350, stays. A refused entry does not
// use up its kind: kind 4 fails with 210.5 and is then accepted with 210.
TEST(EggOffers, KindsOneToFourWithAtLeastOnePrice) {
    const EggOffers eggs = EggOffers::parse(R"({"eggs": [
        {"kind": 1, "tp": 350, "ruby": 25},
        {"kind": 0, "tp": 1, "ruby": 1},
        {"kind": 5, "tp": 1, "ruby": 1},
        {"kind": 1, "tp": 1, "ruby": 1},
        {"kind": 2, "tp": 0, "ruby": 0},
        {"kind": 3, "tp": 0, "ruby": -130},
        {"kind": 4, "tp": 0, "ruby": 210.5},
        {"kind": 4, "tp": 0, "ruby": 210}]})");
    ASSERT_EQ(eggs.offers().size(), 2u);
    EXPECT_EQ(eggs.find(1)->tp, 350);
    EXPECT_EQ(eggs.find(4)->ruby, 210);
    EXPECT_EQ(eggs.find(2), nullptr);
    EXPECT_EQ(eggs.find(-1), nullptr);
    // Eight entries less the two kept leave six, with one issue for each.
    EXPECT_EQ(eggs.issues().size(), 6u);
    // Issues follow entry order. The first entry was kept, so index 3 is the issue of entry 5,
    // whose two prices are both zero.
    EXPECT_EQ(eggs.issues()[3], "egg 5: has no price");
}

// Runs the shipped files through the same parsers, so an entry that breaks a rule fails here and
// does not just go missing from the list.
TEST(StoreCatalogFiles, TheShippedFilesKeepEveryRule) {
    const CharacterList characters = CharacterList::parse(shipped(CharacterList::kResourcePath));
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(characters.issues().empty()) << characters.issues().front();
    EXPECT_EQ(characters.characters().size(), 20u);
    ASSERT_NE(characters.find("Owl"), nullptr) << "the server's default character";
    const EggOffers eggs = EggOffers::parse(shipped(EggOffers::kResourcePath));
    EXPECT_TRUE(eggs.issues().empty());
    for (int kind = EggOffers::kFirstKind; kind <= EggOffers::kLastKind; ++kind)
        EXPECT_NE(eggs.find(kind), nullptr) << kind;
    EXPECT_EQ(eggs.find(1)->tp, 350) << "only the brown egg is sold for TP";
    // An offer without a price would have been an issue above, so a TP price of 0 means that these
    // kinds have a ruby price.
    for (int kind = 2; kind <= 4; ++kind) EXPECT_EQ(eggs.find(kind)->tp, 0) << kind;
}

}  // namespace
}  // namespace wordsky
