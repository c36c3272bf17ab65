// A page whose launch token the server refuses is told the station's language with the
// refusal, so that it can say, in that language, how to open the station's current address.

#include "webview/shell/server.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace launch_token {
namespace {

TEST(LaunchToken, RefusalOfATokenNamesTheStationsLanguageAndNothingRuns) {
    shell::QueueLoop loop;
    shell::App app{loop};
    bool ran = false;
    app.commands().add(
        "desktop_get_version",
        [&](const nlohmann::json&) -> common::Result<nlohmann::json> {
            ran = true;
            return "2.0.4";
        },
        shell::CommandThread::worker);
    shell::ServerOptions options{0, "current-token", shell::placeholder_assets()};
    options.language = [] { return std::string("de"); };
    shell::IpcServer server{app, std::move(options)};
    auto port = server.start();
    ASSERT_TRUE(port) << port.error().text;

    httplib::Client client("127.0.0.1", *port);
    struct Case {
        httplib::Headers headers;
        std::string body;
    };
    const Case cases[] = {
        {{{"X-Morvenkast-Token", "earlier-token"}},
         R"({"error":"forbidden: missing or wrong IPC token","language":"de","ok":false})"},
        {{}, R"({"error":"forbidden: missing or wrong IPC token","language":"de","ok":false})"},
        // A foreign page learns nothing of the station.
        {{{"X-Morvenkast-Token", "current-token"}, {"Origin", "http://evil.example"}},
         R"({"error":"forbidden: foreign origin","ok":false})"},
    };
    for (const auto& c : cases) {
        auto res = client.Post("/ipc/desktop_get_version", c.headers, "{}", "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 403);
        EXPECT_EQ(res->body, c.body);
    }
    EXPECT_FALSE(ran);
    auto taken = client.Post("/ipc/desktop_get_version", {{"X-Morvenkast-Token", "current-token"}},
                             "{}", "application/json");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->body, R"({"ok":true,"value":"2.0.4"})");
    server.stop();
}

}  // namespace
}  // namespace launch_token
