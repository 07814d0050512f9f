/*
 * Builds promotion codes from the settings JSON or from a built-in list, and finds them again by
 * what a player typed. parsePromoCodes throws at the first bad entry, so its caller gets the whole
 * list or nothing. PromoCodeTable then checks the unlock gifts against the word catalogue, which
 * the parser does not have, and moves the codes into a map. Parsing and lookup share
 * canonicalPromoCode, which is what makes them agree on case; a code built in any other way must
 * already be canonical.
 */
#include "server/promo_codes.h"

#include <chrono>
#include <stdexcept>

namespace wordsky::server {

namespace {

using nlohmann::json;

// `index` is the zero-based position in the array. Because this does not return, callers may use
// an optional or iterator right after the check that guards it.
[[noreturn]] void fail(std::size_t index, const std::string& what) {
    throw std::runtime_error("settings: \"promo_codes\" entry " + std::to_string(index) + ": " +
                             what);
}

// Without this a misspelt optional key such as "end_at" would be ignored and the code would have
// no end.
void onlyKeys(const json& object, std::initializer_list<const char*> keys, std::size_t index) {
    for (const auto& [key, value] : object.items()) {
        bool known = false;
        for (const char* k : keys) known = known || key == k;
        if (!known) fail(index, "unknown key \"" + key + "\"");
    }
}

// Only an absent key gives nullopt, meaning no bound. A key that is present but null, a number or
// malformed text is an error, so a typing slip cannot quietly remove a limit.
std::optional<std::int64_t> stampField(const json& entry, const char* key, std::size_t index) {
    auto it = entry.find(key);
    if (it == entry.end()) return std::nullopt;
    auto stamp = it->is_string() ? parseUtcStamp(it->get<std::string>()) : std::nullopt;
    if (!stamp) fail(index, std::string("\"") + key + "\" is not a time like 2025-03-01T00:00:00Z");
    return stamp;
}

Gift giftFrom(const json& item, std::size_t index) {
    if (!item.is_object()) fail(index, "a gift is not an object");
    onlyKeys(item, {"type", "value"}, index);
    auto type = item.find("type");
    auto kind = type != item.end() && type->is_string() ? giftKindNamed(type->get<std::string>())
                                                        : std::nullopt;
    if (!kind) fail(index, "a gift has no known \"type\"");
    auto value = item.find("value");
    if (value == item.end() || !value->is_number_integer()) {
        fail(index, "a gift has no whole-number \"value\"");
    }
    // An unsigned number past the signed range would wrap when read as signed.
    bool huge = value->is_number_unsigned() && value->get<std::uint64_t>() > kMaxGiftAmount;
    // The replacement value only has to fail the next check. It is computed in 64 bits so that
    // adding one cannot overflow a narrower type.
    std::int64_t wide = huge ? std::int64_t{kMaxGiftAmount} + 1 : value->get<std::int64_t>();
    if (wide < 1 || wide > kMaxGiftAmount) {
        fail(index, "a gift value must be from 1 to " + std::to_string(kMaxGiftAmount));
    }
    return {*kind, static_cast<int>(wide)};
}

// Returns -1 unless both characters are ASCII digits. It reads at + 1 without a bounds check, so
// the caller must have checked the length.
int twoDigits(const std::string& t, std::size_t at) {
    if (t[at] < '0' || t[at] > '9' || t[at + 1] < '0' || t[at + 1] > '9') return -1;
    return (t[at] - '0') * 10 + (t[at + 1] - '0');
}

const WordCatalog::Category* categoryNamed(const WordCatalog& words, const std::string& english) {
    for (const auto& c : words.categories()) {
        if (c.english == english) return &c;
    }
    return nullptr;
}

PromoCode seeded(const char* code, GiftKind kind, int value) {
    return {code, std::nullopt, std::nullopt, {{kind, value}}};
}

}  // namespace

// The interval is half open: with startsAt 100 and endsAt 200, 100 and 199 are valid and 200 is
// not. One code can therefore end on the second another begins. A missing bound leaves that side
// open.
bool PromoCode::validAt(std::int64_t now) const {
    return (!startsAt || now >= *startsAt) && (!endsAt || now < *endsAt);
}

std::optional<std::string> canonicalPromoCode(const std::string& entered) {
    if (entered.empty() || entered.size() > kMaxPromoCodeLength) return std::nullopt;
    std::string code;
    for (char c : entered) {
        // The ranges are spelled out so that the locale plays no part and non-ASCII bytes are
        // refused. Nothing is trimmed: "ruby " with a trailing space is no code, while "ruby"
        // becomes "RUBY".
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool other = (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!letter && !other) return std::nullopt;
        code.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return code;
}

// The length is tested before any character, which keeps the fixed positions here and in twoDigits
// within the text. Hours, minutes and seconds are then checked by hand, so a leap second written
// as 60 is refused, while month and day are left to the calendar type.
std::optional<std::int64_t> parseUtcStamp(const std::string& t) {
    // YYYY-MM-DDTHH:MM:SSZ
    if (t.size() != 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' ||
        t[16] != ':' || t[19] != 'Z') {
        return std::nullopt;
    }
    int century = twoDigits(t, 0), yy = twoDigits(t, 2), month = twoDigits(t, 5),
        day = twoDigits(t, 8), hour = twoDigits(t, 11), minute = twoDigits(t, 14),
        second = twoDigits(t, 17);
    if (century < 0 || yy < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) {
        return std::nullopt;
    }
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    using namespace std::chrono;
    year_month_day date{year{century * 100 + yy}, std::chrono::month{static_cast<unsigned>(month)},
                        std::chrono::day{static_cast<unsigned>(day)}};
    // Catches month 00 or 13 and days the month lacks, leap years included; sys_days would
    // otherwise turn 30 February into a day in March.
    if (!date.ok()) return std::nullopt;
    std::int64_t days = sys_days(date).time_since_epoch().count();
    // `days` is 64 bits wide, so the sum is too. 2025-03-01 is day 20148, giving 20148 * 86400 =
    // 1740787200.
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

std::vector<PromoCode> parsePromoCodes(const json& table) {
    if (!table.is_array()) {
        throw std::runtime_error("settings: \"promo_codes\" is not an array");
    }
    std::vector<PromoCode> codes;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const json& entry = table[i];
        if (!entry.is_object()) fail(i, "not an object");
        onlyKeys(entry, {"code", "starts_at", "ends_at", "gifts"}, i);
        auto text = entry.find("code");
        auto code = text != entry.end() && text->is_string()
                        ? canonicalPromoCode(text->get<std::string>())
                        : std::nullopt;
        if (!code) {
            fail(i, "\"code\" must have 1 to " + std::to_string(kMaxPromoCodeLength) +
                        " letters, digits, '-' or '_'");
        }
        // Compares canonical forms, so "ruby" and "Ruby" clash. The table's emplace would
        // otherwise keep the first and drop the second silently.
        for (const PromoCode& earlier : codes) {
            if (earlier.code == *code) fail(i, "the code " + *code + " is given twice");
        }
        PromoCode promo{
            *code, stampField(entry, "starts_at", i), stampField(entry, "ends_at", i), {}};
        // Equal stamps are refused as well, because the half-open interval between them holds no
        // second at all.
        if (promo.startsAt && promo.endsAt && *promo.endsAt <= *promo.startsAt) {
            fail(i, "\"ends_at\" is not after \"starts_at\"");
        }
        auto gifts = entry.find("gifts");
        if (gifts == entry.end() || !gifts->is_array() || gifts->empty()) {
            fail(i, "\"gifts\" must be a non-empty array");
        }
        for (const json& item : *gifts) promo.gifts.push_back(giftFrom(item, i));
        codes.push_back(std::move(promo));
    }
    return codes;
}

std::vector<PromoCode> seededPromoCodes(const WordCatalog& words) {
    std::vector<PromoCode> codes = {
        seeded("WORDSKY-TP", GiftKind::Tp, 500),
        seeded("WORDSKY-RUBY", GiftKind::Ruby, 100),
        seeded("WORDSKY-FREEZE", GiftKind::JokerFreeze, 3),
        seeded("WORDSKY-DIM", GiftKind::JokerDim, 3),
        seeded("WORDSKY-TIME", GiftKind::JokerTime, 3),
        seeded("WORDSKY-BROWNEGG", GiftKind::BrownEgg, 1),
        seeded("WORDSKY-BLUEEGG", GiftKind::BlueEgg, 1),
        seeded("WORDSKY-GREENEGG", GiftKind::GreenEgg, 1),
        seeded("WORDSKY-PURPLEEGG", GiftKind::PurpleEgg, 1),
    };
    // The first level opens after three wins; the code opens it at once.
    if (const auto* level = categoryNamed(words, "A1 LEVEL")) {
        // Unlock gifts carry the catalogue id plus one, so id 0 is stored as 1 and fits the
        // minimum gift value. PromoCodeTable subtracts the one again; both sides must change
        // together.
        codes.push_back(seeded("WORDSKY-LEVEL", GiftKind::UnlockCategory, level->id + 1));
    }
    // One episode of the second level, which otherwise waits for the whole first level.
    if (const auto* level = categoryNamed(words, "A2 LEVEL")) {
        auto episodes = words.episodesOf(level->id);
        if (!episodes.empty()) {
            codes.push_back(
                seeded("WORDSKY-EPISODE", GiftKind::UnlockEpisode, episodes.front() + 1));
        }
    }
    // So that the answer to a code out of its dates can be seen.
    PromoCode expired = seeded("WORDSKY-EXPIRED", GiftKind::Tp, 100);
    // With no start set, validAt is false from this stamp onwards, yet find still returns the
    // code.
    expired.endsAt = parseUtcStamp("2020-01-01T00:00:00Z");
    codes.push_back(expired);
    return codes;
}

PromoCodeTable::PromoCodeTable(std::vector<PromoCode> codes, const WordCatalog& words) {
    for (PromoCode& promo : codes) {
        for (const Gift& gift : promo.gifts) {
            bool known = true;
            if (gift.kind == GiftKind::UnlockCategory) known = words.category(gift.value - 1);
            if (gift.kind == GiftKind::UnlockEpisode) known = words.episode(gift.value - 1);
            if (!known) {
                throw std::runtime_error("settings: promotion code " + promo.code + " unlocks " +
                                         giftKindName(gift.kind) + " " +
                                         std::to_string(gift.value) +
                                         ", which the word database does not hold");
            }
        }
        // The key gets its own string so that it does not depend on `promo`, which is moved from
        // in the same call.
        std::string key = promo.code;
        codes_.emplace(std::move(key), std::move(promo));
    }
}

// Does not look at the dates: an expired code is found like any other, and the caller has to ask
// validAt. The pointer leads into the table's map, so it must not outlive the table.
const PromoCode* PromoCodeTable::find(const std::string& entered) const {
    auto code = canonicalPromoCode(entered);
    if (!code) return nullptr;
    auto it = codes_.find(*code);
    return it == codes_.end() ? nullptr : &it->second;
}

}  // namespace wordsky::server
