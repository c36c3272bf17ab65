// The handlers of the print queue screen: reading the local durable queue, the operator's
// retry and cancel of one job (each already confirmed on the screen), the group filter, and
// the re-reads while the page is shown (every 2 s and after every durable job change).

#include "core/operational/owed_labels.h"
#include "core/operational/pack_label_jobs.h"
#include "core/printer/durable_recovery.h"
#include "core/printer/events.h"
#include "native/native_print/last_label.h"
#include "native/native_print/pack/owed_labels.h"
#include "native/native_print/pack/printer_now.h"
#include "native/native_runtime/frame/handler_frame.h"
#include "native/native_runtime/frame/operator_texts.h"
#include "native/native_runtime/frame/screen_text.h"
#include "native/native_runtime/frame/ui_feedback.h"
#include "native/native_runtime/production/owed_labels.h"
#include "native/native_runtime/queue/print_queue.h"

namespace native_runtime {

namespace {

using weighing::RootState;

constexpr int kQueuePage = 1;
constexpr std::chrono::milliseconds kQueuePageInterval{2000};

// The job id as the screen passed it; the durable store refuses anything that is no job.
std::string job_id_argument(const QVariantList& args) {
    return args.value(0).toString().toStdString();
}

// The screen is busy while a read or the operator's retry or cancel runs.
void show_queue_busy(NativeRuntime& runtime) {
    runtime.root().set_queue_busy(runtime.guards.queue_refresh.in_flight ||
                                  runtime.running_actions.queue);
}

void spawn_queue_refresh(NativeRuntime& runtime) {
    if (!runtime.services) return;
    runtime.spawn_refresh(
        runtime.guards.queue_refresh,
        [printers = runtime.services->station->printers(), sender = runtime.sender()] {
            sender.send(QueueLoaded{load_print_queue(*printers)});
        },
        [&runtime] { show_queue_busy(runtime); });
}

// Marks the screen busy and reads the queue again; a read already running takes the request
// as its one follow-up.
void start_queue_refresh(NativeRuntime& runtime) {
    runtime.root().set_queue_busy(true);
    spawn_queue_refresh(runtime);
}

// Retry hands the stored job back to its printer and waits for the delivery's outcome; cancel
// ends a job that has not been accepted. Either way the queue is read again afterwards.
// What a cancel lets go of: a job whose bytes may have reached a TCP or serial printer is off
// the queue, but its label stays in the printer (a system printer's spooler may still give
// one back). Read before the cancel, which overwrites the stored error.
struct CancelledAtPrinter {
    bool left = false;
    printer::PrinterHold hold = printer::PrinterHold::none;
};

CancelledAtPrinter label_left_at_printer(printer::durable::DurableStore& store,
                                         const std::string& job_id) {
    auto locked = store.lock();
    auto stmt = locked.connection.prepare(
        "SELECT state, connection, last_error FROM printer_delivery_jobs WHERE job_id = ?1");
    if (!stmt || !stmt->bind_all({job_id})) return {};
    auto row = stmt->step();
    if (!row || !*row || stmt->column_text(0) != "uncertain" ||
        stmt->column_text(1) == "windows_driver")
        return {};
    return {true, native_print::hold_in_stored_error(stmt->column_optional_text(2).value_or(""))};
}

// What the ledger says of the job's label now: owed, settled, or neither (a job of no item's
// label, or of one from before the ledger).
struct LabelNow {
    bool owed = false;
    bool settled = false;
};

common::Result<LabelNow> label_now(printer::durable::DurableStore& store,
                                   const std::string& job_id) {
    auto locked = store.lock();
    auto& conn = locked.connection;
    auto stmt = conn.prepare("SELECT idempotency_key FROM printer_delivery_jobs WHERE job_id = ?1");
    if (!stmt) return common::fail("read the job's label", stmt.error());
    if (auto s = stmt->bind_all({job_id}); !s)
        return common::fail("read the job's label", s.error());
    auto row = stmt->step();
    if (!row) return common::fail("read the job's label", row.error());
    if (!*row) return LabelNow{};
    const auto key = stmt->column_optional_text(0);
    if (!key) return LabelNow{};
    auto label = operational::label_key_of_job(conn, *key);
    if (!label) return std::unexpected(label.error());
    if (!*label) return LabelNow{};
    auto due = conn.prepare("SELECT settled IS NOT NULL FROM due_labels WHERE label_key = ?1");
    if (!due) return common::fail("read the job's label", due.error());
    if (auto s = due->bind_all({**label}); !s)
        return common::fail("read the job's label", s.error());
    auto found = due->step();
    if (!found) return common::fail("read the job's label", found.error());
    if (!*found) return LabelNow{};
    const bool settled = due->column_int64(0) != 0;
    return LabelNow{!settled, settled};
}

common::Status run_job_action(const native_ui::ProductionServices& services,
                              const std::shared_ptr<native_print::PrintState>& print,
                              const std::string& action, const std::string& job_id, bool& uncertain,
                              printer::PrinterHold& held, bool& left_at_printer, bool& still_owed) {
    auto& printers = *services.station->printers();
    auto sink = services.station->events();
    auto label = label_now(printers.store(), job_id);
    if (!label) return std::unexpected(label.error());
    if (action == "retry") {
        // One label per item: one whose label was given since (a later job, a repeat, on any
        // printer), declined or deleted is not printed again.
        if (label->settled) return common::fail(std::string(native_print::kNoLongerOwed));
        auto later = [&] {
            auto locked = printers.store().lock();
            return operational::later_pack_label(locked.connection, job_id);
        }();
        if (!later) return std::unexpected(later.error());
        if (*later) return common::fail(std::string(native_print::kNoLongerOwed));
        // A station label goes to the printer its role names now, not the one it failed at.
        auto outcome =
            print ? native_print::retry_at_printer_now({services.station, print, nullptr}, job_id)
                  : printer::retry_and_dispatch(printers, sink, job_id);
        uncertain = printer::delivery_uncertain(outcome);
        held = printer::held_at_printer(outcome);
        if (!outcome) return std::unexpected(outcome.error());
        return {};
    }
    const CancelledAtPrinter before = label_left_at_printer(printers.store(), job_id);
    auto cancelled = printer::durable::cancel_job(printers.store(), job_id);
    if (!cancelled) return std::unexpected(cancelled.error());
    left_at_printer = before.left;
    held = before.hold;
    // The cancel settles nothing: the label is owed still, and waits for the operator.
    still_owed = label->owed;
    printer::emit_durable_job_update(*sink, cancelled->job_id,
                                     printer::durable::JobState::Cancelled, cancelled->last_error);
    return {};
}

void install_job_action(NativeRuntime& runtime, const char16_t* callback, std::string action,
                        const char16_t* progress) {
    install(
        runtime, callback,
        [](RootState& root, const QVariantList&) {
            show_alert(root, QString::fromUtf8(kNotAttached));
        },
        [&runtime, action, progress](RootState& root, const QVariantList& args) {
            // The buttons are off while it runs; a press that came through before they went
            // off waits for the running one.
            if (runtime.running_actions.queue) {
                show_toast(root, root.wait_operation_text());
                return;
            }
            runtime.running_actions.queue = true;
            root.set_queue_busy(true);
            root.show_text("queue_status", progress);
            runtime.spawn(
                [services = *runtime.services, print = runtime.print_state,
                 sender = runtime.sender(), action, job_id = job_id_argument(args)] {
                    bool uncertain = false;
                    bool left_at_printer = false;
                    bool still_owed = false;
                    auto held = printer::PrinterHold::none;
                    auto result = run_job_action(services, print, action, job_id, uncertain, held,
                                                 left_at_printer, still_owed);
                    sender.send(QueueJobAction{action, std::move(result),
                                               load_print_queue(*services.station->printers()),
                                               uncertain, held, left_at_printer, still_owed});
                },
                [&runtime] {
                    runtime.running_actions.queue = false;
                    show_queue_busy(runtime);
                });
        });
}

void show_queue(NativeRuntime& runtime, QueueLoad queue) {
    ShownQueue shown{.queue = std::move(queue), .now_ms = printer::durable::now_ms(), .status = {}};
    apply_print_queue(runtime.root(), shown.queue, shown.now_ms);
    shown.status = runtime.root().queue_status();
    runtime.shown_queue = std::move(shown);
}

// The shown rows follow the listed jobs and the chosen group whoever changes either.
void keep_filtered_rows(RootState& root) {
    auto refilter = [&root] {
        root.set_queue_rows_filtered(
            root.filter_queue_rows(root.durable_jobs(), root.queue_group()));
    };
    QObject::connect(&root, &RootState::durable_jobsChanged, &root, refilter);
    QObject::connect(&root, &RootState::queue_groupChanged, &root, refilter);
    refilter();
}

// Why a retry or a cancel did not happen, in the window's language, with what the printer or
// the store said as the detail: a retry that may have printed says so by the delivery's flag.
AttentionText job_action_failure(const RootState& root, const QueueJobAction& message) {
    const std::string& cause = message.result.error().text;
    // A stopped printer has the label: what stops it, and that it prints once ready. The
    // printer's own words say no more than that, in English, so no raw line stands beneath.
    if (message.uncertain && message.held != printer::PrinterHold::none)
        return {print_held_text(root, message.held), {}};
    if (message.uncertain) return print_uncertain_text(root, "other", cause, message.held);
    QString text = message.action == "retry" ? root.queue_retry_failed_text()
                                             : root.queue_cancel_failed_text();
    // The station's own refusal (a label owed no more) is the whole story in its words.
    if (const QString own = station_refusal_text(root, cause); !own.isEmpty())
        return {text + u'\n' + own, {}};
    const PrintReason reason = failure_reason(cause);
    if (reason != PrintReason::other) text += u'\n' + reason_text(root, reason);
    return {text, screen_text(cause)};
}

}  // namespace

void install_queue_handlers(NativeRuntime& runtime) {
    RootState& root = runtime.root();
    root.install(u"filter_queue_rows", [](const QVariantList& args) {
        return QVariant(filter_queue_rows(args.value(0).toList(), args.value(1).toString()));
    });
    keep_filtered_rows(root);
    QObject::connect(&root, &RootState::language_applied, &runtime.connections, [&runtime] {
        auto& shown = runtime.shown_queue;
        if (!shown) return;
        // A status line written since (a failed read, a running action) is newer than the
        // rows and stays as it is.
        RootState& ui = runtime.root();
        const bool status_ours = ui.queue_status() == shown->status;
        apply_print_queue(ui, shown->queue, shown->now_ms, status_ours);
        if (status_ours) shown->status = ui.queue_status();
    });

    install(
        runtime, u"read_local_queue",
        [](RootState& ui, const QVariantList&) {
            ui.set_queue_status(QString::fromUtf8(kNotAttached));
            ui.set_queue_busy(false);
        },
        [&runtime](RootState& ui, const QVariantList&) {
            ui.show_text("queue_status", u"queue_reading_text");
            start_queue_refresh(runtime);
        });
    install_job_action(runtime, u"resend_job", "retry", u"queue_resending_text");
    install_job_action(runtime, u"cancel_job", "cancel", u"queue_cancelling_text");

    if (runtime.mode == Mode::backend) {
        QObject::connect(&runtime.queue_page_timer, &QTimer::timeout,
                         [&runtime] { refresh_queue_if_shown(runtime); });
        runtime.queue_page_timer.start(kQueuePageInterval);
    }
}

void refresh_queue_if_shown(NativeRuntime& runtime) {
    if (!runtime.services || runtime.root().current_page() != kQueuePage) return;
    start_queue_refresh(runtime);
}

void apply_queue_loaded(NativeRuntime& runtime, QueueLoaded& message) {
    RootState& root = runtime.root();
    const bool again = NativeRuntime::finish_refresh(runtime.guards.queue_refresh);
    show_queue_busy(runtime);
    if (message.queue) {
        show_queue(runtime, std::move(*message.queue));
    } else {
        root.show_text("queue_status", u"queue_read_error_text");
        show_alert(root, root.table_text(u"print_queue_failed_text",
                                         {QString::fromStdString(message.queue.error().text)}));
    }
    if (again) refresh_queue_if_shown(runtime);
}

void apply_queue_job_action(NativeRuntime& runtime, QueueJobAction& message) {
    RootState& root = runtime.root();
    runtime.running_actions.queue = false;
    refresh_owed_band(runtime);
    show_queue_busy(runtime);
    if (message.queue) show_queue(runtime, std::move(*message.queue));
    const bool retry = message.action == "retry";
    if (message.result && message.left_at_printer) {
        // Not a passing toast: the label may still come out, and only the printer can stop it.
        show_alert(root, message.held != printer::PrinterHold::none
                             ? root.queue_cancel_held_at_printer_text()
                             : root.queue_cancel_left_at_printer_text());
    } else if (message.result) {
        show_toast(root, retry                ? root.queue_resent_text()
                         : message.still_owed ? root.queue_cancelled_owed_text()
                                              : root.queue_cancelled_text());
    } else {
        show_alert(root, job_action_failure(root, message));
    }
}

}  // namespace native_runtime
