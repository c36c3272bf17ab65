#pragma once
// NativeRuntime: the state that the handlers, the timers and the tick share on the UI thread:
// the root state, the optional back end and update client, both ends of the result channel,
// the worker pool and the timers. Only the UI thread touches it; workers get copies of the
// services and a sender, never the window.

#include "core/operational/catalogue.h"
#include "core/pan/pan_load.h"
#include "core/pan/record_on_pan.h"
#include "native/native_print/pack/owed_labels.h"
#include "native/native_print/print_state.h"
#include "native/native_runtime/catalogue/catalogue_state.h"
#include "native/native_runtime/device_settings/diagnostics_rows.h"
#include "native/native_runtime/fixed_tasks/fixed_tasks_state.h"
#include "native/native_runtime/frame/print_reasons.h"
#include "native/native_runtime/frame/result_channel.h"
#include "native/native_runtime/frame/screen_product.h"
#include "native/native_runtime/frame/switches.h"
#include "native/native_runtime/frame/worker_pool.h"
#include "native/native_runtime/production/printer_chip_order.h"
#include "native/native_runtime/queue/print_queue.h"
#include "native/native_ui/products.h"
#include "native/native_ui/services.h"
#include "native/native_ui/station_state.h"
#include "native/native_update/startup.h"
#include "native/weighing/root_state.h"

#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace native_runtime {

inline constexpr std::chrono::milliseconds kTickInterval{30};
inline constexpr std::chrono::milliseconds kLayoutInterval{100};
inline constexpr std::chrono::milliseconds kArmAutoPrintDelay{1500};
inline constexpr std::chrono::milliseconds kLiveWeightInterval{120};
inline constexpr std::chrono::milliseconds kSnapshotDelay{5000};
inline constexpr std::chrono::milliseconds kDataFilesInterval{5000};
inline constexpr std::chrono::milliseconds kPrinterStatusInterval{5000};
inline constexpr std::chrono::milliseconds kDiagnosticsInterval{15000};
inline constexpr std::chrono::milliseconds kServerSyncInterval{60000};
// The rail's pages that handlers look for (`current_page`).
inline constexpr int kDiagnosticsPage = 2;
inline constexpr int kPrinterSettingsPage = 3;
inline constexpr int kScaleSettingsPage = 4;
inline constexpr std::chrono::milliseconds kWorkerShutdownBound{5000};
inline constexpr std::size_t kWorkerThreads = 4;
inline constexpr std::size_t kWorkerQueueLimit = 64;

inline constexpr char kNotAttached[] = "Нативный runtime не подключен";
// What the operator is told when a worker job ended by an exception: its operation did not
// finish, and what it left behind cannot be trusted.
inline constexpr char kJobBroken[] =
    "состояние операции печати повреждено; перезапустите приложение";

// A pack refused before anything was recorded because another product's box is open; the
// operator is told which box and on which screen (show_box_elsewhere).
inline constexpr char kOpenBoxElsewhere[] = "открыт короб другого товара";

enum class Mode { backend, ui_only, recovery, self_test };

struct AutoPrintState {
    bool enabled = false;
    bool armed = false;
    bool printed_latch = false;
    bool in_flight = false;
    bool error_latch = false;
    // The pan kept the load on it from printing by itself (it was there before the start, or it
    // has its pack): the emptied pan re-arms as after a print.
    bool pan_held = false;
    // The load was refused before anything was recorded because another product's box is open:
    // nothing was printed and nothing failed. It is not offered again on every reading (the
    // refusal would only come again); closing that box, or the emptied pan, frees it.
    bool box_refused = false;
    // The pan's ticket of the load printed_latch was set for: another load on the pan (swapped,
    // or put on within the re-arm delay) is not the one to remove.
    std::optional<std::uint64_t> latched_load;
};

struct AutoPrintClock {
    // Since when the scale has read under 0.01 kg without a break; none while loaded.
    std::optional<std::chrono::steady_clock::time_point> zero_since;
};

// The scale's last numeric reading. The scale reports a steady load only once, so a load that
// could not print when it arrived (nobody had taken the station yet) is offered again from
// here once an operator has.
struct LastReading {
    double kg = 0;
    bool stable = false;
};

// At most one refresh of a kind runs; requests while it runs fold into one follow-up.
struct RefreshGuard {
    bool in_flight = false;  // set by the spawner, cleared when the tick applies the result
    bool pending = false;    // asked again meanwhile; the tick then starts one more
};

// The workstation load asks for the state, the printer configuration or both.
struct WorkstationLoadGuard {
    bool in_flight = false;
    bool pending_state = false;
    bool pending_printer_config = false;
};

struct RefreshGuards {
    RefreshGuard queue_refresh;
    RefreshGuard printer_roles;
    RefreshGuard print_jobs;
    RefreshGuard fixed_weight;
    RefreshGuard products;
    RefreshGuard server_sync;
    RefreshGuard printer_settings;
    RefreshGuard scale_settings;
    RefreshGuard pack_printer_status;
    RefreshGuard printer_readiness;
    RefreshGuard owed_band;
    WorkstationLoadGuard workstation_load;
};

// A retry or cancel on the print queue screen; a print, change, box, pallet sheet or pallet
// closed without its sheet of a print task ("print", "change", "box", "pallet",
// "pallet-close").
struct RunningActions {
    bool queue = false;
    std::optional<std::string> print_task;
};

class NativeRuntime {
  public:
    NativeRuntime(weighing::RootState& root, QQuickWindow* window, Switches switches);
    ~NativeRuntime();

    weighing::RootState& root() { return *root_; }
    const weighing::RootState& root() const { return *root_; }
    QPointer<weighing::RootState> root_handle() const { return root_; }
    QPointer<QQuickWindow> window() const { return window_; }
    const Switches& switches() const { return switches_; }
    Mode mode = Mode::backend;

    std::optional<native_ui::ProductionServices> services;
    std::optional<native_update::UpdateContext> update_context;
    ResultSender sender() const { return sender_; }
    AutoPrintState auto_print;
    AutoPrintClock auto_print_clock;
    std::optional<LastReading> last_reading;
    // The login or the PIN dialog was up at the end of the last tick.
    bool operator_awaited = false;
    // A dialog covered the working screens at the end of the last tick.
    bool dialog_was_open = false;
    // The screen shown at the end of the last tick; none before the first.
    std::optional<int> page_shown;
    // The labels the station owes that wait for the operator, read at the start
    // (production/owed_labels.h), each asked about in turn, and the one whose question stands.
    std::deque<native_print::OwedLabel> owed_labels;
    std::optional<native_print::OwedLabel> owed_asked;
    // The start's read of them has come back (or failed, and was logged).
    bool owed_labels_read = false;
    // How many more waited than that read took: read once those are asked.
    std::size_t owed_beyond = 0;
    // What the working screens name: the newest label that waits, and how many wait in all.
    std::optional<native_print::OwedLabel> owed_shown;
    std::size_t owed_waiting = 0;
    // The other product's open box the standing refusal names: its ЗАКРЫТЬ КОРОБ closes this
    // one.
    std::optional<native_ui::OpenBoxElsewhere> box_elsewhere;
    // The pack the standing delete question names: its УДАЛИТЬ deletes this one.
    std::optional<std::int64_t> delete_question_pack;
    // The roads started here that take the station's one print operation (a pack, a repeat, a
    // box, a pallet, a fixed-weight print or run, a task's print, a pack deletion) and whose
    // results are not shown yet. While one runs the load on the scale waits for it, and is
    // offered to the automatic print again once the last has ended.
    int print_roads = 0;
    // The repeats (ПОВТОР) started here whose answers are not shown yet: the button stays busy
    // until the last has come back.
    int repeats_on_way = 0;
    // The logout on its way, until its answer is shown: the operator may cancel it while it
    // waits for held packs, and no second logout starts meanwhile.
    std::optional<std::stop_source> logout;
    // What is wrong with "printer-config.json" while it cannot be used; the header's printer
    // chip says so instead of calling the printer merely not set up.
    std::optional<std::string> printer_config_problem;
    // The warnings this run has shown that are not to be shown again (first_telling).
    std::unordered_set<std::string> told_warnings;
    // The print state of this run, made with the back end.
    std::shared_ptr<native_print::PrintState> print_state;
    // The last label (its native_print::label_key, never its number, which a deleted pack
    // hands to the next one) that ПОВТОР's question is about, while it stands.
    std::optional<std::string> reprint_asked;
    // That label once the operator answered "print another": the repeat it starts prints it.
    std::optional<std::string> reprint_answered;
    // The pack of the load on the pan a press was told of: the next press on that load records
    // another pack for it.
    std::optional<std::int64_t> pan_press_asked;
    // The callback of the press that put that question, repeated by its "record another".
    QString pan_press_by;
    // The kept label (its label_key) that was the last one when a press was refused before
    // anything was recorded: the operator told "nothing was recorded" may take ПОВТОР for that
    // press's label, so ПОВТОР asks before it gives a second copy of this one.
    std::optional<std::string> reprint_after_refusal;
    // The items lifted from the pan without a label whose notice the window holds (the pan's
    // lift ids): withdrawn when the pan no longer keeps one, closed by the operator in the pan.
    std::set<std::uint64_t> pan_lifts_shown;
    // The pallet this run's last sheet or close closed (its number): a press that then finds no
    // open pallet says this one is closed, not that a sheet failed.
    std::optional<std::string> closed_pallet;
    // The pallet close refused while another road ran, as its alert said it: an alert that road
    // ends with, shown before this one was read, carries it on.
    QString pallet_refusal;
    // What a print said while a logout was on its way or the login stood open: it is not laid
    // over the login of whoever comes next. The operator still at work (a logout refused or
    // called off) is told at once; the next one, after logging in, as a past event naming the
    // label (`label`, empty when the print named none).
    struct KeptPrintAlert {
        AttentionText text;
        QString label;
    };
    std::vector<KeptPrintAlert> kept_print_alerts;
    // A logout ended with the login up and nobody has taken the station since.
    bool after_logout = false;
    // The product chosen on the weighing screen and its record as last resolved: a reload
    // whose product list lacks it keeps showing it.
    std::optional<std::int64_t> selected_product_id;
    std::optional<native_ui::NativeProduct> selected_product_record;
    // The screens' choices on their way to the data folder, for the next start.
    std::shared_ptr<ScreenChoices> screen_choices = std::make_shared<ScreenChoices>();
    // The rows last shown in the product picker and on the operator login, by row index.
    std::vector<native_ui::NativeProduct> picker_products;
    std::vector<operational::OperatorSummary> operator_rows;
    // The data files as last seen, so a reload happens only when one of them changed.
    std::optional<native_ui::DataFilesStatus> data_files_snapshot;
    bool pack_printer_configured = false;
    // A status answer of the pack printer has been shown: the start-up readiness probe, which
    // may end later, then no longer speaks for the chip.
    bool pack_printer_answered = false;
    // Which of the printer chip's answers, arriving in any order, is newest.
    PrinterChipOrder printer_chip;
    FixedTasksCells fixed_tasks;
    // What the print queue and the diagnostics pages show, kept so a change of the window's
    // language rewrites their rows without reading the queue or asking the printers again.
    std::optional<ShownQueue> shown_queue;
    std::optional<ShownDeviceCheck> shown_device_check;
    RefreshGuards guards;
    // The operator's actions still running whose screen stays busy until their own results are
    // shown: a list re-read that ends meanwhile (the action's own job events start one) leaves
    // the busy mark on, so a second press waits for the first.
    RunningActions running_actions;
    // Re-reads the print queue every 2 s while its page is shown (back-end mode).
    QTimer queue_page_timer;
    // The context of the handlers' connections to the window's signals: they end with the
    // runtime, so a window that outlives it (tests) never calls into a runtime that is gone.
    QObject connections;
    CatalogueState catalogue;
    // Recovery mode: why the back end did not come up, in the operator's words. Every action
    // that needs the back end answers with it instead of pretending to work.
    QString start_failure;

    // Runs `job` on the pool. When it cannot start, `busy_off` runs (clearing the screen's busy
    // mark) and the attention dialog says the station is overloaded. When it throws, the tick
    // gets `if_thrown`'s message (made on the worker, failing with kJobBroken) in place of the
    // one the job would have sent; without one, `busy_off` runs and the attention dialog shows
    // kJobBroken. Either way the next action can start.
    bool spawn(std::function<void()> job, const std::function<void()>& busy_off = {},
               std::function<RuntimeMessage()> if_thrown = {});
    // The same for a job that stores what the operator answered (a label declined, a question
    // answered): a stop before it started runs it still, before the station ends.
    bool spawn_kept(std::function<void()> job);

    // Starts `job` unless a refresh of its kind runs, in which case one follow-up is noted.
    // A job the pool refuses leaves the guard free again.
    void spawn_refresh(RefreshGuard& guard, std::function<void()> job,
                       const std::function<void()>& busy_off = {});
    // Called by the tick with the result of a refresh: frees the guard and answers whether a
    // follow-up was asked for meanwhile (the caller then spawns it with fresh arguments).
    static bool finish_refresh(RefreshGuard& guard);

    // Drains the channel and applies every message in arrival order.
    void tick();

    // The layout poll, the tick (back-end mode), live weight and the snapshot, as the mode
    // and the switches ask.
    void start_timers();

    // Waits up to the bound for running workers; the channel closes with the runtime.
    void stop_workers();

    // Size classes from the window's current size and scale.
    void refresh_layout();

  private:
    NativeRuntime(weighing::RootState& root, QQuickWindow* window, Switches switches,
                  std::pair<ResultSender, ResultReceiver> channel);
    void live_weight_step();

    QPointer<weighing::RootState> root_;
    QPointer<QQuickWindow> window_;
    Switches switches_;
    ResultSender sender_;
    std::optional<ResultReceiver> receiver_;
    WorkerPool pool_{kWorkerThreads, kWorkerQueueLimit};
    QTimer tick_timer_;
    QTimer layout_timer_;
    QTimer live_weight_timer_;
    QTimer data_files_timer_;
    QTimer printer_status_timer_;
    QTimer diagnostics_timer_;
    QTimer server_sync_timer_;
    int printer_status_counter_ = 0;  // the pack printer poll's run, 0..5
    int live_weight_counter_ = 0;
};

// The header's and the rail's events: scale and server state, printer transport failures,
// and changed data, which reload the workstation. False for any other event.
bool apply_status_event(NativeRuntime& runtime, const native_ui::EmittedEvent& event);

// One back-end event, applied by the tick: the reading display and the automatic print.
void apply_runtime_event(NativeRuntime& runtime, const native_ui::EmittedEvent& event);
// Run by the tick after each drain: when the login or the PIN dialog has just closed, the load
// already on the scale is offered to the automatic print again.
void offer_reading_to_new_operator(NativeRuntime& runtime);
// Run by the tick after each drain: when the last dialog over the working screens has just
// closed, the load that waited beneath it is offered with what is chosen now.
void offer_reading_after_dialogs(NativeRuntime& runtime);
// The weighing screen came back (from the settings, the catalogue, the print tasks): the load
// put on meanwhile is offered, and prints by itself when the pan allows it.
void offer_reading_on_return(NativeRuntime& runtime);
// Run by the tick after each drain: the next label the station owes that waits for the operator
// is asked about once an operator has the station and no other dialog stands (owed_labels.h).
void offer_owed_label(NativeRuntime& runtime);
// At the start: reads on a worker the labels the station owes that wait for the operator (one
// that may be on paper, one that was not printed), for offer_owed_label to ask about, and what
// the working screens name.
void look_for_owed_labels(NativeRuntime& runtime);

using PrintRoad = std::function<common::Result<native_print::NativePrintOutcome>(
    const native_print::PrintServices&)>;

// Runs `road` on the pool with the print state of this run; its result and the counters of
// `product` come back through the channel as PrintFinished with `source`. Without a print
// state the result is "production print service is not configured". False when the pool
// refused the job.
bool spawn_print(NativeRuntime& runtime, std::string source, std::optional<std::int64_t> product,
                 PrintRoad road);

// Runs `job` on the pool as spawn() does, as one of the print roads. Its result's apply ends
// it with end_print_road; one that cannot start, or throws without `if_thrown`, ends here.
bool spawn_print_road(NativeRuntime& runtime, std::function<void()> job,
                      const std::function<void()>& busy_off = {},
                      std::function<RuntimeMessage()> if_thrown = {});
// A print road's result is shown. When none runs any more the load on the scale is offered to
// the automatic print again, unless `offer_load` is false (the road was the automatic print
// itself, refused because an operation started elsewhere held the printer).
void end_print_road(NativeRuntime& runtime, bool offer_load = true);
// For the buttons that start a print road: true while one runs, and a toast says to wait (the
// second press of a double tap says so, and starts nothing).
bool refuse_while_road_runs(NativeRuntime& runtime);
// The cause a road was refused with because another operation held the printer: nothing was
// recorded or printed by it.
bool refused_for_running_operation(const common::Error& error);
// The scale's last reading again, as if it had just come: a load that could not print then
// prints now if it may.
void offer_last_reading(NativeRuntime& runtime);
// The start's short wait is over: the automatic print may fire. The scale tells a reading only
// when it changes, so a load that settled during the wait is offered now, not left waiting.
void arm_auto_print(NativeRuntime& runtime);
// The automatic print's status line as its state is: printing, failed, latched (remove the
// item), held by the pan (the load has its pack, or was there before the start) or ready.
void show_auto_print_state(NativeRuntime& runtime);
// After a pack road's error: a press refused before the record (press_refused) makes the next
// ПОВТОР of the label then last ask first.
void note_refused_press(NativeRuntime& runtime, std::string_view cause);
// The automatic print's line on an empty pan (the re-arm delay included).
void show_idle_auto_print_line(NativeRuntime& runtime);
// What the station knows of the load on the pan; none without a station (the UI-only modes).
std::optional<pan::PanView> pan_view(const NativeRuntime& runtime);
// A press that records a pack of the load on the pan: one that has its pack already is asked
// about first ("this item already has pack N"), and the second press records another. How the
// press asks the pan (press, or confirmed after the question); none when it asked the question.
std::optional<pan::Asked> pan_press_confirmed(NativeRuntime& runtime);
// The pan refused a pack the road asked for: nothing was recorded. An automatic print's load
// waits for the emptied pan and the line says why; a press on a load that has its pack asks
// the question, so the next press records another.
void show_pan_refused(NativeRuntime& runtime, const pan::Refusal& refusal, bool automatic);
// The load on the pan now is the one printed_latch names (none latched: false).
void latch_pan_load(NativeRuntime& runtime);
// The pan knows the load on it to be another than the one printed_latch was set for, without a
// pack of its own: it has no label yet, so "remove the item" is not said of it.
bool pan_holds_new_load(const NativeRuntime& runtime);
// Shows on every screen whether the load on the pan has its pack (pan_pack_number), and the
// fixed-weight panel's words on it (pan_pack_text).
void show_pan_pack(NativeRuntime& runtime);
// Tells the pan where the automatic print of the screen shown reaches, and shows a notice for
// each item the pan saw leave unlabelled within that reach (once no print road runs that may
// still record its pack).
void follow_pan(NativeRuntime& runtime);

// A print worker's result, applied by the tick.
void apply_print_finished(NativeRuntime& runtime, PrintFinished& message);
// The alert of a label the printer did not confirm, on every screen that prints one, naming it
// as every outcome names its label ("упаковка №N · product"): one the printer said it holds is
// told with what stops it, and no raw cause beneath; any other with the uncertain text of its
// source (as print_failure_text's) and the reported cause as the detail.
AttentionText unconfirmed_label_alert(const NativeRuntime& runtime, std::string_view source,
                                      const native_print::NativePrintOutcome& outcome);

// Print queue results, applied by the tick (handlers_queue.cpp).
void apply_queue_loaded(NativeRuntime& runtime, QueueLoaded& message);
void apply_queue_job_action(NativeRuntime& runtime, QueueJobAction& message);
// A durable job changed: the queue is read again when its page is shown.
void refresh_queue_if_shown(NativeRuntime& runtime);
// The results of the weighing screen's delete and of the operator login, applied by the tick.
void apply_last_pack_deleted(NativeRuntime& runtime, LastPackDeleted& message);
void apply_last_pack_found(NativeRuntime& runtime, LastPackFound& message);
void apply_operator_session(NativeRuntime& runtime, OperatorSession& message);
// Shows a print's attention text, or keeps it while a logout is on its way or the login it
// brought up stands.
void tell_print_alert(NativeRuntime& runtime, const AttentionText& text, const QString& label);
// Shows the kept print alerts in one dialog: to the next operator (`past`) each named as a past
// event, else as they were; `first`, when not empty, stands above them.
void tell_kept_print_alerts(NativeRuntime& runtime, bool past, const AttentionText& first = {});

// Reads the workstation again on a worker: the state, the printer settings or both. While a
// read runs, further requests only note what they ask for, and one follow-up reads it all.
void spawn_workstation_load(NativeRuntime& runtime, bool state, bool printer_config,
                            std::optional<native_ui::DataFilesStatus> files);
void apply_workstation_loaded(NativeRuntime& runtime, WorkstationLoaded& message);

// Leaving the fixed-weight or print tasks screen, whose counters are their own product's, for
// any other page reads the weighing screen's counters again.
void reload_counters_on_return(NativeRuntime& runtime);

// The 5 s look at the data files: a database written by someone else (a server push, an
// import) or changed printer settings reload what the screens show.
void watch_data_files(NativeRuntime& runtime);

// The pack printer poll runs every 5 s and asks on run `counter` (0..5): an unconfigured
// printer every 30 s, a configured one at every run, ready or not. A ready printer asked only
// every 15 s stayed "ready" on the chip for up to 15 s after it stopped, and loads went on
// printing by themselves into it, their labels held until it was ready again.
bool pack_printer_status_due(int counter, bool configured);
// Asks the pack printer for its status on a worker; the tick sets the header's printer chip.
void spawn_pack_printer_status(NativeRuntime& runtime);
void apply_pack_printer_status(NativeRuntime& runtime, PackPrinterStatus& message);
// The start-up look at the printers: a configured pack printer shows "connecting" on the chip
// until the probe's answer, which the tick then shows (not ready in any case: only a status
// answer makes the printer ready).
void start_printer_readiness(NativeRuntime& runtime);

// While the diagnostics page is shown, checks the printer roles again on a worker; the page
// keeps its last result line until the new one arrives.
void refresh_diagnostics_page(NativeRuntime& runtime);

// Checks the station server on a worker, on every page: the rail's server state and the
// station page follow the answer. The station page shows its busy mark meanwhile but keeps
// its last result line.
void poll_server_sync(NativeRuntime& runtime);

// Every runtime-handled root callback gets its handler.
void install_handlers(NativeRuntime& runtime);

// Test pages, start page, self-test (test_modes.cpp).
void apply_picker_test_pages(NativeRuntime& runtime);
void apply_status_header_test_page(NativeRuntime& runtime);
void apply_session_test_pages(NativeRuntime& runtime);
void apply_start_page(NativeRuntime& runtime);

// The scripted check of the UI-only handlers: nothing on success, otherwise the failure line
// ("assertion failed: ...").
std::optional<std::string> run_self_test(weighing::RootState& root);

// The live-weight demonstration's values for step `counter` (1, 2, ...).
struct LiveWeight {
    QString weight_text;
    QString net_weight_text;
    bool stable = false;
};
LiveWeight live_weight(int counter, double tare_kg);

}  // namespace native_runtime
