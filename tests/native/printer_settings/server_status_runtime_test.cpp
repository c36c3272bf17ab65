// The station server's state on the rail and the station page, as the runtime's periodic
// server check leaves it: with a loopback station server that answers, one that answers
// "not online", and an address where nothing listens any more.
#include "core/persisted/identity.h"
#include "core/persisted/printer_config.h"
#include "native/native_runtime/frame/runtime.h"
#include "tests/native/support/backend_fixture.h"
#include "tests/support/fake_station_server.h"
#include "tests/support/refusing_port.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace native_runtime {
namespace {

using namespace std::chrono_literals;

// Drives the runtime's periodic station server check and reads its outcome from the shared root
// state. The fixture attaches a backend on a temporary folder, and the tests store a server
// address there before they start a check. A check only starts in the call; its result reaches the
// root through later ticks, so both tests tick in a loop until it has landed. One test takes a
// single address through online, refused, online again and gone, and the other checks an empty
// address.
class ServerStatus : public testing::Test {
  protected:
    void SetUp() override {
        auto attached = native_test::attach_backend(runtime, dir.path());
        ASSERT_TRUE(attached) << attached.error().text;
        const auto& persisted = *runtime.services->station->persisted();
        auto identity = persisted::write_identity_file(
            persisted, {{"station_uuid", "uuid-4"}, {"station_number", "4"}});
        ASSERT_TRUE(identity) << identity.error().text;
    }
    void TearDown() override { native_test::detach_backend(runtime); }

    void use_server(const std::string& address) {
        auto stored = persisted::store_server_ip(*runtime.services->station->persisted(), address);
        ASSERT_TRUE(stored) << stored.error().text;
    }
    // One periodic check, ticked until its result has been applied.
    bool poll() {
        poll_server_sync(runtime);
        // At most 3000 rounds of 10 ms, so a check that never finishes fails the test after
        // roughly 30 seconds instead of hanging it.
        for (int i = 0; i < 3000; ++i) {
            runtime.tick();
            if (!runtime.guards.server_sync.in_flight) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // Members are destroyed in reverse order: the runtime goes before the root it refers to, and
    // the folder goes last.
    support::TempDir dir;
    support::ScopedEnv ingress{"MORVENKAST_INGRESS_PORT", "0"};
    weighing::RootState root;
    NativeRuntime runtime{root, nullptr, Switches{}};
};

TEST_F(ServerStatus, RailAndStationPageFollowTheServer) {
    // The port stays held when the server goes, so no other test's server answers there then.
    support::RefusingPort held;
    auto server = std::make_unique<support::FakeStationServer>(held.port());
    ASSERT_EQ(server->port(), held.port());
    const std::string address = server->address();
    use_server(address);
    root.set_current_page(8);
    // Gives the first case a non-empty result to compare with while its check runs.
    root.set_server_settings_status(u"Связь установлена · проверено 00:00:00"_qs);

    struct Case {
        const char* what;
        // The ping reply's status code; 0 sends no reply and destroys the server instead.
        int status;
        const char* body;
        bool online;
        const char* rail;
        const char* page_head;
    };
    // Order matters, since each case starts from the state the previous one left. The first two
    // share a body, so only the code, 200 or 500, makes the difference.
    const Case cases[] = {
        {"answers", 200, R"({"status":"online"})", true, "Сервер доступен", "Связь установлена · "},
        {"not online", 500, R"({"status":"online"})", false, "Сервер недоступен", "Офлайн · "},
        {"answers again", 200, R"({"status":"online"})", true, "Сервер доступен",
         "Связь установлена · "},
        {"gone", 0, "", false, "Сервер недоступен", "Офлайн · "},
    };
    for (const Case& c : cases) {
        if (c.status == 0)
            server.reset();
        else
            server->set_ping_reply(c.status, c.body);
        const QString before = root.server_settings_status();
        poll_server_sync(runtime);
        // The page keeps its last result while the check runs.
        EXPECT_TRUE(root.server_check_busy()) << c.what;
        EXPECT_EQ(root.server_settings_status(), before) << c.what;
        for (int i = 0; i < 3000 && root.server_check_busy(); ++i) {
            runtime.tick();
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_FALSE(root.server_check_busy()) << c.what;
        // An unreachable server shows on the rail and the page only; it must not raise an alert
        // over the operator's work.
        EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
        EXPECT_EQ(root.server_online(), c.online) << c.what;
        EXPECT_EQ(root.sync_status_text().toStdString(), c.rail) << c.what;
        // Only the beginning is compared, because the time of the check follows it.
        EXPECT_TRUE(root.server_settings_status().startsWith(QString::fromUtf8(c.page_head)))
            << c.what << ": " << root.server_settings_status().toStdString();
    }
}

TEST_F(ServerStatus, WithoutAnAddressTheRailSaysNotConfigured) {
    use_server("");
    root.set_current_page(0);
    // Starts from online, so the false expected below can only come from the check.
    root.set_server_online(true);
    ASSERT_TRUE(poll());
    EXPECT_FALSE(root.server_online());
    EXPECT_EQ(root.sync_status_text(), u"Не настроен"_qs);
}

}  // namespace
}  // namespace native_runtime
