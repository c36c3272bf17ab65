// Refused and unfinished actions in the real window on the offscreen platform: the operator
// reads why on screen, not in a property that no screen shows.
#include "native/native_runtime/frame/runtime.h"
#include "native/native_runtime/production/status_header.h"
#include "tests/native/support/backend_fixture.h"
#include "tests/native/support/station_fixture.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"

// After the back end's headers: Qt's keyword macros would clash with their names.
#include "native/native_runtime/frame/calendar.h"

#include <gtest/gtest.h>

#include <QQuickItem>

namespace native_runtime {
namespace {

QString shown_text(native_test::StationWindow& station, const char* item) {
    station.settle();
    auto* found = station.item(QString::fromUtf8(item));
    return found && found->isVisible() ? found->property("text").toString() : QString();
}

TEST(RefusalNotice, PrintTaskActionsWithoutBackEndSayWhyOnScreen) {
    native_test::StationWindow station;
    NativeRuntime runtime(station.root(), &station.window(), Switches{});
    runtime.mode = Mode::ui_only;
    install_handlers(runtime);
    for (auto action :
         {&weighing::RootState::read_server_jobs, &weighing::RootState::print_by_job}) {
        station.root().set_alert_visible(false);
        station.settle();
        (station.root().*action)();
        EXPECT_EQ(shown_text(station, "AlertDialogText"), QString::fromUtf8(kNotAttached));
    }
}

TEST(RefusalNotice, ABoxClosedWithoutItsLabelSaysWhyOnScreen) {
    native_test::StationWindow station;
    support::TempDir dir;
    support::LoopbackPrinter printer;
    auto& root = station.root();
    NativeRuntime runtime(root, &station.window(), Switches{});
    ASSERT_TRUE(native_test::attach_backend(runtime, dir.path()));
    ASSERT_TRUE(native_test::seed_demo_station(runtime, printer.port(), true));
    // The operator chose the first product on the weighing screen before.
    auto listed = native_ui::search_products(*runtime.services, "");
    ASSERT_TRUE(listed && !listed->empty());
    auto snapshot = native_ui::load_workstation_state(*runtime.services, listed->front().id);
    ASSERT_TRUE(snapshot) << snapshot.error().text;
    status_header(runtime, std::move(*snapshot), false, local_today());
    // The operator goes on without one: nothing is printed under the operator login.
    root.set_operator_bypass_active(true);
    root.set_operator_login_visible(false);
    root.set_weight_text(QStringLiteral("0.512"));
    // The demonstration products carry a pack label but no box label.
    root.print_pack();
    ASSERT_TRUE(native_test::tick_until(runtime, [&] { return root.box_package_count() == 1; }))
        << root.alert_text().toStdString();
    root.close_box();
    ASSERT_TRUE(native_test::tick_until(runtime, [&] { return root.box_package_count() == 0; }));
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    // The toast says why, and names the box.
    EXPECT_TRUE(shown_text(station, "ToastText")
                    .startsWith(QStringLiteral("Короб закрыт без этикетки: товару не назначен "
                                               "шаблон коробной этикетки · короб №")))
        << shown_text(station, "ToastText").toStdString();
    native_test::detach_backend(runtime);
}

}  // namespace
}  // namespace native_runtime
