// The handlers of the fixed-weight and print task screens, and the refresh spawners they
// share with the tick. Each handler checks what it can on the UI thread, marks its screen
// busy and hands the work to one pool worker, whose single message the tick applies.

#include "core/persisted/screen_products.h"
#include "native/native_runtime/fixed_tasks/fixed_tasks.h"
#include "native/native_runtime/fixed_tasks/task_models.h"
#include "native/native_runtime/frame/handler_frame.h"
#include "native/native_runtime/frame/qt_strings.h"
#include "native/native_runtime/frame/ui_feedback.h"
#include "native/native_runtime/production/box_elsewhere.h"
#include "native/native_runtime/production/operator_gate.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace native_runtime {

namespace {

using weighing::RootState;

// Prints pass the operator hold taken on the UI thread when their worker is built; the task
// changes, which run outside the print road, leave `owner` null.
native_print::PrintServices print_services(const native_ui::ProductionServices& services,
                                           const std::shared_ptr<native_print::PrintState>& print,
                                           std::shared_ptr<session::OperatorHold> owner = nullptr) {
    return {services.station, print, std::move(owner)};
}

// Travels back as an ordinary failed result in the worker's message, so the tick frees the busy
// mark and shows it as it does other failures.
constexpr char kNoPrintService[] = "production print service is not configured";

// The fixed-weight product a print is for: none, said so, without an operator or a choice.
std::optional<std::int64_t> fixed_product_to_print(const NativeRuntime& runtime, RootState& root) {
    // The operator is checked before the product, so with both missing only the operator is spoken
    // of.
    if (refuse_without_operator(root)) return std::nullopt;
    const auto product = runtime.fixed_tasks.selected_fixed_product_id;
    if (!product) show_alert(root, root.choose_fixed_product_text());
    return product;
}

using StatusSetter = decltype(&RootState::set_fixed_status);
using BusySetter = decltype(&RootState::set_fixed_busy);

// Without a back end the screen's status line says so (and its busy mark is cleared). The
// print tasks screen shows no status line, so there the attention dialog says it as well.
HandlerBody not_attached(StatusSetter set_status, BusySetter set_busy = nullptr) {
    return [set_status, set_busy](RootState& root, const QVariantList&) {
        // Only the list loads hand over a busy setter; the print buttons pass none.
        if (set_busy) (root.*set_busy)(false);
        (root.*set_status)(QString::fromUtf8(kNotAttached));
        if (set_status == &RootState::set_production_jobs_status)
            show_alert(root, QString::fromUtf8(kNotAttached));
    };
}

// " 12 " and "+12" are 12; anything but an optional sign and digits, or a value outside
// 1..5000, is refused.
std::optional<std::int64_t> batch_label_count(const QString& text) {
    // A named local, because `digits` is a view into it. The trimming is needed as well:
    // std::from_chars skips no leading spaces and takes no plus sign, which is why the plus is
    // removed by hand.
    const std::string s = text.trimmed().toStdString();
    std::string_view digits = s;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // "12a" stops the parse before its end, a number too long for 64 bits sets `error`, and a lone
    // "+" leaves `digits` empty. "+-5" would parse as -5 once its plus is gone, so that pair of
    // signs is refused here.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        (s.starts_with('+') && digits.starts_with('-')))
        return std::nullopt;
    // "0" and "-5" parse well and are refused only here. The upper bound is also what lets the
    // batch handler narrow the count to int.
    if (value < 1 || value > native_print::kMaxBatchLabels) return std::nullopt;
    return value;
}

// The fixed-weight verify print, by the button or automatically; both come back as one
// FixedWeightPrinted with the list reloaded.
bool spawn_fixed_weight_print(NativeRuntime& runtime, std::int64_t product, double kg,
                              pan::Asked asked, const std::function<void()>& busy_off) {
    // The flag goes back in both the normal message and the broken-job one, since the tick words
    // its result and handles the load on the scale differently for an automatic print.
    const bool automatic = asked == pan::Asked::automatic;
    if (!runtime.services) return false;
    RootState& root = runtime.root();
    // The captures are evaluated now, on the UI thread: the batch number and marking date are
    // those on the screen when the print starts, and the worker reads nothing from RootState.
    // Services and print state are captured by value for the same reason.
    return spawn_print_road(
        runtime,
        [services = *runtime.services, print = runtime.print_state, sender = runtime.sender(),
         product, kg, automatic, asked, batch = root.batch_number().toStdString(),
         date = root.marking_date().toStdString(), owner = hold_road_owner(*runtime.services)] {
            // One open box at a time, as on the weighing screen.
            const std::optional<native_ui::OpenBoxElsewhere> elsewhere =
                open_box_elsewhere(services, product);
            // Another product's open box is tested first, so in that case fixed_weight_print is
            // not called at all. The box itself goes along in the message, which lets the tick ask
            // about it instead of reporting a failed label.
            common::Result<native_print::NativePrintOutcome> result =
                elsewhere ? common::fail(kOpenBoxElsewhere)
                : print   ? native_print::fixed_weight_print(print_services(services, print, owner),
                                                             product, kg, batch, date, asked)
                          : common::fail(kNoPrintService);
            // Read after the print, whatever its result, so the list on the screen reflects the
            // pack just recorded.
            auto products = native_ui::load_fixed_weight_products(services, product, {});
            sender.send(FixedTasksMessage{FixedWeightPrinted{std::move(result), std::move(products),
                                                             automatic, std::move(elsewhere)}});
        },
        busy_off,
        [automatic] {
            // Stands in for the worker's own message when the job broke. Both results are
            // failures, so the tick still frees the busy mark, and leaves the product list on the
            // screen as it was.
            return RuntimeMessage{FixedTasksMessage{FixedWeightPrinted{
                common::fail(kJobBroken), common::fail("products not read after a failed job"),
                automatic}}};
        });
}

// The handlers keep a reference to `runtime`, which must therefore outlive them. The two print
// handlers here make all their refusals before they touch a busy mark or counter, so a refused
// press leaves nothing to undo; a new check belongs above those marks.
void install_fixed_weight_handlers(NativeRuntime& runtime) {
    install(runtime, u"load_fixed_weight",
            not_attached(&RootState::set_fixed_status, &RootState::set_fixed_busy),
            [&runtime](RootState& root, const QVariantList&) {
                // Set before the read is spawned; end_refresh clears it when
                // FixedWeightProductsLoaded arrives, and the spawner's own callback clears it
                // otherwise.
                root.set_fixed_busy(true);
                root.show_text("fixed_status", u"fixed_loading_text");
                spawn_fixed_weight_refresh(runtime);
            });

    // The picker's search: no progress text, so the screen keeps its product line meanwhile.
    install(runtime, u"refresh_fixed_weight", not_attached(&RootState::set_fixed_status),
            [&runtime](RootState& root, const QVariantList& args) {
                // QList::value gives an empty QVariant when the argument is missing, so no
                // argument, an empty one and one of spaces alike become a refresh without a
                // search.
                const std::string query = args.value(0).toString().trimmed().toStdString();
                root.set_fixed_busy(true);
                spawn_fixed_weight_refresh(runtime,
                                           query.empty() ? std::nullopt : std::optional(query));
            });

    // A picked row names a product of the list the picker shows; an index outside it (a row
    // of a list that has been replaced meanwhile) picks nothing.
    install(runtime, u"fixed_weight_reload", {},
            [&runtime](RootState& root, const QVariantList& args) {
                const int index = args.value(0).toInt();
                const auto& products = runtime.fixed_tasks.fixed_weight_products;
                if (index < 0 || static_cast<std::size_t>(index) >= products.size()) return;
                // The id is kept rather than the index, because the reload replaces the list and
                // may move the row. It has to be set before the refresh is spawned, which copies
                // it into its worker.
                runtime.fixed_tasks.selected_fixed_product_id = products[index].id;
                remember_screen_product(runtime, persisted::kFixedWeightScreen, products[index].id);
                root.set_fixed_picker_visible(false);
                root.set_fixed_busy(true);
                spawn_fixed_weight_refresh(runtime);
            });

    install(runtime, u"fixed_weight_print", not_attached(&RootState::set_fixed_status),
            [&runtime](RootState& root, const QVariantList&) {
                const auto product = fixed_product_to_print(runtime, root);
                if (!product) return;
                // Both flags are needed: a settled load may lie outside the product's limits, and
                // a load inside them may still be moving.
                if (!root.weight_stable() || !root.fixed_weight_ok()) {
                    show_alert(root, root.wait_control_weight_text());
                    return;
                }
                // The cells go along because they hold the reading as measured, say 0.5204 kg,
                // where the screen has 0.520.
                const double kg = current_weight_kg(root, runtime.fixed_tasks);
                auto& state = runtime.auto_print;
                // One road at a time holds the printer; a pack printed by hand is not printed
                // again automatically while it stays on the scale.
                if (refuse_while_road_runs(runtime)) return;
                // An empty answer ends the press before in_flight or the latch is set, so the
                // automatic printing carries on as it was. Otherwise the value says how the print
                // was asked for and goes with it to the worker.
                const auto asked = pan_press_confirmed(runtime);
                if (!asked) return;
                state.in_flight = true;
                // The latch is what keeps the automatic print off this load. With 0.010 kg or less
                // on the scale, or with automatic printing off, it is left as it was; 0.520 kg
                // sets it.
                if (kg > 0.01 && state.enabled) {
                    state.printed_latch = true;
                    latch_pan_load(runtime);
                }
                root.set_fixed_busy(true);
                root.set_fixed_status(
                    QStringLiteral("Запись упаковки и печать фиксированной этикетки…"));
                // The callback takes back the two marks set above, in_flight and the busy mark.
                // The automatic print passes one that clears only the busy mark, because its start
                // function does not set in_flight.
                spawn_fixed_weight_print(runtime, *product, kg, *asked, [&runtime, &root] {
                    runtime.auto_print.in_flight = false;
                    root.set_fixed_busy(false);
                });
            });

    // A batch asks for no weight on the scale: the run is given a label count and no kilograms, so
    // neither the stable flag nor the limits are looked at.
    install(runtime, u"fixed_weight_batch", not_attached(&RootState::set_fixed_status),
            [&runtime](RootState& root, const QVariantList&) {
                const auto product = fixed_product_to_print(runtime, root);
                if (!product) return;
                const auto count = batch_label_count(root.fixed_batch_count());
                if (!count) {
                    show_alert(root, root.label_count_range_text());
                    return;
                }
                if (refuse_while_road_runs(runtime)) return;
                root.set_fixed_busy(true);
                // The counters and the line are reset before the run starts, so the screen reads 0
                // of 200 for a count of 200, and not the figures of the last run, until the first
                // progress event arrives.
                root.set_fixed_batch_printed(0);
                root.set_fixed_batch_total(static_cast<int>(*count));
                root.show_text("fixed_status", u"fixed_batch_progress_text",
                               {QStringLiteral("0"), QString::number(*count)});
                spawn_print_road(
                    runtime,
                    [services = *runtime.services, print = runtime.print_state,
                     sender = runtime.sender(), product = *product, count = *count,
                     batch = root.batch_number().toStdString(),
                     date = root.marking_date().toStdString(),
                     owner = hold_road_owner(*runtime.services)] {
                        // The run needs the batch control as well as the print state. The worker's
                        // copy of the services points to the same control that stop_batch reaches
                        // through the runtime, and that is how a stop gets to a running batch.
                        common::Result<native_print::FixedBatchOutcome> outcome =
                            print && services.batch_control
                                ? native_print::run_batch_print(
                                      print_services(services, print, owner),
                                      *services.batch_control, product, count, batch, date)
                                : common::fail(kNoPrintService);
                        // The list is read again after a stopped or failed run too, since labels
                        // may have been recorded before it ended.
                        auto products =
                            native_ui::load_fixed_weight_products(services, product, {});
                        sender.send(FixedTasksMessage{
                            FixedWeightBatchFinished{std::move(products), std::move(outcome)}});
                    },
                    [&root] { root.set_fixed_busy(false); });
            });

    install(runtime, u"stop_batch", {}, [&runtime](RootState& root, const QVariantList&) {
        const auto& control = runtime.services->batch_control;
        if (!control) return;
        // Copied out under the lock, so the screen is updated after the mutex is released and a
        // worker that needs it does not wait for the UI.
        bool running = false;
        {
            // The test and the request share one lock, so a stop is asked only of a run marked as
            // running at that moment. Two separate locks would leave a gap in which the run could
            // end.
            std::lock_guard lock(control->flags_mutex);
            running = control->running;
            if (running) control->stop_requested = true;
        }
        // This only tells that the stop was asked for; the final line comes with
        // FixedWeightBatchFinished. A press with no run going leaves the line alone.
        if (running) root.show_text("fixed_status", u"fixed_stopping_text");
    });
}

// Runs `operation` on the job and reloads the whole task list after it.
template <class Operation>
void spawn_job_change(NativeRuntime& runtime, std::string action, std::int64_t job_id,
                      Operation operation) {
    // Completing and deleting share the kind "change", and the tick ends the action by the same
    // word. The words must match: end_print_task_action("print") would leave a running "change" in
    // place and the screen busy.
    begin_print_task_action(runtime, "change");
    runtime.spawn(
        [services = *runtime.services, print = runtime.print_state, sender = runtime.sender(),
         action = std::move(action), job_id, operation] {
            // The explicit Status gives both arms of the conditional one type. Without a print
            // state the operation is not called, and the failure is sent in its place.
            common::Status result = print ? operation(print_services(services, print), job_id)
                                          : common::Status(common::fail(kNoPrintService));
            // Asked for without a job, because the one just completed or deleted may no longer be
            // listed. If the screen then shows a task other than the view's own, show_print_jobs
            // loads the list once more for it.
            auto view = native_print::load_print_jobs(services, std::nullopt, std::nullopt);
            sender.send(
                FixedTasksMessage{PrintJobChanged{action, std::move(result), std::move(view)}});
        },
        [&runtime] { end_print_task_action(runtime, "change"); });
}

// The date connection below uses runtime.connections as its context object: Qt drops the
// connection when that object is destroyed, so the lambda is not called with a dead runtime after
// that.
void install_print_task_handlers(NativeRuntime& runtime) {
    // A task without a date of its own is labelled with the station's marking date: the date
    // picker's choice shows on its card and detail at once.
    QObject::connect(&runtime.root(), &RootState::marking_dateChanged, &runtime.connections,
                     [&runtime] { show_task_rows_again(runtime.root(), runtime.fixed_tasks); });
    install(runtime, u"read_server_jobs",
            not_attached(&RootState::set_production_jobs_status, &RootState::set_print_tasks_busy),
            [&runtime](RootState& root, const QVariantList&) {
                root.set_print_tasks_busy(true);
                root.set_production_jobs_status(QStringLiteral("Чтение заданий сервера…"));
                spawn_print_jobs_load(runtime);
            });

    install(runtime, u"print_jobs_refresh", {},
            [&runtime](RootState& root, const QVariantList& args) {
                // A card tapped while the list reloads may name a row of the list being
                // replaced: it waits for the running operation.
                if (root.print_tasks_busy()) {
                    // This path fills no detail, so one left open would show the task that was
                    // filled in before and not the tapped one.
                    root.set_task_detail_open(false);
                    show_toast(root, root.wait_operation_text());
                    return;
                }
                auto& cells = runtime.fixed_tasks;
                const int index = args.value(0).toInt();
                if (index < 0 || static_cast<std::size_t>(index) >= cells.task_rows.size()) return;
                // A copy rather than a reference: show_task_detail gets the cells together with
                // the job, and a reference into task_rows would dangle if the rows were replaced.
                const auto job = cells.task_rows[static_cast<std::size_t>(index)];
                // Has to precede the load below, which reads this id to ask for the task's own
                // product and counters. Until they arrive the detail is filled from the row alone.
                cells.open_task_id = job.job_id;
                show_task_detail(root, cells, job);
                // The old verdict was reached for the task open before, and print_by_job relies on
                // this flag, so it must not carry over to the new task.
                root.set_task_weight_ok(false);
                root.set_print_tasks_busy(true);
                spawn_print_jobs_load(runtime);
            });

    install(runtime, u"print_by_job", not_attached(&RootState::set_production_jobs_status),
            [&runtime](RootState& root, const QVariantList&) {
                if (refuse_without_operator(root)) return;
                const auto job_id = runtime.fixed_tasks.open_task_id;
                if (!job_id) {
                    show_alert(root, root.choose_print_job_text());
                    return;
                }
                // As on the fixed-weight screen, the load must be settled and inside the limits;
                // here they are those of the open task.
                if (!root.weight_stable() || !root.task_weight_ok()) {
                    show_alert(root, root.wait_task_weight_text());
                    return;
                }
                if (refuse_while_road_runs(runtime)) return;
                const auto asked = pan_press_confirmed(runtime);
                if (!asked) return;
                const double kg = current_weight_kg(root, runtime.fixed_tasks);
                // Begun only after the last refusal, since from here on the screen stays busy
                // until an end with the same "print" kind, by the tick or by the callback below.
                begin_print_task_action(runtime, "print");
                root.set_production_jobs_status(qs(fmt::format("Печать по заданию #{}…", *job_id)));
                spawn_print_road(
                    runtime,
                    [services = *runtime.services, print = runtime.print_state,
                     sender = runtime.sender(), job_id = *job_id, kg, asked = *asked,
                     date = root.marking_date().toStdString(),
                     owner = hold_road_owner(*runtime.services)] {
                        // No batch number is passed, unlike the fixed-weight print. The date is
                        // the station's marking date, which serves a task that has none of its
                        // own.
                        common::Result<native_print::JobPrintResult> result =
                            print
                                ? native_print::print_by_job(print_services(services, print, owner),
                                                             job_id, kg, asked, date)
                                : common::fail(kNoPrintService);
                        // Asks for the same job, so the view carries the counters of the task just
                        // printed, whichever task was opened in the meantime.
                        auto view = native_print::load_print_jobs(services, job_id, std::nullopt);
                        sender.send(
                            FixedTasksMessage{PrintJobPrinted{std::move(result), std::move(view)}});
                    },
                    [&runtime] { end_print_task_action(runtime, "print"); });
            });

    install(runtime, u"complete_job", {}, [&runtime](RootState& root, const QVariantList&) {
        const auto job_id = runtime.fixed_tasks.open_task_id;
        if (!job_id) return;
        // A task is not completed while its box holds packs: with 3 in it the operator is told the
        // box number and the 3, and nothing is spawned. A count of 0 lets the completion through.
        if (root.box_package_count() >= 1) {
            show_alert(root, root.table_text(
                                 u"job_close_box_first_text",
                                 {root.box_number(), QString::number(root.box_package_count())}));
            return;
        }
        spawn_job_change(runtime, "complete", *job_id,
                         [](const native_print::PrintServices& print, std::int64_t id) {
                             // complete_task returns a value on success, which is dropped here;
                             // only the error is kept, so the change worker can treat completion
                             // and deletion alike as a Status.
                             auto done = native_print::complete_task(print, id);
                             return done ? common::ok()
                                         : common::Status(std::unexpected(done.error()));
                         });
    });

    // The screen asks the operator to confirm before it fires this.
    install(runtime, u"delete_job", {}, [&runtime](RootState&, const QVariantList&) {
        const auto job_id = runtime.fixed_tasks.open_task_id;
        if (!job_id) return;
        // The action word matters to the tick, which compares it with "delete" and tells any other
        // word as a completed task.
        spawn_job_change(runtime, "delete", *job_id, native_print::delete_task);
    });
}

}  // namespace

void spawn_fixed_weight_refresh(NativeRuntime& runtime, std::optional<std::string> search) {
    if (!runtime.services) return;
    RootState& root = runtime.root();
    // The worker gets copies of the chosen id and the search, because the cells belong to the UI
    // thread. The guard lets one read run at a time; end_refresh starts another if one was asked
    // for meanwhile and the screen is still shown.
    runtime.spawn_refresh(
        runtime.guards.fixed_weight,
        [services = *runtime.services, sender = runtime.sender(),
         product = runtime.fixed_tasks.selected_fixed_product_id, search = std::move(search)] {
            sender.send(FixedTasksMessage{FixedWeightProductsLoaded{
                native_ui::load_fixed_weight_products(services, product, search.value_or(""))}});
        },
        [&root] { root.set_fixed_busy(false); });
}

void spawn_print_jobs_load(NativeRuntime& runtime) {
    if (!runtime.services) return;
    RootState& root = runtime.root();
    // Left empty for the tab of open tasks; only the completed tab names a status.
    std::optional<std::string> status;
    if (root.tasks_show_completed()) status = "completed";
    // In the callback, the empty kind matches neither "print" nor "change", so
    // end_print_task_action forgets no running action and merely works out the busy mark again.
    runtime.spawn_refresh(
        runtime.guards.print_jobs,
        [services = *runtime.services, sender = runtime.sender(),
         job = runtime.fixed_tasks.open_task_id, status = std::move(status)] {
            sender.send(FixedTasksMessage{
                PrintJobsLoaded{native_print::load_print_jobs(services, job, status)}});
        },
        // A read that never started leaves the mark to a running action of the screen.
        [&runtime] { end_print_task_action(runtime, {}); });
}

// Checks neither the weight nor the printer: fixed_weight_auto_candidate decides that, and it has
// to be asked first, because it refuses a busy screen and this function marks the screen busy.
bool start_fixed_weight_auto_print(NativeRuntime& runtime, double kg) {
    const auto product = runtime.fixed_tasks.selected_fixed_product_id;
    // Tested before the screen is marked, so this refusal leaves the busy mark and the status line
    // untouched.
    if (!product) return false;
    RootState& root = runtime.root();
    root.set_fixed_busy(true);
    root.show_text("fixed_status", u"fixed_auto_printing_text");
    return spawn_fixed_weight_print(runtime, *product, kg, pan::Asked::automatic,
                                    [&root] { root.set_fixed_busy(false); });
}

// Meant to run once for a runtime: a second call would connect the lambdas again, and Qt would
// then run them twice for each signal.
void install_fixed_weight_and_task_handlers(NativeRuntime& runtime) {
    install_fixed_weight_handlers(runtime);
    install_print_task_handlers(runtime);
    RootState& root = runtime.root();
    // A language change redraws both lists from the rows kept in the cells, without a new read or
    // a busy mark.
    QObject::connect(&root, &RootState::language_applied, &runtime.connections, [&runtime] {
        show_task_rows_again(runtime.root(), runtime.fixed_tasks);
        show_fixed_rows_again(runtime.root(), runtime.fixed_tasks);
    });
}

}  // namespace native_runtime
