// The real first screen a player sees (splash and consent popup) drawn headless in four
// interface languages and compared with committed reference pictures.
#include <gtest/gtest.h>

#include "engine/render/headless_renderer.h"
#include "harness/game_harness.h"
#include "harness/reference_image.h"

namespace wordsky {
namespace {

struct SplashLanguage {
    const char* locale;
    const char* reference;
    const char* title;  ///< the consent title as the player reads it
};

class SplashScreenshot : public ::testing::TestWithParam<SplashLanguage> {};

TEST_P(SplashScreenshot, TheConsentPopupReadsRightAndLooksAsCommitted) {
    const auto& p = GetParam();
    harness::GameOptions o;
    o.deviceLanguage = p.locale;
    harness::GameHarness h(std::move(o));
    HeadlessRenderer renderer;
    h.world().setRenderer(&renderer);
    h.advance(2.0);  // the splash animation and the popup's opening have ended
    ASSERT_EQ(h.world().currentSceneName(), "Splash");
    EXPECT_TRUE(h.showsText(p.title)) << p.locale;
    harness::expectFrameMatches(
        renderer, h.world(),
        std::filesystem::path(WORDSKY_TEST_DATA_DIR) / "reference" / p.reference);
}

INSTANTIATE_TEST_SUITE_P(
    FourLanguages, SplashScreenshot,
    ::testing::Values(SplashLanguage{"en_US.UTF-8", "splash_en.png", "PRIVACY POLICY"},
                      SplashLanguage{"tr_TR.UTF-8", "splash_tr.png", "GİZLİLİK POLİTİKASI"},
                      SplashLanguage{"ru_RU.UTF-8", "splash_ru.png", "ПОЛИТИКА КОНФИДЕНЦИАЛЬНОСТИ"},
                      SplashLanguage{"ar_SA.UTF-8", "splash_ar.png", "سياسة الخصوصية"}),
    [](const auto& info) { return std::string(info.param.reference).substr(7, 2); });

}  // namespace
}  // namespace wordsky
