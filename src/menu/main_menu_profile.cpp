// The profile page: statistics, nickname change, promotion codes, volumes and languages.
#include <algorithm>
#include <charconv>

#include "content/language_choice.h"
#include "content/language_index.h"
#include "content/utf8.h"
#include "core/game_events.h"
#include "core/languages.h"
#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "core/scene_switch.h"
#include "core/socket_io_component.h"
#include "economy/gift_card.h"
#include "engine/audio_source.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"
#include "menu/main_menu.h"
#include "menu/portfolio.h"
#include "net/value_text.h"

namespace wordsky {
namespace {

/// What the player typed, trimmed and without double quotes (they would not survive the
/// server's value reading).
std::string enteredText(const InputField& field) {
    // The work is done on a copy, so the field keeps showing what was typed. Input of nothing but
    // quotes comes out empty.
    std::string text(trimWhiteSpace(field.text()));
    std::erase(text, '"');
    return text;
}

/// Length in UTF-16 code units, as the nickname rules count it.
std::size_t utf16Length(const std::string& text) {
    const auto decoded = decodeUtf8(text);
    // Text that is not valid UTF-8 is measured in bytes, so the caller still gets a length.
    if (!decoded) return text.size();
    std::size_t units = 0;
    // A character above U+FFFF takes a surrogate pair, so three plain letters and one such
    // character count 3 + 2 = 5.
    for (char32_t c : *decoded) units += c > 0xFFFF ? 2 : 1;
    return units;
}

// A missing field reads as an empty text. Handlers for which that would mislead run `readable`
// first; the free-change count relies on its number parsing to refuse it.
std::string valueText(const net::SocketIOEvent& e, const char* key) {
    return net::fieldText(e.data, key).value_or("");
}

// A scene without the named player, or a node without an AudioSource, is passed over without a
// message.
void setVolume(World& world, const char* player, float volume) {
    Node* node = world.findByName(player);
    if (auto* source = node ? node->getComponent<AudioSource>() : nullptr)
        source->setVolume(volume);
}

}  // namespace

// Stops at the first key that is missing, null, an object or an array. Strings, numbers and
// booleans all pass, so a handler must still check the content.
bool MainMenu::readable(const net::SocketIOEvent& e, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        // The order of the tests matters: the value must be known to be an object that holds the
        // key before the key is looked up.
        const bool plain = e.data && e.data->is_object() && e.data->contains(key) &&
                           (*e.data)[key].is_primitive() && !(*e.data)[key].is_null();
        if (!plain) {
            log().warn("MainMenu: \"{}\" without a readable \"{}\" is ignored", e.name, key);
            return false;
        }
    }
    return true;
}

// The prefix stands directly before the value: "%" and "75" show "%75", "x" and "3" show "x3".
void MainMenu::setStatistic(Text* field, const net::SocketIOEvent& e, const char* key,
                            const char* prefix) {
    field->setText(prefix + valueText(e, key));
}

// All the keys are checked before the first field is written, so one bad value leaves the whole
// page as it was instead of mixing new and old numbers.
void MainMenu::SocketUserProfile(const net::SocketIOEvent& e) {
    if (!readable(e, {"lp", "tp", "t_kelime", "t_dogru_sayisi", "t_yanlis_sayisi", "basari_orani",
                      "toplam_oynanan_oyun", "galibiyet", "maglubiyet", "duello_basari_orani",
                      "joker_ekrankarartma", "joker_buz", "joker_sureuzat"}))
        return;
    setStatistic(profil_lp, e, "lp", "");
    setStatistic(profil_tp, e, "tp", "");
    setStatistic(profil_kelime, e, "t_kelime", "");
    // The same count feeds two text fields, so both have to be set whenever it changes.
    setStatistic(profil_t_kelime, e, "t_kelime", "");
    setStatistic(profil_t_dogru_sayisi, e, "t_dogru_sayisi", "");
    setStatistic(profil_t_yanlis_sayisi, e, "t_yanlis_sayisi", "");
    setStatistic(profil_basari_orani, e, "basari_orani", "%");
    setStatistic(profil_toplam_oynanan_oyun, e, "toplam_oynanan_oyun", "");
    setStatistic(profil_galibiyet, e, "galibiyet", "");
    setStatistic(profil_maglubiyet, e, "maglubiyet", "");
    setStatistic(profil_duello_basari_orani, e, "duello_basari_orani", "%");
    setStatistic(profil_joker_ekrankarartma, e, "joker_ekrankarartma", "x");
    setStatistic(profil_joker_buz, e, "joker_buz", "x");
    setStatistic(profil_joker_sureuzat, e, "joker_sureuzat", "x");
}

// ---- Nickname ----

void MainMenu::nicknamePopupButton() {
    // The popup is not opened here but in `SocketChangeNickFree`, once the number of free changes
    // is known. Offline the press does nothing.
    if (socket->IsConnected()) socket->Emit("getChangeNicknameFree");
}

void MainMenu::SocketChangeNickFree(const net::SocketIOEvent& e) {
    const std::string value = valueText(e, "changeNickFree");
    int freeChanges = 0;
    const auto [end, error] =
        std::from_chars(value.data(), value.data() + value.size(), freeChanges);
    // `from_chars` stops at the first character that is no digit, so the end is compared too: "3"
    // passes, "3x" and an empty text do not. After a refusal the popup is not opened, as there is
    // no price to show.
    if (error != std::errc() || end != value.data() + value.size() || freeChanges < 0) {
        log().warn("MainMenu: \"changeNickFree\" is not a count: \"{}\"; the price is unknown",
                   value);
        return;
    }
    // With a count of 2 the text's {AMOUNT} becomes 2; with 0 the ruby price is shown.
    if (freeChanges >= 1) {
        std::string line = lang->GetText("changeNickname_priceFree");
        const std::string placeholder = "{AMOUNT}";
        // A translation without the placeholder is shown unchanged.
        if (const auto at = line.find(placeholder); at != std::string::npos)
            line.replace(at, placeholder.size(), std::to_string(freeChanges));
        nicknameFreeText->setText(line);
    } else {
        nicknameFreeText->setText(lang->GetText("changeNickname_priceRuby"));
    }
    openPopup(nicknameChangePopup);
}

void MainMenu::nicknameDegistirButton() {
    // One request at a time: the flag is set just before sending and cleared by the reply in
    // `SocketChangedNickname`.
    if (changeNicknameClicked) return;
    const std::string nickname = enteredText(*nicknameInput);
    // The checks come before the flag is set, so a refused name leaves the button usable. Four
    // units are too short, five are enough.
    if (utf16Length(nickname) < 5) {
        lang->notificationPopup("error", "changeNickname_minLength", "okay");
        return;
    }
    if (nickname == prefGet(world().prefs(), pref::userName)) {
        lang->notificationPopup("error", "changeNickname_alreadyYourNickname", "okay");
        return;
    }
    // Kept until the reply, where only the outcome is read and not the name itself.
    changingNickname = nickname;
    changeNicknameClicked = true;
    socket->Emit("changeNickname", nlohmann::json{{"nickname", nickname}});
}

void MainMenu::SocketChangedNickname(const net::SocketIOEvent& e) {
    socket->ReloadTeviPuanAndRuby();
    // Cleared before the reply is checked; otherwise an unreadable one would leave the button
    // blocked.
    changeNicknameClicked = false;
    if (!readable(e, {"response"})) return;
    const std::string response = valueText(e, "response");
    if (response == "true") {
        closePopup(nicknameChangePopup);
        nicknameInput->setText("");
        lang->notificationPopup("success", "changeNickname_success", "okay");
        // The stored name changes only on success. It is also what the next attempt is compared
        // with.
        prefSet(world().prefs(), pref::userName, changingNickname);
    } else if (response == "elmasNotEnough") {
        lang->notificationPopup("error", "changeNickname_rubyNotEnough", "okay");
    } else if (response == "alreadyNickname") {
        lang->notificationPopup("error", "changeNickname_alreadyNickname", "okay");
    } else {
        lang->notificationPopup("error", "changeNickname_error", "okay");
    }
}

// ---- Promotion codes ----

void MainMenu::promoCodePopupButton() {
    openPopup(promoCodePopup);
}

void MainMenu::promoCodeButton() {
    // The same lock as for the nickname, released in `SocketPromoCode`. An empty code returns
    // before the lock is taken.
    if (promoCodeClicked) return;
    const std::string code = enteredText(*promoCodeInput);
    if (code.empty()) return;
    promoCodeClicked = true;
    socket->Emit(core::events::promoCode(code));
}

void MainMenu::SocketPromoCode(const net::SocketIOEvent& e) {
    socket->ReloadTeviPuanAndRuby();
    // Released before any of the early returns below, so that another code can be tried after
    // every reply.
    promoCodeClicked = false;
    if (!readable(e, {"response"})) return;
    const std::string response = valueText(e, "response");
    // When this returns true the response has been dealt with, and none of the branches below may
    // add a second message.
    if (lang->tellIfNotSaved(response)) return;
    if (response == "true") {
        closePopup(promoCodePopup);
        std::vector<GiftCard::Gift> gifts;
        // Gifts are optional. If the list is absent or cannot be mapped, `gifts` stays empty and
        // the code still counts as accepted, so the gift cards are opened with an empty list.
        if (e.data && e.data->contains("gifts")) {
            try {
                gifts = net::JsonHelper::mapJsonArray<GiftCard::Gift>((*e.data)["gifts"]);
            } catch (const net::JsonMappingError& error) {
                log().warn("MainMenu: the gifts of a promotion code are unreadable: {}",
                           error.what());
            }
        }
        openGiftCards(world(), std::move(gifts));
    } else if (response == "wrongCode" || response == "false") {
        lang->notificationPopup("promoCode_title", "promoCode_wrongCode", "okay");
    } else if (response == "alreadyUsed") {
        lang->notificationPopup("promoCode_title", "promoCode_alreadyUsed", "okay");
    } else if (response == "timeWrong") {
        lang->notificationPopup("promoCode_title", "promoCode_timeWrong", "okay");
    }
}

// ---- Volumes and languages ----

void MainMenu::soundVolumeChange() {
    // The preference is saved as well as applied, so the setting is kept even when the scene has
    // no such player.
    prefSet(world().prefs(), pref::soundVolume, soundVolume->value());
    setVolume(world(), "SoundEffect", soundVolume->value());
}

void MainMenu::musicVolumeChange() {
    prefSet(world().prefs(), pref::musicVolume, musicVolume->value());
    setVolume(world(), "mainMusicSource", musicVolume->value());
}

void MainMenu::nativeLanguageChange() {
    // Until `changeReady` is set, a change of the dropdown is neither stored nor sent.
    if (!changeReady) return;
    // The dropdown's position is used directly as the language number, so its entries must stay in
    // the order of those numbers.
    const int language = nativeLanguageDropdown->value();
    lang->setLanguagePermanent(language);
    socket->Emit("changeNativeLanguage",
                 nlohmann::json{{"nativeLanguage", std::to_string(language)}});
    // The choice is stored and sent before the scene is left.
    lang->SceneLoad(scene::Splash);
}

void MainMenu::targetLanguageChange() {
    if (!changeReady) return;
    const int language = targetLanguageDropdown->value();
    // Refused before anything is stored or sent, so the target language in the preferences stays
    // valid.
    if (language == kUnlearnableLanguage) {
        lang->notificationPopup("error", "languageNotAvailable", "okay");
        return;
    }
    prefSet(world().prefs(), pref::targetLanguage, language);
    socket->Emit("changeTargetLanguage",
                 nlohmann::json{{"targetLanguage", std::to_string(language)}});
    lang->SceneLoad(scene::Splash);
}

void MainMenu::SocketPortfolyo(const net::SocketIOEvent& e) {
    portfolio->SocketPortfolyo(e);
}

}  // namespace wordsky
