// A worker job that throws inside the running station: the station stays up, the operator reads
// why the action ended, the busy mark of the action is gone and the next action runs.
#include "native/native_print/pack/pack_road.h"
#include "tests/native/support/backend_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace native_runtime {
namespace {

const QString kBroken = QString::fromUtf8(kJobBroken);

class WorkerFailure : public native_test::BackendFixture {};

TEST_F(WorkerFailure, AThrowingJobClearsItsBusyMarkAndTellsTheOperator) {
    root.set_queue_busy(true);
    ASSERT_TRUE(runtime.spawn([] { throw std::runtime_error("corrupted heap"); },
                              [this] { root.set_queue_busy(false); }));
    ASSERT_TRUE(tick_until([&] { return root.alert_visible(); }));
    EXPECT_EQ(root.alert_text(), kBroken);
    EXPECT_FALSE(root.queue_busy());

    // A refresh guard held by the throwing job is free again: the next refresh starts.
    runtime.spawn_refresh(runtime.guards.queue_refresh, [] { throw std::runtime_error("again"); });
    root.set_alert_visible(false);
    ASSERT_TRUE(tick_until([&] { return root.alert_visible(); }));
    EXPECT_FALSE(runtime.guards.queue_refresh.in_flight);
    runtime.spawn_refresh(runtime.guards.queue_refresh, [sender = runtime.sender()] {
        sender.send(UiUpdate{[](NativeRuntime& rt) { rt.root().set_queue_status("read"); }});
    });
    EXPECT_TRUE(tick_until([&] { return root.queue_status() == QStringLiteral("read"); }));
}

TEST_F(WorkerFailure, APrintThatThrowsReleasesThePrintOperationForTheNextOne) {
    // The reprint's road takes the print operation and throws while holding it.
    root.set_reprint_busy(true);
    ASSERT_TRUE(spawn_print(runtime, "repeat", 1, [](const native_print::PrintServices& print) {
        auto operation = print.print->begin_print_operation();
        if (operation) throw std::runtime_error("renderer crashed");
        return common::Result<native_print::NativePrintOutcome>(std::unexpected(operation.error()));
    }));
    ASSERT_TRUE(tick_until([&] { return !root.reprint_busy(); }));
    EXPECT_TRUE(root.alert_visible());
    EXPECT_TRUE(root.alert_text().contains(kBroken) || root.alert_detail_text().contains(kBroken))
        << root.alert_text().toStdString() << " / " << root.alert_detail_text().toStdString();

    // The next print takes the operation again: nothing is left "already running".
    root.set_alert_visible(false);
    root.set_reprint_busy(true);
    ASSERT_TRUE(spawn_print(runtime, "repeat", 1, [](const native_print::PrintServices& print) {
        auto operation = print.print->begin_print_operation();
        if (!operation)
            return common::Result<native_print::NativePrintOutcome>(
                std::unexpected(operation.error()));
        return common::Result<native_print::NativePrintOutcome>(
            native_print::NativePrintOutcome{.kind = "repeat", .number = "7"});
    }));
    ASSERT_TRUE(tick_until([&] { return !root.reprint_busy(); }));
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    // The toast names the label it speaks of.
    EXPECT_TRUE(
        root.toast_text().startsWith(QStringLiteral("Этикетка повторно принята принтером")) &&
        root.toast_text().contains(QStringLiteral("№7")))
        << root.toast_text().toStdString();
}

}  // namespace
}  // namespace native_runtime
