#pragma once

#include "server/event_registry.h"

namespace wordsky::server {

// One registration function per feature area; each lives in its own file of this folder.

/// login, fbLogin, newUserPopup, language changes, push token, tracking, connection probe,
/// background and foreground notices.
void registerAccountEvents(EventRegistry& registry);
/// getTPandRuby and userProfile.
void registerProfileEvents(EventRegistry& registry);
/// getPlayedEpisode, the single-player answers, episodeComplete and getPortfolyo.
void registerSoloEvents(EventRegistry& registry);
/// The vision energy events.
void registerVisionEvents(EventRegistry& registry);
/// getTutorialStatus, tutorialCompleted and rate_app.
void registerTutorialEvents(EventRegistry& registry);
/// getChangeNicknameFree and changeNickname.
void registerNicknameChangeEvents(EventRegistry& registry);
/// promoCode.
void registerPromoCodeEvents(EventRegistry& registry);
/// The duel queue, invitations and the rematch.
void registerMatchmakingEvents(EventRegistry& registry);
/// The events of a running duel, the reconnection to it and the latency probe.
void registerDuelEvents(EventRegistry& registry);

/// Every feature's events, in one call.
inline void registerAllFeatures(EventRegistry& registry) {
    registerAccountEvents(registry);
    registerProfileEvents(registry);
    registerSoloEvents(registry);
    registerVisionEvents(registry);
    registerTutorialEvents(registry);
    registerNicknameChangeEvents(registry);
    registerPromoCodeEvents(registry);
    registerMatchmakingEvents(registry);
    registerDuelEvents(registry);
}

}  // namespace wordsky::server
