// The value cleaning of received fields and the array helper with every record the client
// fills from the server's JSON.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "account/user_location.h"
#include "economy/gift_card.h"
#include "fuzz/fuzz_check.h"
#include "menu/character_chooser.h"
#include "menu/egg_store.h"
#include "menu/friend_lists.h"
#include "menu/league.h"
#include "menu/main_menu.h"
#include "menu/portfolio_groups.h"
#include "menu/task_lists.h"
#include "net/json_helper.h"
#include "net/json_limits.h"
#include "net/value_text.h"
#include "vision/vision.h"

using namespace wordsky;
using net::JsonHelper;

namespace {

/// The records of `array` as the client maps them; what maps writes back and maps again.
template <class T>
void mapRecords(const nlohmann::json& array) {
    std::vector<T> records;
    try {
        records = JsonHelper::mapJsonArray<T>(array);
    } catch (const net::JsonMappingError&) {
        return;
    }
    auto written = net::parseJsonBounded(JsonHelper::arrayToJson(records));
    FUZZ_CHECK(written.has_value());
    FUZZ_CHECK(JsonHelper::mapJsonArray<T>((*written)["array"]).size() == records.size());
}

void mapEveryRecord(const nlohmann::json& array) {
    mapRecords<TaskLists::Achivements>(array);
    mapRecords<TaskLists::Quests>(array);
    mapRecords<League::ScoreList>(array);
    mapRecords<FriendLists::ArkadasListesi>(array);
    mapRecords<PortfolyoWords>(array);
    mapRecords<EggStore::Kazanilanlar>(array);
    mapRecords<CharacterChooser::CharacterHave>(array);
    mapRecords<MainMenu::TutorialStatus>(array);
    mapRecords<GiftCard::Gift>(array);
    mapRecords<Vision::DefinatedWords>(array);
    mapRecords<Vision::AnnotateImageRequests>(array);
    mapRecords<UserLocation>(array);
}

/// Every reader of a field's value text, on every field of an event's data object.
void readFields(const nlohmann::json& object) {
    const std::optional<nlohmann::json> data = object;
    for (const auto& [key, value] : object.items()) {
        const std::string text = net::veriTemizle(value);
        FUZZ_CHECK(text.find('"') == std::string::npos && text.find('\\') == std::string::npos);
        FUZZ_CHECK(net::fieldText(data, key) == text);
        FUZZ_CHECK(net::cleanedInt32(data, key) == net::parseInt32(text));
        FUZZ_CHECK(net::cleanedBool(data, key) == net::parseBool(text));
        (void)net::rawInt32(data, key);
        if (value.is_array()) mapEveryRecord(value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    (void)net::parseInt32(text);
    (void)net::parseBool(text);

    // The upload reply is mapped straight from its text.
    try {
        (void)JsonHelper::getJsonArray<Vision::DefinatedWords>(text);
    } catch (const net::JsonMappingError&) {
    }
    auto value = net::parseJsonBounded(text);
    if (!value) return 0;
    (void)net::veriTemizle(*value);
    if (value->is_object()) readFields(*value);
    if (value->is_array()) mapEveryRecord(*value);
    return 0;
}
