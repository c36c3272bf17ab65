/*
 * Moves work between the UI thread and the worker pool: the spawn functions hand jobs out, their
 * results return through the channel, and tick() applies them to the window. A job that throws
 * also ends as a message, so busy marks and refresh guards are cleared on the UI thread.
 * start_timers() reads the mode to choose which timers drive this, so the mode must be set before
 * it. stop_workers() ends the polling before it waits for the pool.
 */
#include "native/native_runtime/frame/runtime.h"

#include "native/native_runtime/catalogue/catalogue_handlers.h"
#include "native/native_runtime/fixed_tasks/fixed_tasks.h"
#include "native/native_runtime/frame/log_sink.h"
#include "native/native_runtime/frame/operator_texts.h"
#include "native/native_runtime/frame/snapshot.h"
#include "native/native_runtime/frame/ui_feedback.h"
#include "native/native_runtime/production/auto_print.h"
#include "native/native_runtime/production/device_status.h"
#include "native/native_runtime/update/update_actions.h"
#include "native/native_runtime/update/update_texts.h"

#include "core/selector_log/selector_log.h"

#include <QCoreApplication>

#include <algorithm>
#include <type_traits>
#include <utility>

namespace native_runtime {

// Delegates so that both channel ends come from one make_result_channel() call; the second
// constructor then moves each half into its own member.
NativeRuntime::NativeRuntime(weighing::RootState& root, QQuickWindow* window, Switches switches)
    : NativeRuntime(root, window, std::move(switches), make_result_channel()) {}

NativeRuntime::NativeRuntime(weighing::RootState& root, QQuickWindow* window, Switches switches,
                             std::pair<ResultSender, ResultReceiver> channel)
    : root_(&root),
      window_(window),
      switches_(std::move(switches)),
      sender_(std::move(channel.first)),
      receiver_(std::move(channel.second)) {}

// Members are destroyed in reverse order of declaration, so the private timers go before the pool,
// and the pool before the receiver and the root pointer.
NativeRuntime::~NativeRuntime() {
    tick_timer_.stop();
    layout_timer_.stop();
    live_weight_timer_.stop();
    queue_page_timer.stop();
    data_files_timer_.stop();
    printer_status_timer_.stop();
}

namespace {

// Builds what the pool calls with the exception's text when a job throws. With `if_thrown` its
// message replaces the job's own and `busy_off` is not called, so the code applying that message
// must clear the busy mark itself.
WorkerPool::Thrown thrown_hook(ResultSender sender, std::function<void()> busy_off,
                               std::function<RuntimeMessage()> if_thrown) {
    return [sender = std::move(sender), busy_off = std::move(busy_off),
            if_thrown = std::move(if_thrown)](const std::string& what) {
        selector_log::append_selector_log("native worker job failed: " + what);
        if (if_thrown) {
            sender.send(if_thrown());
            return;
        }
        // Sent instead of run here, because clearing the mark and showing the alert touch the
        // window, which belongs to the UI thread; the tick runs them.
        sender.send(UiUpdate{[busy_off](NativeRuntime& runtime) {
            if (busy_off) busy_off();
            show_alert(runtime.root(), QString::fromUtf8(kJobBroken));
        }});
    };
}

}  // namespace

// Takes no `busy_off`: after a false answer the caller has to undo whatever it marked on the
// screen.
bool NativeRuntime::spawn_kept(std::function<void()> job) {
    if (pool_.submit_kept(std::move(job), thrown_hook(sender_, {}, {}))) return true;
    if (root_) show_alert(*root_, root_->station_overloaded_text());
    return false;
}

bool NativeRuntime::spawn(std::function<void()> job, const std::function<void()>& busy_off,
                          std::function<RuntimeMessage()> if_thrown) {
    if (pool_.submit(std::move(job), thrown_hook(sender_, busy_off, std::move(if_thrown))))
        return true;
    // Runs inside this call, so a caller sets its busy mark before spawn(); a mark set afterwards
    // would stay on when the job is refused.
    if (busy_off) busy_off();
    if (root_) {
        show_alert(*root_, root_->station_overloaded_text());
    }
    return false;
}

// `guard` is held by reference until a later tick may release it, so it must live as long as the
// runtime, as the members of `guards` do.
void NativeRuntime::spawn_refresh(RefreshGuard& guard, std::function<void()> job,
                                  const std::function<void()>& busy_off) {
    if (guard.in_flight) {
        // A flag, not a count: three requests during one run still give a single follow-up.
        guard.pending = true;
        return;
    }
    // Set before spawn(), because a refusal runs `release` within that call and the guard must end
    // up free.
    guard.in_flight = true;
    // A job that throws sends no result, so the guard is freed here or no refresh of its kind
    // would ever start again.
    const auto release = [&guard, busy_off] {
        guard.in_flight = false;
        // After a throw or a refusal the noted follow-up is dropped, not started; the next request
        // finds the guard free and runs by itself.
        guard.pending = false;
        if (busy_off) busy_off();
    };
    // A job that started keeps the guard taken until its result is applied with finish_refresh(),
    // or until it throws.
    if (!spawn(std::move(job), release)) guard.in_flight = false;
}

// Frees the guard before answering, so the caller may call spawn_refresh() on it at once;
// resetting `pending` in the same step makes the follow-up be reported once.
bool NativeRuntime::finish_refresh(RefreshGuard& guard) {
    guard.in_flight = false;
    return std::exchange(guard.pending, false);
}

void NativeRuntime::tick() {
    if (!root_ || !receiver_) return;
    for (auto& message : receiver_->drain()) {
        // A message type without a branch below still compiles and is silently ignored, so a new
        // type in the channel needs its own branch here.
        std::visit(
            [this](auto& m) {
                using T = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<T, RuntimeEventMessage>) {
                    if (auto* record = std::get_if<native_ui::LogRecord>(&m.event)) {
                        // While a logout is on its way or the login it brought up stands,
                        // the only labels sent are those of the roads let through before it,
                        // and each road tells its own outcome to whose label it is: the
                        // printer's log line would stand alone over the next login.
                        const bool told_by_road =
                            record->target == "printer" && (logout || after_logout);
                        // A record left to its road never reaches first_telling(), so it is not
                        // counted as already shown.
                        if (!told_by_road && first_telling(told_warnings, *record))
                            apply_log_record(*root_, *record);
                    } else if (auto* event = std::get_if<native_ui::EmittedEvent>(&m.event)) {
                        apply_runtime_event(*this, *event);
                    }
                    // Every back-end message may follow a change of weight or product.
                    apply_weight_limits(*this, m);
                } else if constexpr (std::is_same_v<T, PrintFinished>) {
                    apply_print_finished(*this, m);
                } else if constexpr (std::is_same_v<T, QueueLoaded>) {
                    apply_queue_loaded(*this, m);
                } else if constexpr (std::is_same_v<T, QueueJobAction>) {
                    apply_queue_job_action(*this, m);
                } else if constexpr (std::is_same_v<T, UiUpdate>) {
                    if (m.apply) m.apply(*this);
                } else if constexpr (std::is_same_v<T, CatalogueMessage>) {
                    apply_catalogue_message(*this, m);
                } else if constexpr (std::is_same_v<T, LastPackDeleted>) {
                    apply_last_pack_deleted(*this, m);
                } else if constexpr (std::is_same_v<T, LastPackFound>) {
                    apply_last_pack_found(*this, m);
                } else if constexpr (std::is_same_v<T, OperatorSession>) {
                    apply_operator_session(*this, m);
                } else if constexpr (std::is_same_v<T, WorkstationLoaded>) {
                    apply_workstation_loaded(*this, m);
                } else if constexpr (std::is_same_v<T, PackPrinterStatus>) {
                    apply_pack_printer_status(*this, m);
                } else if constexpr (std::is_same_v<T, FixedTasksMessage>) {
                    apply_fixed_tasks_message(*this, m);
                } else if constexpr (std::is_same_v<T, UpdateDownloadProgress>) {
                    show_download_progress(*root_, m.received, m.expected);
                } else if constexpr (std::is_same_v<T, UpdateFinished>) {
                    apply_update_finished(*this, m);
                }
            },
            message);
    }
    // Checked on every tick, not on a message: the scale reports a reading only when it changes,
    // so an emptied pan may send nothing more while the re-arm delay runs out.
    if (rearm_if_emptied(auto_print, auto_print_clock, std::chrono::steady_clock::now()))
        show_idle_auto_print_line(*this);
    // These compare the screen with what the last tick left, so they follow the drain, whose
    // messages may have closed a login or a dialog. The owed label comes last, as it may put up a
    // question of its own.
    offer_reading_to_new_operator(*this);
    offer_reading_after_dialogs(*this);
    offer_reading_on_return(*this);
    offer_owed_label(*this);
}

void NativeRuntime::refresh_layout() {
    if (!root_ || !window_) return;
    // The window reports logical sizes and the layout takes device pixels: 1280 x 800 at a scale
    // of 1.5 is passed on as 1920 x 1200.
    const double scale = window_->devicePixelRatio();
    root_->apply_window_size(window_->width() * scale, window_->height() * scale, scale);
}

void NativeRuntime::live_weight_step() {
    if (!root_) return;
    // Incremented first, since live_weight() counts its steps from 1. The tare is read at every
    // step, so a changed product shows in the next net weight.
    const LiveWeight values = live_weight(++live_weight_counter_, root_->product_tare_kg());
    root_->set_weight_text(values.weight_text);
    root_->set_net_weight_text(values.net_weight_text);
    root_->set_weight_stable(values.stable);
}

// To be called once per runtime: a second call would connect every handler again and run each of
// them twice per timeout.
void NativeRuntime::start_timers() {
    // Resizes arrive as signals; the poll also catches a scale factor change, which does not
    // change the logical size the window reports.
    if (window_) {
        // The timer is the connection's context, so a window that outlives the runtime no longer
        // calls into it.
        QObject::connect(window_, &QWindow::widthChanged, &layout_timer_,
                         [this] { refresh_layout(); });
        QObject::connect(window_, &QWindow::heightChanged, &layout_timer_,
                         [this] { refresh_layout(); });
    }
    QObject::connect(&layout_timer_, &QTimer::timeout, [this] { refresh_layout(); });
    layout_timer_.start(kLayoutInterval);

    // Recovery mode has no back end but still an update client, whose results the tick applies.
    if (mode == Mode::backend || mode == Mode::recovery) {
        QObject::connect(&tick_timer_, &QTimer::timeout, [this] { tick(); });
        tick_timer_.start(kTickInterval);
        QObject::connect(&data_files_timer_, &QTimer::timeout, [this] { watch_data_files(*this); });
        data_files_timer_.start(kDataFilesInterval);
        QObject::connect(&printer_status_timer_, &QTimer::timeout, [this] {
            // Runs as 1, 2, 3, 4, 5, 0: six timeouts of 5 s make the 30 s round in which an
            // unconfigured printer is asked once.
            printer_status_counter_ = (printer_status_counter_ + 1) % 6;
            if (pack_printer_status_due(printer_status_counter_, pack_printer_configured))
                spawn_pack_printer_status(*this);
        });
        printer_status_timer_.start(kPrinterStatusInterval);
        QObject::connect(&diagnostics_timer_, &QTimer::timeout,
                         [this] { refresh_diagnostics_page(*this); });
        diagnostics_timer_.start(kDiagnosticsInterval);
        QObject::connect(&server_sync_timer_, &QTimer::timeout,
                         [this] { poll_server_sync(*this); });
        server_sync_timer_.start(kServerSyncInterval);
    } else if (switches_.live_weight) {
        // Reached only without a back end or recovery, so the demonstration values cannot
        // overwrite a real reading.
        QObject::connect(&live_weight_timer_, &QTimer::timeout, [this] { live_weight_step(); });
        live_weight_timer_.start(kLiveWeightInterval);
    }
    if (switches_.snapshot_path) {
        // With the layout timer as context, the snapshot is dropped if the runtime ends before the
        // delay is over.
        QTimer::singleShot(
            kSnapshotDelay, &layout_timer_,
            [path = *switches_.snapshot_path, window = window_] { export_snapshot(path, window); });
    }
}

// Timers stop first so that none of them hands new jobs to a closing pool. With the tick stopped,
// results that arrive during the wait are no longer applied to the window.
void NativeRuntime::stop_workers() {
    tick_timer_.stop();
    queue_page_timer.stop();
    data_files_timer_.stop();
    printer_status_timer_.stop();
    diagnostics_timer_.stop();
    server_sync_timer_.stop();
    // A check still reading from a stick ends at its next read instead of holding the stop.
    if (update_context) update_context->shared->stopping.store(true);
    // Waits at most 5 s. stop_backend() stops the scale and the printers only after this, so jobs
    // finishing here still find them running.
    pool_.shutdown(kWorkerShutdownBound);
}

void note_refused_press(NativeRuntime& runtime, std::string_view cause) {
    if (!press_refused(cause)) return;
    const auto last = runtime.print_state ? runtime.print_state->last_print() : std::nullopt;
    // When nothing has been printed yet, a key noted earlier is left as it was.
    if (last) runtime.reprint_after_refusal = native_print::label_key(*last);
}

}  // namespace native_runtime
