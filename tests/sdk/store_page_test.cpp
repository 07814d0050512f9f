/*
 * Checks which address the store page opens, using an opener that records addresses and launches
 * nothing. The store's own link goes first, then the download page from the remote configuration,
 * then a built-in page. Each case builds its own store page, opener and configuration, so no
 * recorded address carries over to the next.
 */
#include "sdk/store_page.h"

#include <gtest/gtest.h>

#include "sdk/scripted_remote_config.h"

namespace wordsky::sdk {
namespace {

TEST(StorePage, OpensTheStoreElseTheDownloadPageTheRemoteConfigurationNames) {
    struct Case {
        const char* what;
        std::string storeLink;
        std::optional<nlohmann::json> published;  ///< none: no remote configuration at all
        std::string opened;
    };
    // The first case has both a store link and a configured page, which proves the order. The last
    // configures a file address, which must be passed over for the built-in page and not opened.
    const Case cases[] = {
        {"a store", "https://store.example.org/wordsky",
         nlohmann::json{{"desktop_download_page", "https://downloads.example.net/wordsky"}},
         "https://store.example.org/wordsky"},
        {"a desktop with a page configured", "",
         nlohmann::json{{"desktop_download_page", "https://downloads.example.net/wordsky"}},
         "https://downloads.example.net/wordsky"},
        {"a desktop with nothing configured", "", nlohmann::json::object(),
         "https://wordsky.example.org/download"},
        {"a desktop without remote configuration", "", std::nullopt,
         "https://wordsky.example.org/download"},
        {"a configured page that is no web address", "",
         nlohmann::json{{"desktop_download_page", "file:///etc/passwd"}},
         "https://wordsky.example.org/download"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto opener = std::make_shared<RecordingUrlOpener>();
        StorePage store(c.storeLink, opener);
        ScriptedRemoteConfig config;
        if (c.published) config.setActive(*c.published);
        // A null pointer stands for having no remote configuration; opening must still succeed
        // then, with the built-in page.
        EXPECT_TRUE(store.openStorePage(c.published ? &config : nullptr));
        // Comparing the whole list also proves that exactly one address was opened.
        EXPECT_EQ(opener->opened, std::vector<std::string>{c.opened});
    }
}

}  // namespace
}  // namespace wordsky::sdk
