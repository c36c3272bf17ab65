// The list of owed labels is read beside the line's calls: the command layer on the shell's real
// IPC server, in process, with a real database file, while its main loop is kept busy (as a slow
// command there keeps it). The list is answered meanwhile; a call of the main loop waits for it.

#include "core/operational/shared_database.h"
#include "tests/support/temp_dir.h"
#include "webview/commands/commands.h"
#include "webview/shell/server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr const char* kToken = "0123456789abcdef";

TEST(OwedList, IsAnsweredWhileTheMainLoopServesAnotherCall) {
    support::TempDir dir;
    auto db = operational::open_shared_database(dir.path());
    ASSERT_TRUE(db) << db.error().text;
    shell::QueueLoop loop;
    shell::App app(loop);
    auto shared = std::make_shared<operational::SharedDatabase>(std::move(*db));
    app.states().manage(shared);
    commands::register_commands(app);
    std::jthread loop_thread([&loop] { loop.run(); });
    shell::IpcServer server(app, {0, kToken, shell::placeholder_assets()});
    auto port = server.start();
    ASSERT_TRUE(port) << port.error().text;

    // The main loop is busy with another call until released.
    std::promise<void> release;
    std::promise<void> busy;
    loop.post([&release, &busy] {
        busy.set_value();
        release.get_future().wait();
    });
    busy.get_future().wait();
    const auto call = [&port](const char* command) {
        return std::async(std::launch::async, [&port, command] {
            httplib::Client client("127.0.0.1", *port);
            // Bounds a call that never comes back while the loop is held, so the test fails
            // rather than hangs.
            client.set_read_timeout(30s);
            auto reply = client.Post(std::string("/ipc/") + command,
                                     {{"X-Morvenkast-Token", kToken}}, "{}", "application/json");
            return reply ? reply->body : std::string("no answer");
        });
    };
    auto counters = call("desktop_get_latest_counters");
    auto owed = call("desktop_get_unlabelled_packs");
    EXPECT_EQ(owed.get(), R"({"ok":true,"value":{"labels":[],"total":0}})");
    // The main loop's own call is still waiting behind the one that holds it.
    EXPECT_EQ(counters.wait_for(0s), std::future_status::timeout);
    release.set_value();
    EXPECT_TRUE(counters.get().starts_with(R"({"ok":true)"));
    loop.quit(0);
    server.stop();
}

}  // namespace
