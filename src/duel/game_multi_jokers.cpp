// The duel's jokers and emojis: this player's three jokers against the opponent, the opponent's
// against this player, the ice over frozen pictures, and the emoji bubbles of both sides.
#include <array>

#include "core/game_events.h"
#include "core/socket_io_component.h"
#include "duel/game_multi.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/ui/graphic.h"
#include "net/value_text.h"

namespace wordsky {
namespace {

// The index is cast straight to the event enum, here and in playJoker, so Joker and
// core::events::Joker must keep the same numeric order.
const char* countField(int joker) {
    return core::events::jokerCountField(static_cast<core::events::Joker>(joker));
}

// A null node, or one without an Animator, is skipped silently, so the result of a lookup can be
// passed in unchecked. playOn relies on this for a missing child, but its `side` must not be null.
void play(Node* node, const char* state) {
    if (auto* animator = node ? node->getComponent<Animator>() : nullptr) animator->play(state);
}

void playOn(Node* side, const char* child, const char* state) {
    play(side->child(child), state);
}

}  // namespace

// ---- Owned jokers and the boxes ----

void GameMulti::SocketUserProfile(const net::SocketIOEvent& e) {
    // All three first, so that a bad count hides nothing.
    std::array<std::int32_t, 3> owned{};
    for (int i = 0; i < 3; ++i) {
        auto count = net::rawInt32(e.data, countField(i));
        if (!count) {
            log().warn("GameMulti: \"userProfile\" without a number in \"{}\"; jokers unchanged",
                       countField(i));
            return;
        }
        owned[i] = *count;
    }
    // A count of zero or less locks the joker: {2, 0, 1} hides only the second button and marks
    // only that joker as used. Nothing here clears a flag, so a later event with a positive count
    // does not bring a button back.
    for (int i = 0; i < 3; ++i) {
        if (owned[i] > 0) continue;
        const auto joker = static_cast<Joker>(i);
        hideJokerButton(joker);
        usedFlag(joker) = true;
    }
}

// The flag flips when the animation starts, not when it ends, so a tap during the movement
// reverses it. allJokersUsedCheck closes the box by itself and therefore resets the flag too.
void GameMulti::jokerOpenClose() {
    if (isJokerOpen) {
        play(jokerBox_, "CloseJokerBox");
        isJokerOpen = false;
        return;
    }
    jokerBox_->setActive(true);
    play(jokerBox_, "OpenJokerBox");
    isJokerOpen = true;
}

// sendEmoji also closes this box and clears isEmojiOpen; without that the next tap would play the
// closing again instead of opening.
void GameMulti::emojiOpenClose() {
    if (isEmojiOpen) {
        play(emojiBox_, "CloseEmojiBox");
        isEmojiOpen = false;
        return;
    }
    emojiBox_->setActive(true);
    play(emojiBox_, "OpenEmojiBox");
    isEmojiOpen = true;
}

// ---- This player's jokers ----

bool& GameMulti::usedFlag(Joker joker) {
    // Returns a reference so that callers test and set the same member. Time leaves the switch and
    // takes the final return, which gives every path a value.
    switch (joker) {
        case Joker::Dimming:
            return OzelGuc_EkranKarartmaUsed;
        case Joker::Freeze:
            return OzelGuc_KelimeBuzUsed;
        case Joker::Time:
            break;
    }
    return OzelGuc_SureUzatUsed;
}

void GameMulti::hideJokerButton(Joker joker) {
    // The enum value is the index, so jokerButtons_ must be filled in the order of Joker.
    jokerButtons_[static_cast<int>(joker)]->setActive(false);
}

void GameMulti::OzelGuc_EkranKarartma() {
    playJoker(Joker::Dimming);
}

void GameMulti::OzelGuc_KelimeBuz() {
    playJoker(Joker::Freeze);
}

void GameMulti::OzelGuc_SureUzat() {
    playJoker(Joker::Time);
}

void GameMulti::playJoker(Joker joker) {
    // The player's own pause panel does not stop a joker; the duel's pause does.
    bool& used = usedFlag(joker);
    // The used flag covers jokers already played as well as those the profile says are not owned.
    // Setting it below, right after the event is sent, keeps a second call from sending the same
    // joker twice.
    if (used || !gameStarted || isPaused) return;
    socket_->Emit(core::events::playJoker(static_cast<core::events::Joker>(joker)));
    hideJokerButton(joker);
    used = true;
    switch (joker) {
        case Joker::Dimming:
            player2ScreenDimmingFeelOpened = true;
            playOn(player2JokerFeeling_, "screenDimmingFeeling", "Open_screenDimmingFeeling");
            break;
        case Joker::Freeze:
            player2IceFeelOpened = true;
            playOn(player2JokerFeeling_, "iceFeeling", "Open_iceFeeling");
            break;
        case Joker::Time:
            // No flag is kept for this one, because closeJokerEffects has nothing to close for
            // extra time.
            play(extendTimeFeeling_, "extendTimeFeeling");
            break;
    }
    allJokersUsedCheck();
}

void GameMulti::allJokersUsedCheck() {
    // Jokers that are not owned count as used, so a player who owns only Freeze loses the joker
    // button and the box after playing that one.
    if (!OzelGuc_EkranKarartmaUsed || !OzelGuc_KelimeBuzUsed || !OzelGuc_SureUzatUsed) return;
    jokerBTN_->setActive(false);
    play(jokerBox_, "CloseJokerBox");
    isJokerOpen = false;
}

// ---- The opponent's jokers ----

void GameMulti::SocketEkranKarartma(const net::SocketIOEvent&) {
    // The background's active state doubles as the marker that this effect is open;
    // closeJokerEffects reads it instead of a separate flag.
    ekranKarartBG_->setActive(true);
    playOn(player1JokerFeeling_, "screenDimmingFeeling", "Open_screenDimmingFeeling");
}

void GameMulti::IceJoke(const net::SocketIOEvent&) {
    for (Node* ice : ice_) ice->scale = {kIceScale, kIceScale, 1.0f};
    isIced = true;
    player1IceFeelOpened = true;
    playOn(player1JokerFeeling_, "iceFeeling", "Open_iceFeeling");
}

void GameMulti::SocketSureUzat(const net::SocketIOEvent&) {
    // The time itself is the server's: its next "timeLeft" shows it.
    play(extendTimeFeeling_, "extendTimeFeeling");
}

// With a limit of N, taps 1 to N on a place play the hit sound and raise its own counter; tap N +
// 1 resets that counter and breaks the ice over all places together. The place is 1-based and
// checked before it becomes an index.
void GameMulti::IceClicked(int placeNumber) {
    std::int32_t* counts[3] = {&iceShotCount1, &iceShotCount2, &iceShotCount3};
    if (placeNumber < 1 || placeNumber > 3) return;
    std::int32_t& count = *counts[placeNumber - 1];
    if (count != kIceHitsBeforeBreak) {
        effectSound_->playOneShot(iceHit_, 0.7f);
        ++count;
        return;
    }
    count = 0;
    effectSound_->playOneShot(iceBreak_, 0.7f);
    ClearIceJoke();
}

// The pictures are hidden by a zero scale and not deactivated, so IceJoke only has to restore the
// scale. player1IceFeelOpened stays set, which leaves the feeling animation for closeJokerEffects
// to end.
void GameMulti::ClearIceJoke() {
    for (Node* ice : ice_) ice->scale = {0.0f, 0.0f, 0.0f};
    isIced = false;
}

// Each effect is closed only if its marker says it is open, and the marker is cleared with it, so
// a repeated call does not replay a closing animation.
void GameMulti::closeJokerEffects() {
    // A joker lasts for the rest of the word it was played on; the ice stays until it breaks.
    if (ekranKarartBG_->activeSelf()) {
        ekranKarartBG_->setActive(false);
        playOn(player1JokerFeeling_, "screenDimmingFeeling", "Close_screenDimmingFeeling");
    }
    if (player1IceFeelOpened) {
        player1IceFeelOpened = false;
        playOn(player1JokerFeeling_, "iceFeeling", "Close_iceFeeling");
    }
    if (player2IceFeelOpened) {
        player2IceFeelOpened = false;
        playOn(player2JokerFeeling_, "iceFeeling", "Close_iceFeeling");
    }
    if (player2ScreenDimmingFeelOpened) {
        player2ScreenDimmingFeelOpened = false;
        playOn(player2JokerFeeling_, "screenDimmingFeeling", "Close_screenDimmingFeeling");
    }
}

// ---- Emojis ----

void GameMulti::sendEmoji(int emojiId) {
    socket_->Emit(core::events::sendEmoji(emojiId));
    // The player's own bubble opens at once, without waiting for an answer from the server.
    showEmoji(player1Emoji_, emojiId);
    play(emojiBox_, "CloseEmojiBox");
    isEmojiOpen = false;
}

void GameMulti::SocketTakeEmoji(const net::SocketIOEvent& e) {
    auto id = net::cleanedInt32(e.data, "emojiID");
    if (!id) {
        log().warn("GameMulti: \"takeEmoji\" without a number in \"emojiID\"; ignored");
        return;
    }
    showEmoji(player2Emoji_, *id);
}

void GameMulti::showEmoji(EmojiSide& side, int emojiId) {
    // Valid ids run from 0 to size - 1. The size is cast to int so that a negative id is compared
    // as negative and not as a huge unsigned number.
    if (emojiId < 0 || emojiId >= static_cast<int>(emojiler_.size())) {
        log().warn("GameMulti: no emoji {}; the bubble stays closed", emojiId);
        return;
    }
    side.picture->setSprite(emojiler_[static_cast<std::size_t>(emojiId)]);
    // The shared "CloseCard" animation ends by deactivating its node, so the bubble has to be
    // activated again before each opening.
    side.bubble->setActive(true);
    play(side.bubble, "OpenCard");
    // Two seconds of game clock from the latest emoji: the close waits while the clock stops.
    if (side.closeTimer) cancelInvoke(side.closeTimer);
    // The timer keeps this pointer, so the side must outlive it; both callers pass members of the
    // duel, not locals.
    EmojiSide* target = &side;
    side.closeTimer = invoke(
        [target] {
            // Zero means that no close is pending, so the next emoji does not try to cancel a
            // timer that has already fired.
            target->closeTimer = 0;
            play(target->bubble, "CloseCard");
        },
        kEmojiSeconds);
}

}  // namespace wordsky
