// The handlers of the root callbacks. Each runs on the UI thread, holds only a weak handle of
// the root state and returns at once; work that needs the back end goes to the worker pool.
// Without a back end (UI-only and recovery mode) each takes its UI-only path: the page loads
// refuse with the "not attached" status, and the weighing actions count in the window itself
// so the screens can be tried without a database.

#include "native/native_runtime/frame/handler_frame.h"
#include "native/native_runtime/frame/ui_feedback.h"

// After the back end's headers: Qt's keyword macros would clash with their names.
#include "native/native_runtime/frame/calendar.h"
#include "native/native_runtime/frame/input_rules.h"

#include <QCoreApplication>

namespace native_runtime {

namespace {

using weighing::RootState;

// The input rules are pure: they answer from their arguments alone, with or without back end.
void install_input_rules(NativeRuntime& runtime) {
    RootState& root = runtime.root();
    root.install(u"append_quantity_digit", [](const QVariantList& args) {
        return QVariant(append_quantity_digit(args.value(0).toString(), args.value(1).toString()));
    });
    root.install(u"append_keyboard_text", [](const QVariantList& args) {
        return QVariant(append_keyboard_text(args.value(0).toString(), args.value(1).toString(),
                                             args.value(2).toBool()));
    });
    root.install(u"step_batch_count", [](const QVariantList& args) {
        return QVariant(step_batch_count(args.value(0).toString(), args.value(1).toInt()));
    });
}

void show_calendar_month(RootState& root, std::chrono::year_month_day month_start) {
    const CalendarPage page =
        calendar_page(month_start, root.marking_date(), root.language(), local_today());
    root.set_calendar_title(page.title);
    root.set_calendar_days(page.days);
}

// The month the date picker shows lives with its two handlers; it starts at the current month.
void install_calendar(NativeRuntime& runtime) {
    const auto today = local_today();
    auto month = std::make_shared<std::chrono::year_month_day>(today.year(), today.month(),
                                                               std::chrono::day{1});
    auto window = runtime.root_handle();
    runtime.root().install(u"shift_calendar_month", [window, month](const QVariantList& args) {
        if (!window) return QVariant();
        if (const auto next = shift_month(*month, args.value(0).toInt())) {
            *month = *next;
            show_calendar_month(*window, *month);
        }
        return QVariant();
    });
    runtime.root().install(u"prepare_date_picker", [window, month](const QVariantList&) {
        if (!window) return QVariant();
        const auto date = parse_marking_date(window->marking_date()).value_or(local_today());
        *month = {date.year(), date.month(), std::chrono::day{1}};
        show_calendar_month(*window, *month);
        return QVariant();
    });
}

}  // namespace

void install_handlers(NativeRuntime& runtime) {
    install_input_rules(runtime);
    install_calendar(runtime);
    install_production_handlers(runtime);
    install_fixed_weight_and_task_handlers(runtime);
    install_catalogue_handlers(runtime);
    install_queue_handlers(runtime);
    install_printer_settings_handlers(runtime);
    install_device_settings_handlers(runtime);
    install_update_handlers(runtime);
    reload_counters_on_return(runtime);
    auto window = runtime.root_handle();
    runtime.root().install(u"request_exit", [window](const QVariantList&) {
        if (window) QCoreApplication::quit();
        return QVariant();
    });
}

}  // namespace native_runtime
