/*
 * Writes through the runtime log into real files below a temporary folder and reads them back, so
 * the checks cover the bytes on disk. Tests that need old files lay them down first, then open the
 * logger, write, and compare the current log with the previous one it is rotated into. The time at
 * the start of a line differs from run to run, so it is cut off before texts are compared.
 */
#include "webview/lifecycle/runtime_log.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lifecycle::kRuntimeLogRotateBytes;

// A line without a space comes back whole, since npos + 1 wraps to 0.
std::string strip_time(const std::string& line) {
    return line.substr(line.find(' ') + 1);
}

std::vector<std::string> lines(const fs::path& path) {
    std::istringstream in(support::read_text(path));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class RuntimeLog : public testing::Test {
  protected:
    // Unless a test made them, the folder and its parents do not exist yet, so opening has to
    // create them. A failure is recorded and null returned, because the ASSERT macros need a void
    // function.
    std::shared_ptr<lifecycle::RuntimeState> open() {
        auto state = lifecycle::open_runtime_logger(dir_ / "a/b/logs");
        EXPECT_TRUE(state) << state.error().text;
        return state ? *state : nullptr;
    }
    fs::path current() const { return dir_ / "a/b/logs/morvenkast-webview.log"; }
    fs::path previous() const { return dir_ / "a/b/logs/morvenkast-webview.previous.log"; }
    support::TempDir dir_;
};

TEST_F(RuntimeLog, LinesCarryTimeLevelAndCleanedMessage) {
    auto state = open();
    ASSERT_TRUE(state);
    ASSERT_TRUE(lifecycle::write_runtime_log(*state, "INFO", "Webview runtime started"));
    // The line break is dropped before the level is cut to 12 characters, which gives ERROR-LEVEL-
    // with its last dash. The message loses CR and LF but keeps its tab.
    ASSERT_TRUE(lifecycle::write_runtime_log(*state, "ERR\nOR-LEVEL-TOO-LONG", "a\r\nb\tc\0d"));
    ASSERT_TRUE(lifecycle::log_data_directory(*state, "/data/dir"));
    auto got = lines(current());
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(strip_time(got[0]), "[INFO] Webview runtime started");
    EXPECT_EQ(strip_time(got[1]), "[ERROR-LEVEL-] ab\tc");
    EXPECT_EQ(strip_time(got[2]), "[INFO] legacy-compatible data directory: /data/dir");
    // Milliseconds since 1970 have 13 digits today; a time written in seconds would stay far below
    // the bound.
    const auto ms = std::stoull(got[0].substr(0, got[0].find(' ')));
    EXPECT_GT(ms, 1'600'000'000'000ull);
}

TEST_F(RuntimeLog, MessageIsCutAtCharactersNotBytes) {
    std::string message;
    for (int i = 0; i < 8200; ++i) message += "\xD0\xB9";  // two bytes each
    // 8200 characters cut to 8192 leave 16384 bytes; a cut at bytes would leave 8192.
    EXPECT_EQ(lifecycle::clean_log_field(message, 8192).size(), 8192u * 2);
    EXPECT_EQ(lifecycle::clean_log_field("\xD0\xB9\xD0\xB9", 1), "\xD0\xB9");
}

TEST_F(RuntimeLog, RotatesOnlyWhenTheLinePassesTheLimit) {
    // "<13-digit ms> [INFO] x\n" is 23 bytes while the clock has 13 digits.
    const std::uint64_t line = 23;
    // With extra 0 the write fills the file to exactly the limit and nothing moves. With extra 1
    // it would pass by one byte, so the full file replaces the older previous one and the new file
    // holds just the 23-byte line.
    for (std::uint64_t extra : {0u, 1u}) {
        fs::remove_all(dir_ / "a");
        support::write_text(current(), std::string(kRuntimeLogRotateBytes - line + extra, 'o'));
        support::write_text(previous(), "older");
        auto state = open();
        ASSERT_TRUE(lifecycle::write_runtime_log(*state, "INFO", "x"));
        if (extra == 0) {
            EXPECT_EQ(fs::file_size(current()), kRuntimeLogRotateBytes);
            EXPECT_EQ(support::read_text(previous()), "older");
        } else {
            EXPECT_EQ(fs::file_size(previous()), kRuntimeLogRotateBytes - line + 1);
            EXPECT_EQ(fs::file_size(current()), line);
        }
    }
}

TEST_F(RuntimeLog, OversizedFileFromEarlierRunIsRotatedAtFirstWrite) {
    support::write_text(current(), std::string(kRuntimeLogRotateBytes + 10, 'o'));
    auto state = open();
    ASSERT_TRUE(lifecycle::write_runtime_log(*state, "WARN", "fresh"));
    EXPECT_EQ(fs::file_size(previous()), kRuntimeLogRotateBytes + 10);
    EXPECT_EQ(strip_time(lines(current()).at(0)), "[WARN] fresh");
}

TEST_F(RuntimeLog, PreviousFileThatCannotGoFailsEveryWriteAndKeepsTheFile) {
    support::write_text(current(), std::string(kRuntimeLogRotateBytes, 'o'));
    support::write_text(previous() / "held", "x");  // a folder in the way cannot be removed
    auto state = open();
    // The second write must fail like the first: a failed rotation is not taken as done.
    for (int i = 0; i < 2; ++i) {
        auto r = lifecycle::write_runtime_log(*state, "INFO", "x");
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().has_prefix("failed to remove previous runtime log " +
                                         previous().string() + ": "))
            << r.error().text;
    }
    EXPECT_EQ(fs::file_size(current()), kRuntimeLogRotateBytes);
}

TEST_F(RuntimeLog, UncreatableFolderIsReported) {
    support::write_text(dir_ / "file", "x");
    auto state = lifecycle::open_runtime_logger(dir_ / "file/logs");
    ASSERT_FALSE(state);
    EXPECT_TRUE(state.error().has_prefix("failed to create log directory " +
                                         (dir_ / "file/logs").string() + ": "));
}

TEST_F(RuntimeLog, ConcurrentWritersProduceWholeLines) {
    auto state = open();
    // The 1000 lines of 322 bytes must fit below the rotation limit, since the count is taken from
    // the current file alone.
    constexpr int kPerThread = 500;
    auto writer = [&](char c) {
        for (int i = 0; i < kPerThread; ++i) {
            (void)lifecycle::write_runtime_log(*state, "INFO", std::string(300, c));
        }
    };
    { std::jthread a(writer, 'a'), b(writer, 'b'); }
    auto got = lines(current());
    ASSERT_EQ(got.size(), 2u * kPerThread);
    for (const auto& line : got) {
        const auto msg = strip_time(line).substr(7);
        EXPECT_TRUE(msg == std::string(300, 'a') || msg == std::string(300, 'b')) << line;
    }
}

}  // namespace
