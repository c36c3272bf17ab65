// The handlers of the print queue screen: reading the local durable queue, the operator's
// retry and cancel of one job (each already confirmed on the screen), the group filter, and
// the re-reads while the page is shown (every 2 s and after every durable job change).

#include "core/operational/pack_label_jobs.h"
#include "core/printer/durable_recovery.h"
#include "core/printer/events.h"
#include "native/native_runtime/frame/handler_frame.h"
#include "native/native_runtime/frame/ui_feedback.h"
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

void spawn_queue_refresh(NativeRuntime& runtime) {
    if (!runtime.services) return;
    runtime.spawn_refresh(
        runtime.guards.queue_refresh,
        [printers = runtime.services->station->printers(), sender = runtime.sender()] {
            sender.send(QueueLoaded{load_print_queue(*printers)});
        },
        [&runtime] { runtime.root().set_queue_busy(false); });
}

// Marks the screen busy and reads the queue again; a read already running takes the request
// as its one follow-up.
void start_queue_refresh(NativeRuntime& runtime) {
    runtime.root().set_queue_busy(true);
    spawn_queue_refresh(runtime);
}

// Retry hands the stored job back to its printer and waits for the delivery's outcome; cancel
// ends a job that has not been accepted. Either way the queue is read again afterwards.
common::Status run_job_action(const native_ui::ProductionServices& services,
                              const std::string& action, const std::string& job_id) {
    auto& printers = *services.station->printers();
    auto sink = services.station->events();
    if (action == "retry") {
        // One label per pack: a pack that got its label by a later job is not printed again.
        auto later = [&] {
            auto locked = printers.store().lock();
            return operational::later_pack_label(locked.connection, job_id);
        }();
        if (!later) return std::unexpected(later.error());
        if (*later)
            return common::fail("у пачки уже есть этикетка (задание " + **later +
                                "), это задание не отправляется повторно");
        auto outcome = printer::retry_and_dispatch(printers, sink, job_id);
        if (!outcome) return std::unexpected(outcome.error());
        return {};
    }
    auto cancelled = printer::durable::cancel_job(printers.store(), job_id);
    if (!cancelled) return std::unexpected(cancelled.error());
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
            root.set_queue_busy(true);
            root.show_text("queue_status", progress);
            runtime.spawn(
                [services = *runtime.services, sender = runtime.sender(), action,
                 job_id = job_id_argument(args)] {
                    auto result = run_job_action(services, action, job_id);
                    sender.send(QueueJobAction{action, std::move(result),
                                               load_print_queue(*services.station->printers())});
                },
                [&root] { root.set_queue_busy(false); });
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
    root.set_queue_busy(false);
    if (message.queue) {
        show_queue(runtime, std::move(*message.queue));
    } else {
        root.show_text("queue_status", u"queue_read_error_text");
        show_alert(root, QStringLiteral("Очередь печати: ") +
                             QString::fromStdString(message.queue.error().text));
    }
    if (again) refresh_queue_if_shown(runtime);
}

void apply_queue_job_action(NativeRuntime& runtime, QueueJobAction& message) {
    RootState& root = runtime.root();
    root.set_queue_busy(false);
    if (message.queue) show_queue(runtime, std::move(*message.queue));
    const bool retry = message.action == "retry";
    if (message.result) {
        show_toast(root, retry ? QStringLiteral("Задание повторно отправлено")
                               : QStringLiteral("Задание отменено"));
    } else {
        show_alert(
            root, (retry ? QStringLiteral("Повтор печати: ") : QStringLiteral("Отмена задания: ")) +
                      QString::fromStdString(message.result.error().text));
    }
}

}  // namespace native_runtime
