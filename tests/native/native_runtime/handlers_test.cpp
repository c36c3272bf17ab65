// The runtime's handlers, tick and self-test on a real root state without a back end.

#include "native/native_runtime/frame/runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>

namespace native_runtime {
namespace {

// Gives each test a fresh window state with the handlers installed and a null back end. The root
// is declared before the runtime that refers to it, so it is built first and destroyed last;
// swapping the two members would leave the runtime with a root that is already gone.
class UiOnlyRuntime : public testing::Test {
  protected:
    UiOnlyRuntime() : runtime(root, nullptr, Switches{}) {
        runtime.mode = Mode::ui_only;
        install_handlers(runtime);
    }
    weighing::RootState root;
    NativeRuntime runtime;
};

TEST_F(UiOnlyRuntime, TheSelfTestPasses) {
    EXPECT_EQ(run_self_test(root), std::nullopt);
}

TEST_F(UiOnlyRuntime, TheSelfTestNamesTheFirstCheckThatFails) {
    // A print handler that counts nothing.
    root.install(u"print_pack", [](const QVariantList&) { return QVariant(); });
    // The replaced handler leaves the pack counter at 0 where one more than the packs before, 0 +
    // 1, is expected. That gives the left and right values in the message.
    auto failure = run_self_test(root);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure,
              "assertion failed: `ui.get_box_package_count() == packages + 1` (left: 0, right: 1)");

    root.install(u"reprint_last", [](const QVariantList&) { return QVariant(); });
    // A second root is needed because the first still carries its replaced print handler. On this
    // one only the logout handler is replaced, so the failure named must be the logout's.
    weighing::RootState fresh;
    NativeRuntime other(fresh, nullptr, Switches{});
    install_handlers(other);
    // Installing under a name already taken replaces the handler, so this has to come after
    // install_handlers or the real one would win.
    fresh.install(u"logout_operator", [](const QVariantList&) { return QVariant(); });
    EXPECT_EQ(run_self_test(fresh), "assertion failed: !ui.get_operator_bypass_active()");
}

// The rows the runtime rewrites on a change of language belong to the runtime: once it is gone,
// a window that outlives it (as in tests) keeps no call into it.
TEST(RuntimeLifetime, AWindowOutlivingItsRuntimeKeepsNoLanguageHandlerOfIt) {
    weighing::RootState root;
    {
        NativeRuntime runtime(root, nullptr, Switches{});
        install_handlers(runtime);
    }
    // With a null receiver and method, disconnect drops whatever is connected to the signal and
    // returns false when there was nothing. False therefore proves that the runtime took its
    // connection away when it was destroyed.
    EXPECT_FALSE(
        QObject::disconnect(&root, &weighing::RootState::language_applied, nullptr, nullptr));
    // A connection left behind would be called here with a runtime that no longer exists. The root
    // still applies the language to its own texts.
    root.set_language(QStringLiteral("en"));
    EXPECT_EQ(root.queue_title_text(), QStringLiteral("Print queue"));
}

TEST_F(UiOnlyRuntime, PageLoadsSayTheRuntimeIsNotAttached) {
    // Marked busy beforehand, so that the check below sees the handler clear the mark and not
    // merely a default value.
    root.set_catalog_busy(true);
    root.read_catalog();
    EXPECT_EQ(root.catalog_status(), QString::fromUtf8(kNotAttached));
    EXPECT_FALSE(root.catalog_busy());
    EXPECT_TRUE(root.catalog_failed());
    root.check_server();
    EXPECT_EQ(root.server_settings_status(), QString::fromUtf8(kNotAttached));
}

TEST_F(UiOnlyRuntime, TheInputRulesAnswerThroughTheRoot) {
    EXPECT_EQ(root.append_quantity_digit(u"500"_qs, u"0"_qs), u"5000"_qs);
    EXPECT_EQ(root.append_keyboard_text(u"a"_qs, u"Б"_qs, false), u"aб"_qs);
    // 9999 is first brought down to 5000 and then stepped, which gives 4999.
    EXPECT_EQ(root.step_batch_count(u"9999"_qs, -1), u"4999"_qs);
}

TEST_F(UiOnlyRuntime, TheDatePickerOpensOnTheMarkingDateAndMovesByMonths) {
    root.set_marking_date(u"29.02.2024"_qs);
    root.prepare_date_picker();
    EXPECT_EQ(root.calendar_title(), u"Февраль 2024"_qs);
    EXPECT_EQ(root.calendar_days().size(), 42);
    // Only the sign of the step counts: -5 goes back one month, from February to January. The two
    // single steps after it lead to March.
    root.shift_calendar_month(-5);
    EXPECT_EQ(root.calendar_title(), u"Январь 2024"_qs);
    root.shift_calendar_month(1);
    root.shift_calendar_month(1);
    EXPECT_EQ(root.calendar_title(), u"Март 2024"_qs);
    // Opening again starts from the marking date, not from the month last shown.
    root.prepare_date_picker();
    EXPECT_EQ(root.calendar_title(), u"Февраль 2024"_qs);
}

TEST_F(UiOnlyRuntime, ClosingABoxNumbersItFromThePallet) {
    root.set_box_package_count(3);
    root.close_box();
    EXPECT_EQ(root.box_package_count(), 0);
    EXPECT_EQ(root.boxes_on_pallet(), 1);
    EXPECT_EQ(root.box_number(), QStringLiteral("01000025"));
    root.set_box_package_count(1);
    root.delete_last_pack();
    EXPECT_EQ(root.session_package_count(), 0);
}

TEST_F(UiOnlyRuntime, APackWaitsForAProductChangeInTheCurrentLanguage) {
    // The language is set before the refusal, since the toast is worded when the press is refused.
    root.set_language(QStringLiteral("en"));
    root.set_product_switching(true);
    root.print_pack();
    EXPECT_EQ(root.box_package_count(), 0);
    EXPECT_EQ(root.toast_text(), QStringLiteral("Wait for the current operation to finish."));
}

TEST_F(UiOnlyRuntime, TheTickShowsWarningsAndErrorsAndDropsTheRest) {
    // Records are only queued by the sender. Nothing on the root changes until the tick takes them
    // out and applies them, so each send is followed by a tick before the checks.
    runtime.sender().send(
        RuntimeEventMessage{native_ui::LogRecord{"ingress", "INFO", "port busy"}});
    runtime.tick();
    EXPECT_FALSE(root.alert_visible());
    runtime.sender().send(
        RuntimeEventMessage{native_ui::LogRecord{"scale", "ERROR", "no such port"}});
    runtime.tick();
    // The scale's is a notice, no dialog.
    EXPECT_FALSE(root.alert_visible());
    EXPECT_EQ(root.notice_detail_text(), QStringLiteral("scale: no such port"));
    // Two records wait for one tick here. Both are taken in that tick, the scale's first and the
    // printer's after it.
    runtime.sender().send(
        RuntimeEventMessage{native_ui::LogRecord{"scale", "ERROR", "no such port"}});
    runtime.sender().send(RuntimeEventMessage{native_ui::LogRecord{"printer", "WARN", "paper"}});
    runtime.tick();
    EXPECT_TRUE(root.alert_visible());
    // Applied in arrival order: the later record is the one shown, a printer's as a failed
    // print with the printer's words beneath.
    EXPECT_EQ(root.alert_text(), root.print_failed_other_text());
    EXPECT_EQ(root.alert_detail_text(), QStringLiteral("paper"));
}

TEST_F(UiOnlyRuntime, AWorkerThatCannotStartClearsItsBusyMarkAndSaysSo) {
    // Stopping the workers first is what makes the next spawn refuse its job.
    runtime.stop_workers();
    root.set_queue_busy(true);
    // The second callable is the way back on a refusal. The busy mark is already clear when spawn
    // returns, so it runs within the call; without it the window would stay busy for a job that
    // never ran.
    EXPECT_FALSE(runtime.spawn([] {}, [&] { root.set_queue_busy(false); }));
    EXPECT_FALSE(root.queue_busy());
    EXPECT_TRUE(root.alert_visible());
}

TEST(LiveWeight, CyclesThroughTheDemonstrationWeights) {
    EXPECT_EQ(live_weight(1, 0).weight_text, QStringLiteral("3.404"));
    EXPECT_EQ(live_weight(7, 0).weight_text, QStringLiteral("3.403"));
    // The second argument is taken off the net weight: 3.404 - 0.5 = 2.904. Taking off 9 would go
    // below zero, so the net weight stops at 0.000.
    EXPECT_EQ(live_weight(1, 0.5).net_weight_text, QStringLiteral("2.904"));
    EXPECT_EQ(live_weight(1, 9).net_weight_text, QStringLiteral("0.000"));
    EXPECT_FALSE(live_weight(2, 0).stable);
    EXPECT_TRUE(live_weight(3, 0).stable);
}

}  // namespace
}  // namespace native_runtime

namespace native_runtime {
namespace {

TEST_F(UiOnlyRuntime, RefreshesOfOneKindFoldIntoOneFollowUp) {
    // Atomic because the jobs count on a worker thread while the test reads the value on its own.
    std::atomic<int> runs = 0;
    std::latch ran(1);
    RefreshGuard& guard = runtime.guards.queue_refresh;
    runtime.spawn_refresh(guard, [&] {
        ++runs;
        ran.count_down();
    });
    // The first refresh still holds the guard, so this request and the next are only remembered.
    // Their jobs are not run, as the final count of 1 shows.
    runtime.spawn_refresh(guard, [&] { ++runs; });
    runtime.spawn_refresh(guard, [&] { ++runs; });
    // Waits until the first job has really run. The guard is still held afterwards, because it is
    // finish_refresh that frees it and not the end of the job.
    ran.wait();
    EXPECT_TRUE(guard.in_flight);
    // True tells the caller that requests came in meanwhile and one more refresh is due. The call
    // frees the guard and forgets those requests, so the second call returns false, and it starts
    // no refresh itself.
    EXPECT_TRUE(NativeRuntime::finish_refresh(guard));  // one follow-up for both requests
    EXPECT_FALSE(guard.in_flight);
    EXPECT_FALSE(NativeRuntime::finish_refresh(guard));
    runtime.stop_workers();
    EXPECT_EQ(runs, 1);
}

TEST_F(UiOnlyRuntime, ARefusedRefreshLeavesItsGuardFree) {
    runtime.stop_workers();
    RefreshGuard& guard = runtime.guards.products;
    runtime.spawn_refresh(
        guard, [] {}, [&] { root.set_catalog_busy(false); });
    // A guard left held by a job that never started would swallow later requests, each waiting for
    // a refresh that cannot finish.
    EXPECT_FALSE(guard.in_flight);
    EXPECT_TRUE(root.alert_visible());
}

}  // namespace
}  // namespace native_runtime
