/*
 * Drives the app's quit request and checks what it leaves behind: the ordered shutdown stages in
 * the log, or an error when no runtime state was registered.
 */
#include "webview/lifecycle/shutdown.h"
#include "tests/support/temp_dir.h"
#include "webview/lifecycle/runtime_log.h"

#include <gtest/gtest.h>

#include <future>
#include <sstream>

namespace {

TEST(Shutdown, SecondQuitRequestIsAnsweredAndStartsNothing) {
    support::TempDir dir;
    shell::QueueLoop loop;
    shell::App app(loop);
    auto runtime = lifecycle::open_runtime_logger(dir.path());
    ASSERT_TRUE(runtime);
    // The request looks the runtime up among the app's states; without this line it is refused as
    // in the test below.
    app.states().manage(*runtime);

    ASSERT_TRUE(lifecycle::request_runtime_exit(app));
    // The repeat succeeds too, yet the log below holds one request and one run through the stages.
    ASSERT_TRUE(lifecycle::request_runtime_exit(app));
    EXPECT_EQ(loop.run(), 0);

    // Read once the loop has ended, when the last stage has been written.
    std::istringstream in(support::read_text(dir / "morvenkast-webview.log"));
    std::vector<std::string> got;
    for (std::string line; std::getline(in, line);) got.push_back(line.substr(line.find(' ') + 1));
    EXPECT_EQ(got, (std::vector<std::string>{
                       "[INFO] runtime exit requested by renderer",
                       "[INFO] shutdown stage complete: ingress",
                       "[INFO] shutdown stage complete: telemetry",
                       "[INFO] shutdown stage complete: network",
                       "[INFO] shutdown stage complete: scale",
                       "[INFO] shutdown stage complete: printers",
                       "[INFO] runtime shutdown complete",
                   }));
    EXPECT_TRUE((*runtime)->shutdown_requested.load());
}

TEST(Shutdown, QuitBeforeSetupIsRefused) {
    shell::QueueLoop loop;
    shell::App app(loop);
    auto r = lifecycle::request_runtime_exit(app);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "runtime state is not registered");
}

}  // namespace
