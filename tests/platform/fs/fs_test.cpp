#include "platform/fs/fs.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

namespace {

namespace fs = std::filesystem;

TEST(AtomicWrite, CreatesFolderChainAndLeavesNoTemporaryFile) {
    support::TempDir dir;
    fs::path target = dir / "a/b/c/settings.json";
    ASSERT_TRUE(platform::fs::write_file_atomic(target, "{}"));
    EXPECT_EQ(support::read_text(target), "{}");
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(target.parent_path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(AtomicWrite, FailedReplaceKeepsOldFileAndRemovesTemporary) {
    support::TempDir dir;
    fs::path target = dir / "settings.json";
    fs::create_directories(target);  // a folder in the way makes rename fail
    auto r = platform::fs::write_file_atomic(target, "new");
    ASSERT_FALSE(r);
    EXPECT_TRUE(
        r.error().text.starts_with("failed to replace " + target.string() + " atomically: "))
        << r.error().text;
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(AtomicWrite, TemporaryNamesAreUniqueAndBesideTheTarget) {
    fs::path a = platform::fs::temp_path_for("/x/printer-config.json");
    fs::path b = platform::fs::temp_path_for("/x/printer-config.json");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.parent_path(), fs::path("/x"));
    std::string prefix = ".printer-config.json." + std::to_string(::getpid()) + ".";
    EXPECT_TRUE(a.filename().string().starts_with(prefix)) << a;
    EXPECT_TRUE(a.filename().string().ends_with(".tmp"));
}

// A crashed process leaves its temporaries; a later process that gets the same pid must still
// save. The child plays that process: the names a pid-and-counter scheme would give it are
// taken before its first save.
TEST(AtomicWrite, LeftoverTemporariesOfAnEarlierProcessWithTheSamePidDoNotStopASave) {
    support::TempDir dir;
    const fs::path target = dir / "last-operator.json";
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string pid = std::to_string(::getpid());
        for (int n = 0; n < 64; ++n) {
            support::write_text(
                dir / (".last-operator.json." + pid + "." + std::to_string(n) + ".tmp"), "left");
        }
        bool saved = platform::fs::write_file_atomic(target, "{\"uuid\":\"op-1\"}").has_value();
        ::_exit(saved ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(support::read_text(target), "{\"uuid\":\"op-1\"}");
}

// A writer killed at an arbitrary moment must leave the old or the new content, never a mix.
TEST(AtomicWrite, KilledWriterLeavesOldOrNewContentNeverPartial) {
    support::TempDir dir;
    fs::path target = dir / "counter.json";
    const std::string old_content(200000, 'o');
    const std::string new_content(200000, 'n');
    ASSERT_TRUE(platform::fs::write_file_atomic(target, old_content));
    for (int round = 0; round < 20; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                (void)platform::fs::write_file_atomic(target, i % 2 ? old_content : new_content);
            }
        }
        ::usleep(2000 + round * 500);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        std::string now = support::read_text(target);
        ASSERT_TRUE(now == old_content || now == new_content) << "round " << round;
    }
}

TEST(ReadFile, MissingFileIsReportedAsNotFound) {
    support::TempDir dir;
    auto r = platform::fs::read_file(dir / "absent");
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().has_prefix("not found: "));
}

TEST(AppDataDir, XdgWinsThenHome) {
    {
        support::ScopedEnv xdg("XDG_DATA_HOME", "/data/xdg");
        EXPECT_EQ(*platform::fs::app_data_dir(), fs::path("/data/xdg"));
    }
    support::ScopedEnv xdg("XDG_DATA_HOME", "");
    support::ScopedEnv home("HOME", "/home/op");
    EXPECT_EQ(*platform::fs::app_data_dir(), fs::path("/home/op/.local/share"));
    support::ScopedEnv nohome("HOME", nullptr);
    EXPECT_FALSE(platform::fs::app_data_dir());
}

}  // namespace
