// The production and operator handlers of the weighing screen, the rail and the operator
// login. Without a back end the weighing actions count in the window itself, so the screens
// can be tried without a database; with one, each action records and prints on a worker and
// the tick shows the result.

#include "native/native_print/pack/box_close.h"
#include "native/native_print/pack/delete_last_pack.h"
#include "native/native_print/pack/pallet_sheet.h"
#include "native/native_print/pack/reprint.h"
#include "native/native_runtime/fixed_tasks/fixed_tasks.h"
#include "native/native_runtime/frame/form_fields.h"
#include "native/native_runtime/frame/handler_frame.h"
#include "native/native_runtime/frame/operator_texts.h"
#include "native/native_runtime/frame/qt_strings.h"
#include "native/native_runtime/frame/screen_text.h"
#include "native/native_runtime/frame/ui_feedback.h"
#include "native/native_runtime/production/auto_print.h"
#include "native/native_runtime/production/box_elsewhere.h"
#include "native/native_runtime/production/operator_gate.h"
#include "native/native_runtime/production/owed_labels.h"
#include "native/native_runtime/production/pan_question.h"
#include "native/native_runtime/production/status_header.h"
#include "native/native_ui/operators.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace native_runtime {

namespace {

using weighing::RootState;

bool blank(const QString& text) {
    return text.trimmed().isEmpty();
}

// The box and pallet buttons of the print tasks screen work on the opened task.
struct TaskContext {
    std::int64_t product_id = 0;
    int job_id = 0;
    QString batch;
    QString marking_date;
};

std::optional<TaskContext> open_task(const NativeRuntime& runtime, const RootState& root) {
    if (root.current_page() != kPrintTasksPage || root.task_detail_ref() < 1) return std::nullopt;
    // The batch as the server sent it: the screen's copy is cut to a line.
    return TaskContext{root.task_detail_ref(), root.task_detail_id(),
                       QString::fromStdString(runtime.fixed_tasks.task_detail_batch),
                       root.task_detail_marking_date()};
}

void print_pack_simulated(RootState& root) {
    root.set_box_package_count(root.box_package_count() + 1);
    root.set_session_package_count(root.session_package_count() + 1);
    root.set_last_label_line(QStringLiteral("#01000247 · ") + local_time_of_day());
    show_toast(root, root.label_queued_text());
}

void print_pack(NativeRuntime& runtime, RootState& root) {
    if (refuse_without_operator(root)) return;
    if (!root.scale_configured()) {
        show_alert(root, root.scale_unconfigured_refusal_text());
        return;
    }
    if (!runtime.selected_product_id) {
        show_alert(root, root.refusal_choose_product_text());
        return;
    }
    // One road at a time holds the printer: a press while another runs only says to wait.
    if (refuse_while_road_runs(runtime)) return;
    const auto asked = pan_press_confirmed(runtime);
    if (!asked) return;
    const double weight = screen_weight_kg(root.weight_text());
    auto& state = runtime.auto_print;
    state.in_flight = true;
    // The automatic print must not print this load again after the manual one. Tare alone is
    // refused and is no pack: the product laid into it still prints by itself.
    if (weight > kEmptyScaleKg && weight - root.product_tare_kg() > 0 && state.enabled) {
        state.printed_latch = true;
        latch_pan_load(runtime);
    }
    if (root.auto_print_enabled())
        root.show_text("auto_print_status", u"auto_print_manual_printing_text");
    native_print::PackPrintRequest request{root.batch_number().toStdString(),
                                           root.marking_date().toStdString(),
                                           *runtime.selected_product_id, weight, *asked};
    show_toast(root, root.pack_recording_text());
    const bool started = spawn_print(runtime, "pack", request.product_id,
                                     [request](const native_print::PrintServices& print) {
                                         return native_print::print_pack(print, request);
                                     });
    if (!started) state.in_flight = false;
}

void close_box_simulated(RootState& root) {
    if (root.box_package_count() == 0) {
        show_alert(root, root.box_empty_text());
        return;
    }
    const int boxes = root.boxes_on_pallet() + 1;
    root.set_boxes_on_pallet(boxes);
    root.set_box_package_count(0);
    root.set_box_number(QString::fromStdString(fmt::format("0100{:04}", boxes + 24)));
    show_toast(root, root.box_closed_label_made_text());
}

void close_box(NativeRuntime& runtime, RootState& root) {
    if (refuse_without_operator(root)) return;
    const auto task = open_task(runtime, root);
    std::int64_t product = 0;
    if (task) {
        product = task->product_id;
    } else if (runtime.selected_product_id) {
        product = *runtime.selected_product_id;
    } else {
        show_alert(root, root.choose_product_before_box_text());
        return;
    }
    if (refuse_while_road_runs(runtime)) return;
    if (root.box_package_count() == 0) {
        show_alert(root, root.box_empty_text());
        return;
    }
    QString batch = root.batch_number();
    QString marking = root.marking_date();
    if (task) {
        if (!blank(task->batch) && task->batch != u"—") batch = task->batch;
        if (!blank(task->marking_date) && task->marking_date != u"текущая дата" &&
            task->marking_date != u"—")
            marking = task->marking_date;
        begin_print_task_action(runtime, "box");
        root.set_production_jobs_status(
            QString::fromStdString(fmt::format("Закрытие короба по заданию #{}…", task->job_id)));
    }
    show_toast(root, root.box_closing_text());
    const bool started =
        spawn_print(runtime, "box", product,
                    [product, batch = batch.toStdString(),
                     marking = marking.toStdString()](const native_print::PrintServices& print) {
                        return native_print::close_box_entry(print, product, batch, marking);
                    });
    if (!started && task) end_print_task_action(runtime, "box");
}

// A pallet sheet or close pressed while another road holds the print operation (a pack's label
// on its way, a box closing): the pallet stays open, and an operator who took a passing toast
// for done would leave it so; the alert says it is open and which button closes it once that
// road has ended. A second press while its own road runs only waits.
bool refuse_pallet_while_road_runs(NativeRuntime& runtime, RootState& root,
                                   const QString& caption) {
    if (runtime.print_roads == 0 && !runtime.auto_print.in_flight) return false;
    if (root.pallet_sheet_busy()) return refuse_while_road_runs(runtime);
    runtime.pallet_refusal = root.table_text(u"pallet_open_road_runs_text", {caption});
    show_alert(root, runtime.pallet_refusal);
    return true;
}

void pallet_sheet(NativeRuntime& runtime, RootState& root) {
    if (refuse_without_operator(root)) return;
    const auto task = open_task(runtime, root);
    // The weighing screen's button is captioned in Russian on every station; the task's in the
    // window's language.
    if (refuse_pallet_while_road_runs(
            runtime, root, task ? root.task_pallet_sheet_text() : QStringLiteral("ПАЛЛЕТНЫЙ ЛИСТ")))
        return;
    std::optional<std::int64_t> product = runtime.selected_product_id;
    if (task) {
        product = task->product_id;
        begin_print_task_action(runtime, "pallet");
        root.set_production_jobs_status(QStringLiteral("Формирование паллетного листа…"));
    }
    root.set_pallet_sheet_busy(true);
    show_toast(root, root.pallet_sheet_making_text());
    const bool started = spawn_print(runtime, "pallet", product,
                                     [product](const native_print::PrintServices& print) {
                                         return native_print::print_pallet_sheet(print, product);
                                     });
    if (!started) {
        root.set_pallet_sheet_busy(false);
        if (task) end_print_task_action(runtime, "pallet");
    }
}

// The answer to a pallet sheet that cannot be made: the pallet closes without it.
// Refused while another road runs, the offer stays up for the press once that road has ended.
void close_pallet_without_sheet(NativeRuntime& runtime, RootState& root) {
    if (refuse_pallet_while_road_runs(runtime, root, root.pallet_close_caption())) return;
    root.set_pallet_close_offer(QString());
    if (refuse_without_operator(root)) return;
    std::optional<std::int64_t> product = runtime.selected_product_id;
    const auto task = open_task(runtime, root);
    if (task) {
        product = task->product_id;
        begin_print_task_action(runtime, "pallet-close");
    }
    root.set_pallet_sheet_busy(true);
    const bool started =
        spawn_print(runtime, "pallet-close", product, [](const native_print::PrintServices& print) {
            return native_print::close_pallet_without_sheet(print);
        });
    if (!started) {
        root.set_pallet_sheet_busy(false);
        if (task) end_print_task_action(runtime, "pallet-close");
    }
}

void delete_last_pack_simulated(RootState& root) {
    if (root.box_package_count() == 0) {
        show_alert(root, root.box_nothing_to_delete_text());
        return;
    }
    root.set_box_package_count(root.box_package_count() - 1);
    root.set_session_package_count(std::max(root.session_package_count() - 1, 0));
    show_toast(root, root.last_pack_deleted_text());
}

// The delete button: the question names the pack it would delete, so the newest pack is read
// first, on a worker, as one of the print roads (a load put on meanwhile waits for it, and then
// for the question). An empty box is refused at once, not after a question whose answer could
// not be carried out.
void ask_delete_last_pack(NativeRuntime& runtime, RootState& root) {
    if (root.box_package_count() <= 0) {
        show_alert(root, root.delete_no_pack_text());
        return;
    }
    if (!runtime.selected_product_id) {
        show_alert(root, root.choose_product_before_delete_text());
        return;
    }
    if (refuse_while_road_runs(runtime)) return;
    const std::int64_t product = *runtime.selected_product_id;
    root.set_delete_pack_busy(true);
    spawn_print_road(
        runtime,
        [services = *runtime.services, print = runtime.print_state, sender = runtime.sender(),
         product] {
            common::Result<std::optional<native_print::LastPack>> pack =
                print ? native_print::find_last_pack({services.station, print}, product)
                      : common::fail("production print service is not configured");
            sender.send(LastPackFound{product, std::move(pack)});
        },
        [&root] { root.set_delete_pack_busy(false); });
}

void delete_last_pack(NativeRuntime& runtime, RootState& root) {
    // The pack the question named, once: a pack recorded after it came up is not taken back.
    const auto named = std::exchange(runtime.delete_question_pack, std::nullopt);
    if (!runtime.selected_product_id) {
        show_alert(root, QStringLiteral("Выберите товар перед удалением упаковки"));
        return;
    }
    if (refuse_while_road_runs(runtime)) return;
    // Without a question the back end finds the newest pack of the open box itself, so the
    // count on screen is not tested here.
    const std::int64_t product = *runtime.selected_product_id;
    show_toast(root, root.last_pack_deleting_text());
    root.set_delete_pack_busy(true);
    spawn_print_road(
        runtime,
        [services = *runtime.services, print = runtime.print_state, sender = runtime.sender(),
         product, named] {
            common::Result<std::int64_t> deleted =
                print ? native_print::delete_last_pack({services.station, print}, product, named)
                      : common::fail("production print service is not configured");
            sender.send(LastPackDeleted{std::move(deleted),
                                        native_ui::load_workstation_state(services, product)});
        },
        [&root] { root.set_delete_pack_busy(false); });
}

void install_weighing_actions(NativeRuntime& runtime) {
    install(
        runtime, u"print_pack",
        [](RootState& root, const QVariantList&) {
            // A pack waits for a running product change; this comes before anything else.
            if (root.product_switching()) {
                show_toast(root, root.wait_operation_text());
                return;
            }
            print_pack_simulated(root);
        },
        [&runtime](RootState& root, const QVariantList&) {
            if (root.product_switching()) {
                show_toast(root, root.wait_operation_text());
                return;
            }
            print_pack(runtime, root);
        });
    install(
        runtime, u"reprint_last",
        [](RootState& root, const QVariantList&) {
            show_toast(root, root.last_label_sent_again_text());
        },
        [&runtime](RootState& root, const QVariantList&) {
            if (refuse_without_operator(root)) return;
            // A tap while a repeat is on its way goes on below the screen like the first: the
            // repeat window there knows the label, sends no second copy and the answer says so.
            if (runtime.repeats_on_way == 0 && refuse_while_road_runs(runtime)) return;
            // Whether this would be a second copy is read from the ledger below the screen; a
            // repeat that would be one comes back as its question. An answer given to a
            // question about another label (one printed while it stood) lets none through.
            const native_print::RepeatAnswers answers{
                std::exchange(runtime.reprint_answered, std::nullopt),
                runtime.reprint_after_refusal};
            show_toast(root, root.reprint_sending_text());
            ++runtime.repeats_on_way;
            root.set_reprint_busy(true);
            if (!spawn_print(runtime, "repeat", runtime.selected_product_id,
                             [answers](const native_print::PrintServices& print) {
                                 return native_print::reprint_last(print, answers);
                             }))
                root.set_reprint_busy(--runtime.repeats_on_way > 0);
        });
    install(runtime, u"reprint_ask_print", {}, [&runtime](RootState& root, const QVariantList&) {
        root.set_reprint_ask_text(QString());
        runtime.reprint_answered = std::exchange(runtime.reprint_asked, std::nullopt);
        root.reprint_last();
    });
    install(runtime, u"reprint_ask_cancel", {}, [&runtime](RootState& root, const QVariantList&) {
        root.set_reprint_ask_text(QString());
        // The next ПОВТОР of this label asks again.
        runtime.reprint_asked.reset();
    });
    install(
        runtime, u"close_box",
        [](RootState& root, const QVariantList&) { close_box_simulated(root); },
        [&runtime](RootState& root, const QVariantList&) { close_box(runtime, root); });
    install(
        runtime, u"pallet_sheet",
        [](RootState& root, const QVariantList&) {
            show_toast(root, root.pallet_sheet_made_text());
        },
        [&runtime](RootState& root, const QVariantList&) { pallet_sheet(runtime, root); });
    install(
        runtime, u"close_pallet_without_sheet",
        [](RootState& root, const QVariantList&) {
            root.set_pallet_close_offer(QString());
            show_toast(root, root.pallet_closed_no_sheet_text());
        },
        [&runtime](RootState& root, const QVariantList&) {
            close_pallet_without_sheet(runtime, root);
        });
    install(
        runtime, u"delete_button_clicked",
        [](RootState& root, const QVariantList&) {
            if (root.box_package_count() <= 0) {
                show_alert(root, root.delete_no_pack_text());
                return;
            }
            root.set_delete_pack_target(QString());
            root.set_delete_pack_dialog_visible(true);
        },
        [&runtime](RootState& root, const QVariantList&) { ask_delete_last_pack(runtime, root); });
    install(
        runtime, u"delete_last_pack",
        [](RootState& root, const QVariantList&) { delete_last_pack_simulated(root); },
        [&runtime](RootState& root, const QVariantList&) { delete_last_pack(runtime, root); });
}

const operational::OperatorSummary* operator_at(const NativeRuntime& runtime, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= runtime.operator_rows.size())
        return nullptr;
    return &runtime.operator_rows[static_cast<std::size_t>(index)];
}

// A login's outcome in the form a logout answers in, so one result path shows both.
json::OrderedJson login_answer(const session::LoginOutcome& outcome) {
    if (std::holds_alternative<session::Session>(outcome)) return {{"ok", true}};
    const bool bad_pin = std::get<session::LoginRefusal>(outcome) == session::LoginRefusal::bad_pin;
    return {{"ok", false}, {"reason", bad_pin ? "bad_pin" : "not_found"}};
}

// Logs the operator in on a worker; the tick shows the answer.
void start_login(NativeRuntime& runtime, RootState& root, std::string uuid, std::string pin) {
    root.set_operator_login_busy(true);
    runtime.spawn(
        [services = *runtime.services, sender = runtime.sender(),
         product = runtime.selected_product_id, uuid = std::move(uuid), pin = std::move(pin)] {
            auto outcome = native_ui::select_operator(services, uuid, pin);
            common::Result<json::OrderedJson> answer =
                outcome ? common::Result<json::OrderedJson>(login_answer(*outcome))
                        : std::unexpected(outcome.error());
            sender.send(OperatorSession{"login", std::move(answer),
                                        native_ui::load_workstation_state(services, product)});
        },
        [&root] { root.set_operator_login_busy(false); });
}

// Logs the operator out on a worker. The logout first waits for the packs and prints let through
// before it; while it does the screen says so and offers to cancel it.
void start_logout(NativeRuntime& runtime, RootState& root) {
    root.set_operator_login_busy(true);
    std::stop_source stop;
    runtime.logout = stop;
    runtime.spawn(
        [services = *runtime.services, sender = runtime.sender(),
         product = runtime.selected_product_id, stop = stop.get_token()] {
            const session::LogoutWait wait{
                .stop = stop, .waiting = [sender] {
                    sender.send(UiUpdate{[](NativeRuntime& runtime) {
                        if (runtime.logout && !runtime.logout->stop_requested())
                            runtime.root().set_logout_waiting(true);
                    }});
                }};
            auto answer = native_ui::logout_operator(services, wait);
            sender.send(OperatorSession{"logout", std::move(answer),
                                        native_ui::load_workstation_state(services, product)});
        },
        [&runtime] {
            runtime.logout.reset();
            runtime.root().set_logout_waiting(false);
            runtime.root().set_operator_login_busy(false);
        });
}

void install_operator_actions(NativeRuntime& runtime) {
    auto without_operator = [](RootState& root, const QVariantList&) {
        root.set_operator_bypass_active(true);
        root.set_operator_login_visible(false);
        root.set_pin_dialog_visible(false);
        root.set_pin_error_text(QString());
        show_toast(root, root.working_without_operator_text());
    };
    install(runtime, u"continue_without_operator", without_operator,
            [&runtime, without_operator](RootState& root, const QVariantList& args) {
                without_operator(root, args);
                // Whoever takes the station now hears of the last operator's prints as past.
                tell_kept_print_alerts(runtime, true);
            });

    // The bypass ends and the error line clears with or without a back end.
    auto window = runtime.root_handle();
    runtime.root().install(u"logout_operator", [&runtime, window](const QVariantList&) {
        if (!window) return QVariant();
        // One logout at a time: a press while one is on its way (the operator row stays
        // pressable) leaves that one to end as it will, its wait shown on screen; a second
        // one would only wait beside it and log out later, unasked.
        if (runtime.logout) return QVariant();
        // Labels owed go with nobody: the operator leaving is told so, and asked. Until the
        // answer nothing changes: whoever stays keeps working as before, without a login too.
        if (runtime.services && ask_before_logout(runtime)) return QVariant();
        window->set_operator_bypass_active(false);
        window->set_pin_error_text(QString());
        if (!runtime.services) {
            window->set_operator_login_visible(true);
            return QVariant();
        }
        start_logout(runtime, *window);
        return QVariant();
    });
    const auto stay = [](RootState& root, const QVariantList&) {
        root.set_logout_owed_text(QString());
    };
    install(runtime, u"logout_owed_stay", stay, stay);
    install(runtime, u"logout_owed_leave", stay, [&runtime](RootState& root, const QVariantList&) {
        root.set_logout_owed_text(QString());
        if (runtime.logout) return;
        root.set_operator_bypass_active(false);
        root.set_pin_error_text(QString());
        start_logout(runtime, root);
    });
    install(runtime, u"cancel_logout", {}, [&runtime](RootState& root, const QVariantList&) {
        if (!runtime.logout) return;
        // The wait ends at once; its answer clears the gate and says so.
        runtime.logout->request_stop();
        root.set_logout_waiting(false);
    });

    install(
        runtime, u"select_operator",
        [](RootState& root, const QVariantList&) { root.set_operator_login_visible(false); },
        [&runtime](RootState& root, const QVariantList& args) {
            const int index = args.value(0).toInt();
            const auto* op = operator_at(runtime, index);
            if (!op) {
                show_alert(root, root.operator_gone_text());
                return;
            }
            root.set_selected_operator_index(index);
            root.set_selected_operator_name(screen_text(op->full_name));
            if (op->has_pin) {
                root.set_pin_entry(QString());
                root.set_pin_error_text(QString());
                root.set_pin_dialog_visible(true);
                return;
            }
            start_login(runtime, root, op->uuid, std::string());
        });
    install(runtime, u"submit_operator_pin", {},
            [&runtime](RootState& root, const QVariantList& args) {
                const auto* op = operator_at(runtime, args.value(0).toInt());
                if (!op) {
                    root.set_pin_dialog_visible(false);
                    show_alert(root, root.operator_gone_text());
                    return;
                }
                start_login(runtime, root, op->uuid, args.value(1).toString().toStdString());
            });
}

}  // namespace

void install_production_handlers(NativeRuntime& runtime) {
    install_weighing_actions(runtime);
    install_operator_actions(runtime);
    install_pan_question_handlers(runtime);
    install_box_elsewhere_handlers(runtime);
    install_owed_label_handlers(runtime);
}

}  // namespace native_runtime
