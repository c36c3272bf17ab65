// The real morvenkast-native on Qt's offscreen platform: how its run ends when the station's
// data cannot be opened, with and without a restore point, and the self-test's exit.

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class NativeProgram : public testing::Test {
  protected:
    std::map<std::string, std::optional<std::string>> env(
        std::map<std::string, std::optional<std::string>> extra = {}) {
        std::map<std::string, std::optional<std::string>> out = {
            {"HOME", home.path().string()},
            {"XDG_DATA_HOME", (home / "share").string()},
            {"MORVENKAST_DATA_DIR", data.path().string()},
            {"MORVENKAST_INGRESS_PORT", "0"},
            {"MORVENKAST_DISCOVERY_PORT", "0"},
            {"MORVENKAST_DISCOVERY_TARGETS", "none"},
            {"MORVENKAST_NATIVE_WINDOWED", "1"},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"QT_QUICK_BACKEND", "software"},
        };
        for (auto& [name, value] : extra) out[name] = value;
        return out;
    }

    std::string selector_log() {
        std::ifstream in(home / "share/morvenkast-desktop/logs/runtime-selector.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    bool wait_for_log(const std::string& wanted) {
        for (int i = 0; i < 600; ++i) {
            if (selector_log().find(wanted) != std::string::npos) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    // A database path the station cannot open: a folder stands where the file belongs.
    void break_database() { fs::create_directories(data / "client_data.db" / "x"); }

    support::TempDir home;
    support::TempDir data;
};

TEST_F(NativeProgram, UnopenableDataWithoutARestorePointStaysOpenToSayWhyAndEndsWithCode3) {
    break_database();
    support::ProgramRun run(MORVENKAST_NATIVE_PROGRAM, {}, env());
    // The window stays up with the error until the operator closes it.
    ASSERT_TRUE(wait_for_log("native runtime initialization failed; no restore point: "))
        << selector_log();
    run.send_signal(SIGTERM);
    EXPECT_EQ(run.wait_exit(60s), 3);
    EXPECT_NE(selector_log().find("standalone native runtime failed: initialize native Native "
                                  "runtime: "),
              std::string::npos)
        << selector_log();
}

TEST_F(NativeProgram, UnopenableDataWithARestorePointOpensRecoveryAndStopsCleanly) {
    break_database();
    fs::create_directories(data / "updates");
    std::ofstream(data / "updates/last-transaction.json") << "{}";
    support::ProgramRun run(MORVENKAST_NATIVE_PROGRAM, {}, env());
    ASSERT_TRUE(wait_for_log("native runtime initialization failed; entering recovery mode: "))
        << selector_log();
    run.send_signal(SIGTERM);
    EXPECT_EQ(run.wait_exit(60s), 0);
    EXPECT_NE(selector_log().find("standalone native runtime stopped cleanly"), std::string::npos);
}

TEST_F(NativeProgram, BackEndModeStopsInOrderOnSigterm) {
    support::ProgramRun run(MORVENKAST_NATIVE_PROGRAM, {}, env());
    // The database exists once the back end is up.
    for (int i = 0; i < 600 && !fs::exists(data / "client_data.db"); ++i) {
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(fs::exists(data / "client_data.db"));
    run.send_signal(SIGTERM);
    EXPECT_EQ(run.wait_exit(60s), 0);
    EXPECT_NE(selector_log().find("standalone native runtime stopped cleanly"), std::string::npos);
}

TEST_F(NativeProgram, TheSelfTestOpensNoDataAndExitsZero) {
    support::ProgramRun run(MORVENKAST_NATIVE_PROGRAM, {},
                            env({{"MORVENKAST_NATIVE_SELF_TEST", ""}}));
    EXPECT_EQ(run.wait_exit(60s), 0);
    EXPECT_TRUE(fs::is_empty(data.path()));
    EXPECT_NE(selector_log().find("starting standalone native sidecar backend="),
              std::string::npos);
}

}  // namespace
