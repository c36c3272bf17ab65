#include "platform/fs/fs.h"
#include "platform/fs/stick.h"
#include "tests/support/io_fault.h"
#include "tests/support/stuck_stick.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <csignal>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string_view>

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

int entries_in(const fs::path& folder) {
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(folder)) ++entries;
    return entries;
}

// A disk that fills up or a folder that refuses new files: the write fails with a text that
// says which step failed and why, and the settings file keeps its old content.
TEST(AtomicWrite, IoFaultsLeaveTheOldFileAndSayWhy) {
    struct Case {
        const char* name;
        std::optional<std::uint64_t> file_size_limit;
        bool read_only_folder;
        const char* expected_prefix;
        const char* expected_cause;
    } cases[] = {
        {"full disk", 16 * 1024, false, "failed to flush ", "File too large"},
        {"read-only folder", std::nullopt, true, "failed to create ", "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        support::TempDir dir;
        const fs::path target = dir / "data/printer-config.json";
        ASSERT_TRUE(platform::fs::write_file_atomic(target, "old"));
        support::IoFault fault{c.file_size_limit};
        if (c.read_only_folder) fault.read_only_folder = target.parent_path();
        const std::string error = support::run_with_io_fault(fault, [&] {
            auto r = platform::fs::write_file_atomic(target, std::string(64 * 1024, 'n'));
            return r ? std::string("written") : r.error().text;
        });
        EXPECT_TRUE(error.starts_with(c.expected_prefix)) << error;
        EXPECT_NE(error.find(c.expected_cause), std::string::npos) << error;
        EXPECT_EQ(support::read_text(target), "old");
        EXPECT_EQ(entries_in(target.parent_path()), 1);  // no temporary file left behind
    }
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

// More than one buffer's worth, so the copy loop runs more than once.
const std::string kLargeContent = [] {
    std::string text;
    for (int i = 0; text.size() < 200 * 1024; ++i) text += std::to_string(i) + ',';
    return text;
}();

TEST(DurableCopy, CopiesEveryByteWithTheSourcePermissionsIntoNewFolders) {
    for (fs::perms mode : {fs::perms(0755), fs::perms(0640)}) {
        support::TempDir dir;
        const fs::path source = dir / "morvenkast-maintenance";
        support::write_text(source, kLargeContent);
        fs::permissions(source, mode);
        const fs::path copy = dir / "saved/a/b/morvenkast-maintenance";
        ASSERT_TRUE(platform::fs::copy_file_durable(source, copy));
        EXPECT_EQ(support::read_text(copy), kLargeContent);
        EXPECT_EQ(fs::status(copy).permissions(), mode);
        // A second copy over the first replaces its content, not appends to it.
        support::write_text(source, "short");
        ASSERT_TRUE(platform::fs::copy_file_durable(source, copy));
        EXPECT_EQ(support::read_text(copy), "short");
    }
}

// Each failure names its step (callers word the file names themselves) with the system's text.
TEST(DurableCopy, FailuresNameTheStepWithTheSystemText) {
    using Step = platform::fs::CopyStep;
    struct Case {
        const char* name;
        const char* source;
        const char* destination;
        support::IoFault fault;
        Step step;
        const char* cause;
        bool copy_created;
    } cases[] = {
        {"missing source",
         "absent",
         "out/copy",
         {},
         Step::open_source,
         "No such file or directory",
         false},
        {"folder as source", "folder", "out/copy", {}, Step::copy, "Is a directory", false},
        {"parent is a file",
         "file",
         "file/copy",
         {},
         Step::create_folder,
         "Not a directory",
         false},
        {"full disk",
         "file",
         "out/copy",
         {16 * 1024, std::nullopt},
         Step::copy,
         "File too large",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        support::TempDir dir;
        fs::create_directories(dir / "folder");
        fs::create_directories(dir / "out");
        support::write_text(dir / "file", kLargeContent);
        const std::string answer = support::run_with_io_fault(c.fault, [&] {
            auto r = platform::fs::copy_file_durable(dir / c.source, dir / c.destination);
            if (r) return std::string("copied");
            return std::to_string(static_cast<int>(r.error().step)) + ":" + r.error().text;
        });
        const std::string step = std::to_string(static_cast<int>(c.step)) + ":";
        EXPECT_TRUE(answer.starts_with(step)) << answer;
        EXPECT_NE(answer.find(c.cause), std::string::npos) << answer;
        EXPECT_EQ(fs::exists(dir / c.destination), c.copy_created);
    }
}

TEST(ReadFile, MissingFileIsReportedAsNotFound) {
    support::TempDir dir;
    auto r = platform::fs::read_file(dir / "absent");
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().has_prefix("not found: "));
}

// A stick whose read or open never returns: the call gives up once the station stops, or once
// the stick has not answered within the answer limit, and leaves the hanging read behind; a
// good file on the same stick, a named pipe and a device are answered at once.
// When its time is up, a child that has gone quiet hangs and one that still answers crawls,
// however late the quiet one's first answer came: a busy machine starts a child late.
TEST(BoundedChild, ATimeUpIsToldAsAHangOrASlowStickByHowTheChildAnswered) {
    using namespace std::chrono_literals;
    using platform::fs::GiveUp;
    const struct {
        const char* name;
        std::function<int(int)> body;
        GiveUp why;
    } cases[] = {
        {"answers once after a while, then hangs",
         [](int out) {
             ::usleep(200'000);
             (void)::write(out, "s", 1);
             for (;;) ::pause();
             return 0;
         },
         GiveUp::no_answer},
        {"answers every 50 ms and never ends",
         [](int out) {
             for (;;) {
                 (void)::write(out, "b", 1);
                 ::usleep(50'000);
             }
             return 0;
         },
         GiveUp::too_slow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ended =
            platform::fs::run_bounded_child(c.body, {.time_limit = 2s, .answer_limit = 2s});
        ASSERT_FALSE(ended);
        EXPECT_EQ(ended.error().why, c.why) << ended.error().text;
    }
}

TEST(BoundedRead, AStickThatNeverAnswersHoldsNeitherTheCallerNorTheStop) {
    using namespace std::chrono_literals;
    using platform::fs::ReadRefusal;
    support::TempDir dir;
    auto stick = std::make_unique<support::StuckStick>(
        dir.path(), std::vector<std::string>{"stuck-read.mks", "open:stuck-open.mks"});
    if (!stick->made()) GTEST_SKIP() << stick->why_not();
    const fs::path stick_path = stick->path();
    for (const char* name : {"stuck-read.mks", "stuck-open.mks", "good.mks"}) {
        support::write_text(stick->files() / name, "{\"data\": 1}");
    }
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);

    std::atomic<bool> stopping{false};
    const struct {
        const char* name;
        fs::path file;
        bool stop;  // the station is asked to stop while the read hangs
        std::expected<std::string, ReadRefusal> outcome;
    } cases[] = {
        {"a read that never returns, stopped", stick_path / "stuck-read.mks", true,
         std::unexpected(ReadRefusal::stopped)},
        {"a read that never returns", stick_path / "stuck-read.mks", false,
         std::unexpected(ReadRefusal::no_answer)},
        {"an open that never returns, stopped", stick_path / "stuck-open.mks", true,
         std::unexpected(ReadRefusal::stopped)},
        {"an open that never returns", stick_path / "stuck-open.mks", false,
         std::unexpected(ReadRefusal::no_answer)},
        {"a good file beside them", stick_path / "good.mks", false, "{\"data\": 1}"},
        {"a named pipe", dir / "pipe", false, std::unexpected(ReadRefusal::not_regular)},
        {"a device", "/dev/zero", false, std::unexpected(ReadRefusal::not_regular)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stopping = false;
        // Only the stick that is to be found silent gets a short answer limit: the others must
        // not be judged silent on a busy machine.
        const bool silent = !c.outcome && c.outcome.error() == ReadRefusal::no_answer;
        auto read = std::async(std::launch::async, [&] {
            return platform::fs::read_bounded_file(
                c.file, {1024, std::chrono::minutes(5), [&] { return stopping.load(); },
                         silent ? 300ms : std::chrono::milliseconds(5min)});
        });
        if (c.stop) {
            EXPECT_NE(read.wait_for(100ms), std::future_status::ready) << "the read did not hang";
            stopping = true;
        }
        const bool answered = read.wait_for(60s) == std::future_status::ready;
        EXPECT_TRUE(answered) << "the caller still waits for the stick";
        if (!answered) stick.reset();  // the hanging read fails once its file system goes
        auto outcome = read.get();
        if (c.outcome) {
            ASSERT_TRUE(outcome) << outcome.error().text;
            EXPECT_EQ(*outcome, *c.outcome);
        } else {
            ASSERT_FALSE(outcome);
            EXPECT_EQ(outcome.error().why, c.outcome.error()) << outcome.error().text;
        }
        if (!stick) break;
    }
}

// A stick whose folder creation, file creation, write, flush or look-up never returns: the
// caller gives up once the stick has not answered within the answer limit, or once the station
// stops, and the target keeps its old content (or stays absent), never a part of the new one. A
// write and look-ups beside them on the same stick are answered as on a good one.
TEST(BoundedWrite, AStickThatNeverAnswersHoldsNoCallerAndLeavesNoPartUnderTheName) {
    using namespace std::chrono_literals;
    using platform::fs::FileKind;
    using platform::fs::GiveUp;
    using platform::fs::WriteRefusal;
    support::TempDir dir;
    auto stick = std::make_unique<support::StuckStick>(
        dir.path(), std::vector<std::string>{"mkdir:mkdir/*", "create:create/*", "write:write/*",
                                             "fsync:fsync/*", "lookup:lookup/*"});
    if (!stick->made()) GTEST_SKIP() << stick->why_not();
    for (const char* folder : {"create", "write", "fsync", "good", "lookup"}) {
        support::write_text(stick->files() / folder / "report.mkr", "old");
    }
    std::atomic<bool> stopping{false};
    const std::string content(3u << 20, 'n');  // more than one flushed piece

    const struct {
        const char* name;
        const char* target;
        bool stop;
        std::optional<WriteRefusal> refusal;  // none: written
    } writes[] = {
        {"a folder creation that never returns", "mkdir/new/report.mkr", false,
         WriteRefusal::no_answer},
        {"a create that never returns", "create/report.mkr", false, WriteRefusal::no_answer},
        {"a write that never returns", "write/report.mkr", false, WriteRefusal::no_answer},
        {"a flush that never returns", "fsync/report.mkr", false, WriteRefusal::no_answer},
        {"a write that never returns, stopped", "write/report.mkr", true, WriteRefusal::stopped},
        {"a good folder beside them", "good/report.mkr", false, std::nullopt},
    };
    for (const auto& c : writes) {
        SCOPED_TRACE(c.name);
        stopping = false;
        const bool silent = c.refusal == WriteRefusal::no_answer;
        auto write = std::async(std::launch::async, [&] {
            return platform::fs::write_bounded_file(
                stick->path() / c.target, content,
                {std::chrono::minutes(5), [&] { return stopping.load(); },
                 silent ? 300ms : std::chrono::milliseconds(5min)});
        });
        if (c.stop) {
            EXPECT_NE(write.wait_for(100ms), std::future_status::ready) << "the write did not hang";
            stopping = true;
        }
        const bool answered = write.wait_for(60s) == std::future_status::ready;
        EXPECT_TRUE(answered) << "the caller still waits for the stick";
        if (!answered) stick.reset();  // the hanging call fails once its file system goes
        auto outcome = write.get();
        if (!stick) break;
        const fs::path kept = stick->files() / c.target;
        if (!c.refusal) {
            ASSERT_TRUE(outcome) << outcome.error().text;
            EXPECT_EQ(support::read_text(kept), content);
            int entries = 0;
            for ([[maybe_unused]] auto& e : fs::directory_iterator(kept.parent_path())) ++entries;
            EXPECT_EQ(entries, 1) << "a temporary file was left";
            continue;
        }
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().why, *c.refusal) << outcome.error().text;
        if (std::string_view(c.target).starts_with("mkdir/")) {
            EXPECT_FALSE(fs::exists(kept));
        } else {
            EXPECT_EQ(support::read_text(kept), "old");
        }
    }
    if (!stick) return;

    ASSERT_EQ(::mkfifo((stick->files() / "good/pipe").c_str(), 0600), 0);
    const struct {
        const char* name;
        fs::path path;
        std::expected<FileKind, GiveUp> outcome;
    } look_ups[] = {
        {"a file", stick->path() / "good/report.mkr", FileKind::regular},
        {"a folder", stick->path() / "good", FileKind::folder},
        {"a named pipe", stick->path() / "good/pipe", FileKind::other},
        {"nothing", stick->path() / "good/gone.mkr", FileKind::missing},
        {"a look-up that never returns", stick->path() / "lookup/report.mkr",
         std::unexpected(GiveUp::no_answer)},
    };
    for (const auto& c : look_ups) {
        SCOPED_TRACE(c.name);
        const bool silent = !c.outcome;
        auto look = std::async(std::launch::async, [&] {
            return platform::fs::look_up_bounded(
                c.path, {std::chrono::minutes(5), {}, silent ? 300ms : std::chrono::minutes(5)});
        });
        const bool answered = look.wait_for(60s) == std::future_status::ready;
        EXPECT_TRUE(answered) << "the caller still waits for the stick";
        if (!answered) stick.reset();
        auto outcome = look.get();
        if (!stick) break;
        if (c.outcome) {
            ASSERT_TRUE(outcome) << outcome.error().text;
            EXPECT_EQ(*outcome, *c.outcome);
        } else {
            ASSERT_FALSE(outcome);
            EXPECT_EQ(outcome.error().why, c.outcome.error()) << outcome.error().text;
        }
    }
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
