/*
 * Checks that stored settings keep their type and value, outlive the process that wrote them and
 * survive a damaged file. Each test points a store at prefs.db in a folder of its own and later
 * opens a second store on the same path, so what is read there comes from disk and not from the
 * first object's memory.
 */
#include "engine/prefs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "harness/scene_harness.h"

namespace wordsky {
namespace {

using harness::TempDir;

TEST(Prefs, TypedValuesWithDefaultsSurviveARestart) {
    TempDir dir;
    const auto file = dir.path() / "prefs.db";
    {
        Prefs p(file);
        EXPECT_EQ(p.getInt("privacyPolicy", -1), -1);
        EXPECT_FALSE(p.hasKey("privacyPolicy"));
        p.setInt("privacyPolicy", 1);
        p.setFloat("soundVolume", 0.25f);
        // The non-ASCII letters and both kinds of quotes check that text is stored unaltered,
        // whatever the storage syntax is.
        p.setString("userName", "Çağlar \"the\" 'one'");
        p.setString("gone", "x");
        p.deleteKey("gone");
    }
    Prefs p(file);
    EXPECT_EQ(p.getInt("privacyPolicy", -1), 1);
    EXPECT_FLOAT_EQ(p.getFloat("soundVolume", 1.0f), 0.25f);
    EXPECT_EQ(p.getString("userName"), "Çağlar \"the\" 'one'");
    EXPECT_FALSE(p.hasKey("gone"));
    // A key stored with one type reads as missing through another.
    EXPECT_EQ(p.getInt("userName", 7), 7);
    EXPECT_EQ(p.getString("privacyPolicy", "none"), "none");
    // The deleted key is not counted, and the reads with defaults above added no entries.
    EXPECT_EQ(p.entries().size(), 3u);
}

TEST(Prefs, AWriteIsDurableWhenTheCallReturnsEvenUnderSigkill) {
    TempDir dir;
    const auto file = dir.path() / "prefs.db";
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // The fork comes before any store is opened, so the child's store is wholly its own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        Prefs p(file);
        p.setString("userID", "abc123");
        p.setInt("currentRuby", 42);
        const char done = 1;
        (void)!write(pipeFds[1], &done, 1);
        // Waiting here keeps the store's destructor from running, so nothing can be saved by an
        // orderly close.
        pause();  // killed here, with the store still open
        _exit(0);
    }
    // With the parent's write end closed, a child that dies early makes the read return 0 instead
    // of blocking for good.
    close(pipeFds[1]);
    char done = 0;
    ASSERT_EQ(read(pipeFds[0], &done, 1), 1);
    kill(child, SIGKILL);
    int status = 0;
    // The child must be gone before the store is opened again; the check after it confirms that
    // the signal ended it.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    Prefs p(file);
    EXPECT_EQ(p.getString("userID"), "abc123");
    EXPECT_EQ(p.getInt("currentRuby"), 42);
}

TEST(Prefs, AnUnreadableStoreIsMovedAsideAndAFreshOneUsed) {
    TempDir dir;
    const auto file = dir.path() / "prefs.db";
    std::ofstream(file) << "this is not a database, just some bytes that a crash left behind";
    Prefs p(file);
    p.setInt("targetLanguage", 3);
    EXPECT_EQ(p.getInt("targetLanguage"), 3);
    int aside = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        // Exactly one file with this prefix must exist and still hold the old bytes, so the
        // damaged data is kept and not overwritten.
        if (e.path().filename().string().starts_with("prefs.db.broken-")) {
            ++aside;
            std::ifstream in(e.path());
            std::string text((std::istreambuf_iterator<char>(in)), {});
            EXPECT_TRUE(text.starts_with("this is not a database"));
        }
    }
    EXPECT_EQ(aside, 1);
    Prefs reopened(file);
    EXPECT_EQ(reopened.getInt("targetLanguage"), 3);
}

}  // namespace
}  // namespace wordsky
