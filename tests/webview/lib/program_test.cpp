// morvenkast_webview as a whole: the UI runtime choice, its exit codes and selector log, and
// the headless shell with its IPC and orderly shutdown, run as a real process on temporary
// folders with a small script standing in for the native station.

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>
#include <algorithm>
#include <future>

#include <sstream>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const fs::path kProgram = MORVENKAST_WEBVIEW_PROGRAM;
// The port follows this prefix directly, so ready_port cuts the line at its length.
// SetupFailureEndsTheProgram looks for the same text to show that the shell never got this far.
constexpr const char* kReady = "webview shell listening on http://127.0.0.1:";
constexpr const char* kToken = "test-token-1234";

// With drop_time, each line loses everything up to and including its first space, so the tests can
// compare whole lines without the time. A line with no space stays as it is: find gives npos, and
// npos + 1 wraps to 0, which erases nothing.
std::vector<std::string> lines_of(const fs::path& path, bool drop_time) {
    std::istringstream in(support::read_text(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (drop_time) line.erase(0, line.find(' ') + 1);
        lines.push_back(line);
    }
    return lines;
}

class Station : public testing::Test {
  protected:
    void SetUp() override {
        native_ = dir_ / "native-standin";
        // Plays the native station: records how it was started, then does what MODE says.
        support::write_text(native_,
                            "#!/bin/sh\n"
                            "printf '%s|%s' \"$MORVENKAST_UI_RUNTIME\" \"$*\" > \"$STANDIN_OUT\"\n"
                            "case \"$STANDIN_MODE\" in\n"
                            "  run) exec sleep 20 ;;\n"
                            "  *) exit \"$STANDIN_MODE\" ;;\n"
                            "esac\n");
        ::chmod(native_.c_str(), 0755);
    }

    std::map<std::string, std::optional<std::string>> env(const char* mode = "0") const {
        return {
            {"XDG_DATA_HOME", (dir_ / "xdg").string()},
            {"MORVENKAST_DATA_DIR", (dir_ / "data").string()},
            {"MORVENKAST_NATIVE_EXECUTABLE", native_.string()},
            {"MORVENKAST_WEBVIEW_HEADLESS", "1"},
            {"MORVENKAST_IPC_TOKEN", kToken},
            {"MORVENKAST_IPC_PORT", std::nullopt},
            {"MORVENKAST_UI_RUNTIME", std::nullopt},
            {"MORVENKAST_UI_FALLBACK", std::nullopt},
            {"MORVENKAST_RUNTIME_PROBE_PATH", std::nullopt},
            {"STANDIN_MODE", mode},
            {"STANDIN_OUT", (dir_ / "standin.txt").string()},
        };
    }

    // The log lies below XDG_DATA_HOME, so removing "xdg" between runs starts it afresh, while two
    // runs on the same folder add to one log.
    std::vector<std::string> selector_log() const {
        return lines_of(dir_ / "xdg/morvenkast-desktop/logs/runtime-selector.log", true);
    }
    std::vector<std::string> runtime_log() const {
        return lines_of(dir_ / "xdg/com.morvenkast.desktop/logs/morvenkast-webview.log", true);
    }

    // Waits for the ready line and answers the port.
    static int ready_port(support::ProgramRun& run) {
        // Returns 0 when the line does not come in time, which is why callers assert a port above
        // 0 before they connect. stoi stops at the first character that is not a digit, so text
        // after the port does no harm.
        auto line = run.wait_for_line(kReady, 10s);
        if (!line) return 0;
        return std::stoi(line->substr(std::string(kReady).size()));
    }

    // The shutdown's own lines, in order; the modules' lines between them are left out.
    std::vector<std::string> shutdown_tail() const {
        // Keeps the last six matching lines, the five stages and the closing line, to be compared
        // with kShutdownLines. With fewer than six it returns what there is, so the comparison
        // fails and shows which stages were reached. A stage added to the shutdown changes both
        // the 6 here and that list.
        std::vector<std::string> stages;
        for (const auto& line : runtime_log()) {
            if (line.find("shutdown stage complete") != std::string::npos ||
                line == "[INFO] runtime shutdown complete") {
                stages.push_back(line);
            }
        }
        if (stages.size() < 6) return stages;
        return {stages.end() - 6, stages.end()};
    }

    support::TempDir dir_;
    fs::path native_;
};

// The order is part of what is tested. The first entry also marks where the shutdown begins when a
// test checks that the exit request was logged before it.
const std::vector<std::string> kShutdownLines = {
    "[INFO] shutdown stage complete: ingress",  "[INFO] shutdown stage complete: telemetry",
    "[INFO] shutdown stage complete: network",  "[INFO] shutdown stage complete: scale",
    "[INFO] shutdown stage complete: printers", "[INFO] runtime shutdown complete",
};

// Covers the ways a native station that can be started ends the choice without the shell: it
// finishes at once with 0, it fails while fallback is off, or it keeps running and the program
// leaves it behind.
TEST_F(Station, NativeStationOutcomesGiveExitCodesAndSelectorLines) {
    struct Case {
        const char* mode;
        std::vector<std::string> args;
        int exit_code;
        std::string last_line;
    };
    const Case cases[] = {
        {"0", {}, 0, "native sidecar completed during startup with exit=0"},
        {"3",
         {"--no-ui-fallback"},
         4,
         "Native sidecar exited during startup with status exit code: 3; fallback is disabled"},
        {"run",
         {"--ui-runtime", "native", "--ui-fallback", "--keep=1"},
         0,
         "native sidecar started pid="},
    };
    for (const auto& c : cases) {
        // Each case expects exactly two selector lines. Without this the second case would find
        // the first one's lines as well and count four.
        fs::remove_all(dir_ / "xdg");
        support::ProgramRun run(kProgram, c.args, env(c.mode));
        ASSERT_EQ(run.wait_exit(10s), c.exit_code) << c.mode;
        auto log = selector_log();
        ASSERT_EQ(log.size(), 2u) << c.mode;
        EXPECT_TRUE(log[0].starts_with("selected=native source=")) << log[0];
        EXPECT_NE(log[0].find("native_sidecar=true"), std::string::npos) << log[0];
        // Only the start is compared, because the line for a running child goes on with a process
        // id that differs from run to run.
        EXPECT_TRUE(log[1].starts_with(c.last_line)) << log[1];
        if (std::string(c.mode) == "run") {
            // The child got the selectors stripped and the native runtime in its environment.
            EXPECT_EQ(support::read_text(dir_ / "standin.txt"), "native|--ui-fallback --keep=1");
            // The + 4 skips "pid=" itself. The script replaces its shell by exec, so this id
            // belongs to the sleep, and killing it leaves no process of the test behind.
            const int pid = std::stoi(log[1].substr(log[1].find("pid=") + 4));
            ::kill(pid, SIGKILL);
        }
    }
}

// Fallback is switched off through the environment here, not by an argument, and a missing
// executable gives the same exit code 4 as one that fails at startup.
TEST_F(Station, MissingNativeStationWithoutFallbackExitsWithFour) {
    auto e = env();
    e["MORVENKAST_NATIVE_EXECUTABLE"] = (dir_ / "absent").string();
    e["MORVENKAST_UI_FALLBACK"] = "false";
    support::ProgramRun run(kProgram, {}, e);
    ASSERT_EQ(run.wait_exit(10s), 4);
    EXPECT_EQ(selector_log(),
              (std::vector<std::string>{
                  "selected=native source=default fallback=false native_sidecar=false",
                  "morvenkast-native sidecar is missing next to the main executable; fallback is "
                  "disabled"}));
}

// The empty first probe argument is passed over in favour of the second, whose folder "p" does not
// exist yet and is created by the program.
TEST_F(Station, ProbeWritesFileOrExitsWithTwo) {
    support::ProgramRun ok(
        kProgram,
        {"--runtime-probe=", "--runtime-probe=" + (dir_ / "p/probe.json").string(), "--webview-ui"},
        env());
    ASSERT_EQ(ok.wait_exit(10s), 0);
    EXPECT_NE(support::read_text(dir_ / "p/probe.json").find("\"selectedRuntime\": \"webview\""),
              std::string::npos);

    // A plain file where the probe's folder should be makes creating that folder fail.
    support::write_text(dir_ / "blocker", "x");
    support::ProgramRun bad(kProgram, {"--runtime-probe=" + (dir_ / "blocker/probe.json").string()},
                            env());
    ASSERT_EQ(bad.wait_exit(10s), 2);
    // Both runs share one log folder, so a single line also shows that the successful probe wrote
    // nothing to the selector log.
    auto log = selector_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("runtime probe failed: create runtime probe directory: "))
        << log[0];
}

TEST_F(Station, FailingNativeStationFallsBackToShellAndSigtermShutsDownInOrder) {
    support::ProgramRun run(kProgram, {}, env("1"));
    ASSERT_GT(ready_port(run), 0) << run.output();
    EXPECT_EQ(
        selector_log().back(),
        "Native sidecar exited during startup with status exit code: 1; falling back to webview");
    // The set-up opened the station's database in the data folder before it became ready.
    EXPECT_TRUE(fs::exists(dir_ / "data" / "client_data.db"));
    run.send_signal(SIGTERM);
    ASSERT_EQ(run.wait_exit(10s), 0);
    auto log = runtime_log();
    // Nine is the two opening lines, the exit request and the six shutdown lines. The check also
    // guards the two index reads below.
    ASSERT_GE(log.size(), 9u);
    EXPECT_EQ(log[0], "[INFO] Webview runtime started");
    EXPECT_EQ(log[1], "[INFO] legacy-compatible data directory: " + (dir_ / "data").string());
    auto requested = std::find(log.begin(), log.end(), "[INFO] runtime exit requested by SIGTERM");
    // A missing request line gives end(), which is not before anything, so it fails here. A
    // missing first stage would pass this line but is caught by the comparison of the tail.
    EXPECT_TRUE(requested < std::find(log.begin(), log.end(), kShutdownLines.front()));
    EXPECT_EQ(shutdown_tail(), kShutdownLines);
}

// A selector without its value does not end the program: the complaint is logged first, then the
// shell is chosen although a native station is available. The source stays "default", since no
// valid choice was given.
TEST_F(Station, InvalidSelectorFallsBackToShell) {
    support::ProgramRun run(kProgram, {"--ui-runtime"}, env());
    ASSERT_GT(ready_port(run), 0);
    EXPECT_EQ(selector_log(),
              (std::vector<std::string>{
                  "invalid runtime selector: --ui-runtime requires 'webview' or 'native'; falling "
                  "back to webview",
                  "selected=webview source=default fallback=true native_sidecar=true"}));
    // SIGINT must end the shell with status 0, as SIGTERM does in the other tests.
    run.send_signal(SIGINT);
    EXPECT_EQ(run.wait_exit(10s), 0);
}

// Follows one shell from the printed address through refused and accepted calls to a quit asked
// for by the page, which must run the same stages as a signal.
TEST_F(Station, IpcNeedsTokenAndOwnOriginAndQuitRunsTheShutdown) {
    support::ProgramRun run(kProgram, {"--webview-ui"}, env());
    const int port = ready_port(run);
    ASSERT_GT(port, 0) << run.output();
    httplib::Client client("127.0.0.1", port);
    const std::string own = "http://127.0.0.1:" + std::to_string(port);
    // Headless, the whole address with the token is printed for the user to open.
    const std::string address = "station page: " + own + "/#token=" + kToken;
    EXPECT_EQ(run.wait_for_line(address, 10s), address);

    auto page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);

    struct Case {
        httplib::Headers headers;
        int status;
        std::string body;
    };
    // A refused token's answer names the station's language, for the page to say so in it.
    const Case cases[] = {
        {{},
         403,
         R"({"error":"forbidden: missing or wrong IPC token","language":"ru","ok":false})"},
        {{{"X-Morvenkast-Token", "wrong"}},
         403,
         R"({"error":"forbidden: missing or wrong IPC token","language":"ru","ok":false})"},
        {{{"X-Morvenkast-Token", kToken}, {"Origin", "http://evil.example"}},
         403,
         R"({"error":"forbidden: foreign origin","ok":false})"},
        {{{"X-Morvenkast-Token", kToken}, {"Origin", own}},
         200,
         R"({"error":"Command desktop_nothing not found","ok":false})"},
    };
    for (const auto& c : cases) {
        auto res = client.Post("/ipc/desktop_nothing", c.headers, "{}", "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_EQ(res->body, c.body);
    }

    // The reply must arrive whole before the program ends, so the answer is checked first and the
    // exit waited for afterwards.
    auto quit =
        client.Post("/ipc/desktop_quit_app", {{"X-Morvenkast-Token", kToken}, {"Origin", own}},
                    "{}", "application/json");
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->body, R"({"ok":true,"value":null})");
    ASSERT_EQ(run.wait_exit(10s), 0);
    auto log = runtime_log();
    // The log names who asked for the exit: "renderer" for a quit from the page, the signal's name
    // otherwise.
    auto requested = std::find(log.begin(), log.end(), "[INFO] runtime exit requested by renderer");
    auto first_stage = std::find(log.begin(), log.end(), kShutdownLines.front());
    EXPECT_TRUE(requested < first_stage);
    EXPECT_EQ(shutdown_tail(), kShutdownLines);
}

TEST_F(Station, SigtermWithThePageConnectedEndsItsEventStreamThenTheProgram) {
    support::ProgramRun run(kProgram, {"--webview-ui"}, env());
    const int port = ready_port(run);
    ASSERT_GT(port, 0) << run.output();
    // A page holds an idle kept-alive connection from its calls and the event stream.
    httplib::Client page("127.0.0.1", port);
    // The connection stays open and idle after this one answer, so the shutdown has to cope with a
    // client that sends nothing more.
    page.set_keep_alive(true);
    ASSERT_TRUE(page.Get("/"));
    // Declared before the future below, because the thread uses it by reference and the future's
    // destructor waits for that thread.
    std::promise<void> opened;
    // Get returns only once the event stream ends, so it runs on a thread and a client of its own.
    auto stream = std::async(std::launch::async, [&] {
        httplib::Client client("127.0.0.1", port);
        bool first = true;
        return client.Get(std::string("/ipc/events?token=") + kToken, [&](const char*, size_t) {
            // The callback runs for each piece received, but a promise may be set only once; a
            // second set_value would throw. Returning true keeps the stream being read.
            if (std::exchange(first, false)) opened.set_value();
            return true;
        });
    });
    // SIGTERM must wait for the first bytes, or it could arrive before the stream is open and the
    // test would show nothing about ending it.
    ASSERT_EQ(opened.get_future().wait_for(30s), std::future_status::ready);
    run.send_signal(SIGTERM);
    ASSERT_EQ(run.wait_exit(30s), 0) << run.output();
    // A whole response, its last chunk included: the station ended the stream itself, it did
    // not just drop with the process.
    const auto ended = stream.get();
    ASSERT_TRUE(ended) << httplib::to_string(ended.error());
    EXPECT_EQ(ended->status, 200);
    EXPECT_EQ(shutdown_tail(), kShutdownLines);
}

// With a plain file as XDG_DATA_HOME no folder can be made below it, so set-up fails. The program
// must end with 1 and never print the ready line.
TEST_F(Station, SetupFailureEndsTheProgram) {
    support::write_text(dir_ / "xdg-file", "x");
    auto e = env();
    e["XDG_DATA_HOME"] = (dir_ / "xdg-file").string();
    support::ProgramRun run(kProgram, {"--webview-ui"}, e);
    EXPECT_EQ(run.wait_exit(10s), 1);
    EXPECT_EQ(run.output().find(kReady), std::string::npos);
}

}  // namespace
