// What the tick does with the results of the fixed-weight and print task workers, and the
// fixed-weight screen's part of the automatic printing.

#include "core/persisted/screen_products.h"
#include "native/native_runtime/fixed_tasks/batch_result.h"
#include "native/native_runtime/fixed_tasks/fixed_tasks.h"
#include "native/native_runtime/fixed_tasks/task_models.h"
#include "native/native_runtime/frame/operator_texts.h"
#include "native/native_runtime/frame/print_reasons.h"
#include "native/native_runtime/frame/qt_strings.h"
#include "native/native_runtime/frame/ui_feedback.h"
#include "native/native_runtime/production/auto_print.h"
#include "native/native_runtime/production/box_elsewhere.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace native_runtime {
namespace {

using weighing::RootState;

QString with_warnings(QString text, const std::vector<std::string>& warnings) {
    for (const auto& warning : warnings) text += QStringLiteral(" · ") + qs(warning);
    return text;
}

AttentionText with_warnings(AttentionText text, const std::vector<std::string>& warnings) {
    text.text = with_warnings(std::move(text.text), warnings);
    return text;
}

// A run stopped by a failure: the result line without the cause, why in the window's language
// (an unconfirmed label by the run's own stage), and the cause as it came beneath.
AttentionText batch_failure_text(const RootState& root, const TableLine& result,
                                 const native_print::BatchFailure& failure) {
    QStringList args = result.args;
    if (args.size() > 3) args[3].clear();  // " · <cause>"
    QString text = root.table_text(result.name, args);
    const PrintReason reason =
        failure.stage == "uncertain" ? unconfirmed_reason() : failure_reason(failure.message);
    if (reason != PrintReason::other) text += u'\n' + reason_text(root, reason);
    return {text, qs(failure.message)};
}

void show_last_label(RootState& root, const native_print::NativePrintOutcome& outcome) {
    root.set_last_label_line(qs("#" + outcome.number + " · ") + local_time_of_day());
}

// A failed print may have been refused before anything reached the printer: the chip shows
// the printer's own answer, asked again now, and is not painted red on the refusal's word.
void printer_failed(NativeRuntime& runtime) {
    spawn_pack_printer_status(runtime);
}

// How a screen's list refresh ends: the guard is freed and the busy mark cleared unless an
// action of the screen still runs, the list or the failure is shown, and one more refresh
// starts when it was asked for meanwhile and the screen is still shown.
struct RefreshEnd {
    RefreshGuard& guard;
    int page;
    void (RootState::*set_busy)(const bool&);
    void (RootState::*set_status)(const QString&);
    const char* failed_status;
    const char16_t* alert_text;  // a text-table template; "%1" is the cause
    void (*again)(NativeRuntime&);
    bool action_running = false;
};

template <class Value, class Show>
void end_refresh(NativeRuntime& runtime, const RefreshEnd& end, const common::Result<Value>& result,
                 Show show) {
    RootState& root = runtime.root();
    const bool pending = NativeRuntime::finish_refresh(end.guard);
    (root.*end.set_busy)(end.action_running);
    if (result) {
        show(*result);
    } else {
        (root.*end.set_status)(QString::fromUtf8(end.failed_status));
        show_alert(root, root.table_text(QStringView(end.alert_text), {qs(result.error().text)}));
    }
    if (pending && root.current_page() == end.page) {
        (root.*end.set_busy)(true);
        end.again(runtime);
    }
}

void refresh_fixed_weight_again(NativeRuntime& runtime) {
    spawn_fixed_weight_refresh(runtime);
}

void apply(NativeRuntime& runtime, FixedWeightProductsLoaded& m) {
    end_refresh(runtime,
                {runtime.guards.fixed_weight, kFixedWeightPage, &RootState::set_fixed_busy,
                 &RootState::set_fixed_status, "Ошибка чтения товаров", u"fixed_weight_failed_text",
                 refresh_fixed_weight_again},
                m.products, [&runtime](const native_ui::FixedWeightProducts& products) {
                    fixed_weight_products_model(runtime.root(), runtime.fixed_tasks, products);
                    // A product the screen now shows as chosen (picked, or a search's first
                    // match) is the one it comes back with after a restart.
                    if (products.selected_id)
                        remember_screen_product(runtime, persisted::kFixedWeightScreen,
                                                products.selected_id);
                });
    // A stable pack put on while the list was read waited for it; it may print now.
    if (runtime.root().current_page() == kFixedWeightPage && !runtime.root().fixed_busy() &&
        runtime.print_roads == 0)
        offer_last_reading(runtime);
}

// Shows the fixed-weight print's result; false when the load on the scale is not to be
// offered again at once (the automatic print refused for an operation started elsewhere).
bool show_fixed_weight_printed(NativeRuntime& runtime, FixedWeightPrinted& m) {
    RootState& root = runtime.root();
    root.set_fixed_busy(false);
    if (m.products) fixed_weight_products_model(root, runtime.fixed_tasks, *m.products);
    if (!m.result && refused_for_running_operation(m.result.error())) {
        // Nothing was recorded: no pack's label failed. An automatic print's load waits on the
        // scale for the end of that operation.
        runtime.auto_print.in_flight = false;
        if (m.automatic) runtime.auto_print.printed_latch = false;
        root.show_text("fixed_status", u"wait_operation_text");
        if (root.auto_print_enabled())
            root.show_text("auto_print_status", u"auto_print_waiting_text");
        if (!m.automatic) show_toast(root, root.wait_operation_text());
        return !m.automatic;
    }
    if (m.result && m.result->pan_refused) {
        // Nothing was recorded: the pan said why, on the line or in its question. Refused
        // because its item left the pan on its way, the load lying there now is offered at once.
        show_pan_refused(runtime, *m.result->pan_refused, m.automatic);
        show_fixed_ready(root, runtime.fixed_tasks);
        return !m.automatic || m.result->pan_refused->kind == pan::RefusalKind::load_gone;
    }
    if (!m.result && m.box_elsewhere) {
        // Nothing was recorded and nothing reached the printer: no label failed.
        show_fixed_ready(root, runtime.fixed_tasks);
        show_box_elsewhere(runtime, *m.box_elsewhere);
        return true;
    }
    finish_auto_print(runtime.auto_print, m.result.has_value());
    if (!m.result) {
        root.show_text("fixed_status", u"fixed_print_error_text");
        show_auto_print_state(runtime);
        printer_failed(runtime);
        note_refused_press(runtime, m.result.error().text);
        show_alert(root, print_failure_text(root, "pack", m.result.error().text));
        return true;
    }
    const auto& outcome = *m.result;
    show_last_label(root, outcome);
    const bool closed = outcome.boxClosed;
    // A label the printer did not confirm is not told printed: one a stopped printer holds
    // prints once it is ready, another may or may not be on paper.
    if (outcome.uncertain)
        root.show_text("fixed_status",
                       outcome.held != printer::PrinterHold::none ? print_held_name(outcome.held)
                       : label_cut_short(outcome.uncertainCause)  ? u"print_partial_pack_text"
                                                                  : u"print_uncertain_pack_text");
    else
        root.show_text("fixed_status", closed ? (m.automatic ? u"fixed_printed_box_closed_auto_text"
                                                             : u"fixed_printed_box_closed_text")
                                       : m.automatic ? u"fixed_printed_auto_text"
                                                     : u"fixed_check_passed_text");
    show_auto_print_state(runtime);
    // A label the printer did not confirm may be on paper: no "printed", and no passing toast.
    if (outcome.uncertain) {
        // The chip shows what the printer answers now, asked after the label.
        printer_failed(runtime);
        show_alert(root, with_warnings(unconfirmed_label_alert(runtime, "pack", outcome),
                                       outcome.warnings));
        return true;
    }
    show_toast(root, with_warnings(m.automatic ? root.fixed_auto_printed_text()
                                               : root.fixed_label_printed_text(),
                                   outcome.warnings));
    return true;
}

void apply(NativeRuntime& runtime, FixedWeightPrinted& m) {
    end_print_road(runtime, show_fixed_weight_printed(runtime, m));
}

void show_batch_finished(NativeRuntime& runtime, FixedWeightBatchFinished& m) {
    RootState& root = runtime.root();
    root.set_fixed_busy(false);
    if (m.products) fixed_weight_products_model(root, runtime.fixed_tasks, *m.products);
    if (!m.batch) {
        root.show_text("fixed_status", u"fixed_batch_error_text");
        show_alert(root, root.table_text(u"batch_print_failed_text", {qs(m.batch.error().text)}));
        return;
    }
    const auto& summary = *m.batch;
    root.set_fixed_batch_printed(clamp_to_int(summary.completed));
    root.set_fixed_batch_total(clamp_to_int(summary.requested));
    const TableLine result = fixed_batch_result_line(summary);
    root.show_text("fixed_status", result.name, result.args);
    const QString line = root.fixed_status();
    if (summary.failure) {
        if (summary.failure->stage == "transport") root.set_printer_ready(false);
        show_alert(root, batch_failure_text(root, result, *summary.failure));
    }
    if (summary.last) show_last_label(root, *summary.last);
    if (!summary.failure) show_toast(root, line);
}

void apply(NativeRuntime& runtime, FixedWeightBatchFinished& m) {
    show_batch_finished(runtime, m);
    end_print_road(runtime);
}

// Shows a task list. A list loaded for a task that has left the shown tab (its last label
// printed, say) shows another task, but carries the left task's product and counters; the shown
// task is then loaded again, so that its weight check and counters are its own.
void show_print_jobs(NativeRuntime& runtime, const native_print::PrintTasksView& view) {
    RootState& root = runtime.root();
    print_jobs_model(root, runtime.fixed_tasks, view);
    const auto& shown = runtime.fixed_tasks.open_task_id;
    if (!shown || shown == view.selected_job_id || root.current_page() != kPrintTasksPage) return;
    root.set_print_tasks_busy(true);
    spawn_print_jobs_load(runtime);
}

void apply(NativeRuntime& runtime, PrintJobsLoaded& m) {
    end_refresh(
        runtime,
        {runtime.guards.print_jobs, kPrintTasksPage, &RootState::set_print_tasks_busy,
         &RootState::set_production_jobs_status, "Ошибка чтения заданий", u"print_jobs_failed_text",
         spawn_print_jobs_load, runtime.running_actions.print_task.has_value()},
        m.view,
        [&runtime](const native_print::PrintTasksView& view) { show_print_jobs(runtime, view); });
}

void show_job_printed(NativeRuntime& runtime, PrintJobPrinted& m) {
    RootState& root = runtime.root();
    end_print_task_action(runtime, "print");
    if (m.view) show_print_jobs(runtime, *m.view);
    if (!m.result && refused_for_running_operation(m.result.error())) {
        // Nothing was recorded or printed for the task.
        root.show_text("production_jobs_status", u"wait_operation_text");
        show_toast(root, root.wait_operation_text());
        return;
    }
    if (!m.result) {
        root.set_production_jobs_status(QStringLiteral("Ошибка печати задания"));
        printer_failed(runtime);
        note_refused_press(runtime, m.result.error().text);
        show_alert(root, print_failure_text(root, "pack", m.result.error().text));
        return;
    }
    if (m.result->outcome.pan_refused) {
        // Nothing was recorded or counted for the task.
        root.set_production_jobs_status(QString());
        show_pan_refused(runtime, *m.result->outcome.pan_refused, false);
        return;
    }
    const auto& printed = *m.result;
    show_last_label(root, printed.outcome);
    root.set_production_jobs_status(
        qs(fmt::format("Задание #{} · выполнено {:.3f} из {:.3f}", printed.job_id,
                       printed.printed_qty, printed.quantity)));
    if (printed.outcome.uncertain) {
        show_alert(root, with_warnings(unconfirmed_label_alert(runtime, "pack", printed.outcome),
                                       printed.outcome.warnings));
        return;
    }
    const bool finished = !(printed.printed_qty < printed.quantity);
    show_toast(root, with_warnings(finished ? root.job_last_label_printed_text()
                                            : root.job_progress_updated_text(),
                                   printed.outcome.warnings));
}

void apply(NativeRuntime& runtime, PrintJobPrinted& m) {
    show_job_printed(runtime, m);
    end_print_road(runtime);
}

void apply(NativeRuntime& runtime, PrintJobChanged& m) {
    RootState& root = runtime.root();
    end_print_task_action(runtime, "change");
    if (m.view) show_print_jobs(runtime, *m.view);
    if (!m.result) {
        show_alert(root, root.table_text(u"job_action_failed_text", {qs(m.result.error().text)}));
        return;
    }
    root.set_task_detail_open(false);
    root.set_task_list_scroll(0);
    show_toast(root, m.action == "delete" ? root.job_deleted_text() : root.job_completed_text());
}

bool has_label_template(const native_ui::NativeProduct& product) {
    return product.templates_pack_label && *product.templates_pack_label > 0;
}

}  // namespace

void begin_print_task_action(NativeRuntime& runtime, std::string kind) {
    runtime.running_actions.print_task = std::move(kind);
    runtime.root().set_print_tasks_busy(true);
}

void end_print_task_action(NativeRuntime& runtime, std::string_view kind) {
    auto& running = runtime.running_actions.print_task;
    if (running && *running == kind) running.reset();
    runtime.root().set_print_tasks_busy(runtime.guards.print_jobs.in_flight || running);
}

void apply_fixed_tasks_message(NativeRuntime& runtime, FixedTasksMessage& message) {
    std::visit([&runtime](auto& m) { apply(runtime, m); }, message.body);
}

void apply_weight_limits(NativeRuntime& runtime, const RuntimeEventMessage& message) {
    if (const auto* event = std::get_if<native_ui::EmittedEvent>(&message.event);
        event && event->name == "scale-reading" && event->payload.is_object()) {
        const auto weight = event->payload.find("weight");
        if (weight != event->payload.end() && weight->is_number())
            runtime.fixed_tasks.measured_kg = weight->get<double>();
    }
    refresh_weight_limits(runtime.root(), runtime.fixed_tasks);
}

void refresh_after_event(NativeRuntime& runtime, const native_ui::EmittedEvent& event) {
    RootState& root = runtime.root();
    const bool jobs_changed = event.name == "print-jobs-updated";
    const bool reload =
        jobs_changed || event.name == "data-updated" || event.name == "printer-config-updated";
    if (jobs_changed && root.current_page() == kPrintTasksPage) {
        root.set_print_tasks_busy(true);
        spawn_print_jobs_load(runtime);
    }
    if (reload && root.current_page() == kFixedWeightPage) {
        root.set_fixed_busy(true);
        spawn_fixed_weight_refresh(runtime);
    }
}

void apply_batch_progress(RootState& root, const nlohmann::json& payload) {
    // A missing or fractional number counts as 0.
    const auto whole = [&payload](const char* key) -> std::int64_t {
        const auto it = payload.is_object() ? payload.find(key) : payload.end();
        return it != payload.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
    };
    const std::int64_t completed = whole("completed");
    const std::int64_t requested = whole("requested");
    root.set_fixed_batch_printed(clamp_to_int(completed));
    root.set_fixed_batch_total(clamp_to_int(requested));
    root.show_text("fixed_status", u"fixed_batch_progress_text",
                   {QString::number(completed), QString::number(requested)});
}

bool fixed_weight_auto_candidate(const NativeRuntime& runtime, double kg, bool stable) {
    const auto* product = selected_fixed_product(runtime.fixed_tasks);
    const auto& root = *runtime.root_handle();
    return product && has_label_template(*product) && root.fixed_mode() == u"verify" &&
           !root.fixed_busy() && root.printer_ready() && fixed_weight_fits(*product, kg, stable) &&
           runtime.services && runtime.print_state;
}

std::optional<pan::AutoPrintReach> fixed_weight_reach(const NativeRuntime& runtime) {
    const auto* product = selected_fixed_product(runtime.fixed_tasks);
    const auto& root = *runtime.root_handle();
    if (!product || !has_label_template(*product) || root.fixed_mode() != u"verify" ||
        !root.printer_ready() || !product->is_fixed_weight || product->fixed_weight_grams <= 0 ||
        !runtime.services || !runtime.print_state)
        return std::nullopt;
    pan::AutoPrintReach reach;
    if (product->min_weight_grams > 0) reach.min_kg = product->min_weight_grams / 1000;
    if (product->max_weight_grams > 0) reach.max_kg = product->max_weight_grams / 1000;
    return reach;
}

const char16_t* fixed_weight_idle_reason(const NativeRuntime& runtime) {
    const auto& root = *runtime.root_handle();
    if (root.fixed_mode() != u"verify") return u"auto_print_batch_mode_text";
    if (!runtime.fixed_tasks.selected_fixed_product_id) return u"auto_print_choose_product_text";
    const auto* product = selected_fixed_product(runtime.fixed_tasks);
    if (!product || !has_label_template(*product)) return u"auto_print_no_template_text";
    return nullptr;
}

const char16_t* fixed_weight_waiting_reason(const NativeRuntime& runtime, double kg, bool stable) {
    const auto& root = *runtime.root_handle();
    if (const char16_t* reason = fixed_weight_idle_reason(runtime)) return reason;
    const auto* product = selected_fixed_product(runtime.fixed_tasks);
    if (!fixed_weight_fits(*product, kg, stable)) return u"auto_print_out_of_tolerance_text";
    // The line speaks of the printer as the chip beside it does: a paused printer is stopped,
    // not out of reach.
    if (!root.printer_ready())
        return root.printer_chip_tone(root.printer_status_text()) == u"stopped"
                   ? u"auto_print_printer_stopped_text"
                   : u"auto_print_printer_unavailable_text";
    return u"auto_print_waiting_text";
}

}  // namespace native_runtime
