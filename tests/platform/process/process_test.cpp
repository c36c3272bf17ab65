/*
 * Starts real child processes and follows them from spawn through a wait to their reported end,
 * then checks that the process can raise its own descriptor limit. A program that cannot be
 * started is an error of spawn itself, whereas a child that ran reports its exit code or signal
 * through the wait's result. The limit test changes the whole test process, not a child.
 */
#include "platform/process/process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;
namespace proc = platform::process;

TEST(Process, ReportsExitCodeArgumentsAndEnvironment) {
    support::TempDir dir;
    proc::SpawnOptions opts;
    // With `sh -c`, the first argument after the script becomes $0 and the next $1. So $1 is
    // \"arg\", MK_VAR adds \"-env\", and the relative `out` lands in the working directory.
    opts.args = {"-c", "printf '%s' \"$1$MK_VAR\" > out; exit 7", "sh", "arg"};
    opts.env["MK_VAR"] = "-env";
    opts.working_dir = dir.path();
    auto child = proc::spawn("/bin/sh", opts);
    ASSERT_TRUE(child) << child.error().text;
    auto r = child->wait_for(10s);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->state, proc::WaitState::exited);
    EXPECT_EQ(r->exit_code, 7);
    EXPECT_EQ(r->describe(), "exit code 7");
    EXPECT_EQ(support::read_text(dir / "out"), "arg-env");
}

TEST(Process, MissingProgramFailsAtSpawn) {
    auto child = proc::spawn("/nonexistent/morvenkast-native");
    ASSERT_FALSE(child);
    EXPECT_EQ(child.error().text,
              "failed to start /nonexistent/morvenkast-native: No such file or directory");
}

TEST(Process, KilledChildReportsItsSignalAndStopsRunning) {
    auto child = proc::spawn("/bin/sleep", {.args = {"30"}});
    ASSERT_TRUE(child);
    EXPECT_TRUE(proc::is_running(child->pid()));
    // The child sleeps for 30 s, so a 50 ms wait ends with it still running: that is a successful
    // result with its own state, not an error.
    auto early = child->wait_for(50ms);
    ASSERT_TRUE(early);
    EXPECT_EQ(early->state, proc::WaitState::running);
    ASSERT_TRUE(child->kill());
    auto r = child->wait();
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->signal.has_value());
    EXPECT_EQ(*r->signal, 9);
    EXPECT_TRUE(r->describe().starts_with("terminated by signal 9")) << r->describe();
    // Checked after wait(), because a killed child that nobody has waited for still holds its
    // process id.
    EXPECT_FALSE(proc::is_running(child->pid()));
}

// A desktop session's soft limit under a far larger hard one: the process takes all it may.
TEST(Process, TheSoftLimitOfOpenFilesIsRaisedToTheHardOne) {
    rlimit session{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &session), 0);
    ASSERT_GE(session.rlim_max, 64u);
    // Half the hard limit keeps the start strictly below it, so there is something to raise: a
    // hard limit of 4096 gives 1024, one of 64 gives 32.
    session.rlim_cur = std::min<rlim_t>(1024, session.rlim_max / 2);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &session), 0);
    auto raised = proc::raise_descriptor_limit();
    ASSERT_TRUE(raised) << raised.error().text;
    EXPECT_EQ(raised->soft, session.rlim_max);
    EXPECT_EQ(raised->hard, session.rlim_max);
    rlimit now{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
    EXPECT_EQ(now.rlim_cur, session.rlim_max);
    EXPECT_EQ(now.rlim_max, session.rlim_max);
    // Raised already, it stays as it is.
    auto again = proc::raise_descriptor_limit();
    ASSERT_TRUE(again) << again.error().text;
    EXPECT_EQ(again->soft, session.rlim_max);
}

}  // namespace
