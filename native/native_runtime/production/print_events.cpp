// What the tick does with a scale reading and with a print worker's result: the weight on
// screen, the automatic print of a stable load, and the outcome shown to the operator.
#include "core/transfer/demo.h"
#include "native/native_print/pack/box_close.h"
#include "native/native_print/pack/pallet_sheet.h"
#include "native/native_runtime/fixed_tasks/fixed_tasks.h"
#include "native/native_runtime/frame/operator_texts.h"
#include "native/native_runtime/frame/qt_strings.h"
#include "native/native_runtime/frame/runtime.h"
#include "native/native_runtime/frame/screen_text.h"
#include "native/native_runtime/frame/ui_feedback.h"
#include "native/native_runtime/production/auto_print.h"
#include "native/native_runtime/production/box_elsewhere.h"
#include "native/native_runtime/production/device_status.h"
#include "native/native_runtime/production/operator_gate.h"
#include "native/native_runtime/production/owed_labels.h"
#include "native/native_runtime/production/pan_question.h"
#include "native/native_runtime/production/status_header.h"

#include "core/selector_log/selector_log.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace native_runtime {
namespace {

QString kg_text(double kg) {
    return qs(fmt::format("{:.3f}", kg));
}

// The weighed pack of the weighing screen, when there is one to print.
bool weighed_pack_candidate(const NativeRuntime& runtime) {
    const auto& record = runtime.selected_product_record;
    return runtime.selected_product_id && record && record->id == *runtime.selected_product_id &&
           record->templates_pack_label.value_or(0) > 0;
}

// Why a stable load is not printed.
const char16_t* waiting_reason(const NativeRuntime& runtime, int page) {
    if (page != 0) return u"auto_print_waiting_text";
    if (!runtime.selected_product_id) return u"auto_print_choose_product_text";
    return u"auto_print_no_template_text";
}

bool start_weighed_auto_print(NativeRuntime& runtime, double weight) {
    auto& root = runtime.root();
    native_print::PackPrintRequest request{
        root.batch_number().toStdString(), root.marking_date().toStdString(),
        *runtime.selected_product_id, weight, pan::Asked::automatic};
    return spawn_print(runtime, "auto-pack", request.product_id,
                       [request](const native_print::PrintServices& print) {
                           return native_print::print_pack(print, request);
                       });
}

// The running scale's weights may print on their own: a real scale's, or the simulator's in
// demo mode only.
bool genuine_weights(const NativeRuntime& runtime) {
    if (!runtime.services || !runtime.services->station) return true;
    const auto& station = *runtime.services->station;
    const auto scale = station.scale();
    const auto running = scale ? scale->active_config() : std::nullopt;
    if (weights_may_auto_print(running, false)) return true;
    const auto persisted = station.persisted();
    return persisted && weights_may_auto_print(running, transfer::demo_mode_on(*persisted));
}

// Says why the pan keeps the load from printing by itself: it has had its pack, or it was on
// the pan at the start (or the scale's return). A line this run's latch wrote stays while the
// load is the item it was written for, as far as the station knows.
void show_pan_refusal(NativeRuntime& runtime, const pan::PanView& pan) {
    auto& state = runtime.auto_print;
    if ((state.printed_latch || state.error_latch) && !pan_holds_new_load(runtime) &&
        pan_knows(pan) == PanKnows::labelled)
        return;
    state.pan_held = true;
    auto& root = runtime.root();
    show_pan_line(root, pan, root.current_page());
}

// The line of a load latched as printed: "remove the item" only of an item the station knows
// to have its label. On an empty pan the latch holds until the pan has stayed empty through the
// re-arm delay, and the line says that; of an item it cannot tell, the pan's words say what it
// knows.
void show_printed_latch_line(NativeRuntime& runtime) {
    auto& root = runtime.root();
    if (runtime.last_reading && runtime.last_reading->kg < kEmptyScaleKg) {
        root.show_text("auto_print_status", u"auto_print_rearming_text");
        return;
    }
    if (const auto pan = pan_view(runtime); pan && pan->loaded) {
        const PanKnows knows = pan_knows(*pan);
        if (knows != PanKnows::labelled && knows != PanKnows::nothing) {
            show_pan_line(root, *pan, root.current_page());
            return;
        }
    }
    root.show_text("auto_print_status", u"auto_print_remove_item_text");
}

void show_new_load(weighing::RootState& root) {
    root.show_text("auto_print_status", u"auto_print_new_load_text",
                   {print_button_caption(root, root.current_page())});
}

// The reason the line gives on an empty pan: what the next load will meet. It never says ready
// while nothing would print by itself.
const char16_t* idle_auto_print_name(const NativeRuntime& runtime) {
    const auto& root = runtime.root();
    if (awaiting_operator(root)) return u"auto_print_choose_operator_text";
    if (!genuine_weights(runtime)) return u"auto_print_simulator_text";
    const int page = root.current_page();
    if (page == 0 && !weighed_pack_candidate(runtime)) return waiting_reason(runtime, page);
    if (page == 5)
        if (const char16_t* reason = fixed_weight_idle_reason(runtime)) return reason;
    return auto_print_ready_name(root);
}

// What the automatic print makes of one reading, computed once: whether the load may print by
// itself now (the gate's only input besides its latches) and the words the line says of it.
struct ReadingAnswer {
    enum class Line {
        keep,       // the line stays as it is (auto print off, a moving weight, a latch's line)
        idle,       // the pan is empty: what the next load will meet
        text,       // `text`
        unlatched,  // `text`, unless a latch of this load wrote the line
        new_load,   // another load within the re-arm delay: it has no label yet
        pan,        // the pan's words on the load it keeps from printing by itself
        no_item,    // what lies there is no item: under the floor, or crept up by itself
    };
    bool prints = false;
    bool fixed = false;
    Line line = Line::keep;
    const char16_t* text = nullptr;
    double net_kg = 0;  // of no_item
};

ReadingAnswer reading_answer(NativeRuntime& runtime, double weight, bool stable) {
    using Line = ReadingAnswer::Line;
    auto& root = runtime.root();
    const int page = root.current_page();
    // A weight nobody put on the scale, or one nobody has taken the station for, records no
    // pack; decide_auto_print still sees the reading, so an emptied scale re-arms as always.
    const bool owned = !awaiting_operator(root);
    const bool genuine = owned && genuine_weights(runtime);
    // The operator is answering a dialog: the load waits beneath it, unlatched, for its close.
    const bool covered = root.dialog_open();
    // While another road holds the printer the load is not printed, nor latched: it would only
    // be refused. It waits on the scale, and the end of that road offers it again.
    const bool road = runtime.print_roads > 0;
    const bool fixed = genuine && !covered && !road && page == 5 &&
                       fixed_weight_auto_candidate(runtime, weight, stable);
    const bool weighed = genuine && !covered && page == 0 && weighed_pack_candidate(runtime) &&
                         runtime.services && runtime.print_state;
    // Tare alone (an empty tray) is no pack: it is the start of its load, and the product laid
    // into it prints by itself.
    const bool tare_only = weighed && !(weight - root.product_tare_kg() > 0);
    // The pan, shared by every screen and kept across a restart, has the last word: a load found
    // there at the start, or one that has had its pack, is recorded only by a press.
    const auto pan = pan_view(runtime);
    const bool pan_free = !pan || !pan->loaded || pan->may_record_by_itself();
    // A pan that crept up by itself, or a net under the least weight of a pack: no item, and no
    // pack of it by itself.
    const bool no_item = pan && pan->loaded && !pan->pack && pan->no_item;
    // A printer whose last answer says it is stopped holds what it is sent, and would let it out
    // onto whatever item lies there once freed: a load is printed into it only by a press. The
    // load waits unlatched; the printer's next answer that it can print offers it again.
    const bool stopped = printer_chip_stopped(root);
    ReadingAnswer answer;
    answer.fixed = fixed;
    answer.prints = (fixed || (weighed && !road && !tare_only)) && pan_free && !stopped;
    if (!root.auto_print_enabled()) return answer;
    if (!(weight > kEmptyScaleKg)) {
        answer.line = Line::idle;
        return answer;
    }
    const auto& state = runtime.auto_print;
    if (owned && !covered && !state.in_flight && state.printed_latch &&
        pan_holds_new_load(runtime)) {
        answer.line = Line::new_load;
        return answer;
    }
    if (!stable || answer.prints) return answer;
    const bool would = fixed || (weighed && !road);
    const auto says = [&answer](Line line, const char16_t* text = nullptr) {
        answer.line = line;
        answer.text = text;
        return answer;
    };
    if (tare_only && !road && (pan_free || no_item))
        return says(Line::text, u"auto_print_tare_only_text");
    if (no_item && weighed && !road) {
        answer.net_kg = weight - root.product_tare_kg();
        return says(Line::no_item);
    }
    if (!pan_free && would) return says(Line::pan);
    if (stopped && would) return says(Line::unlatched, u"auto_print_printer_stopped_text");
    if (weighed && road) return says(Line::unlatched, u"auto_print_waiting_text");
    return says(Line::text, !owned      ? u"auto_print_choose_operator_text"
                            : !genuine  ? u"auto_print_simulator_text"
                            : covered   ? u"auto_print_waiting_text"
                            : page == 5 ? fixed_weight_waiting_reason(runtime, weight, stable)
                                        : waiting_reason(runtime, page));
}

void show_reading_answer(NativeRuntime& runtime, const ReadingAnswer& answer) {
    using Line = ReadingAnswer::Line;
    auto& root = runtime.root();
    const auto& state = runtime.auto_print;
    switch (answer.line) {
        case Line::keep:
            return;
        case Line::idle:
            show_idle_auto_print_line(runtime);
            return;
        case Line::new_load:
            show_new_load(root);
            return;
        case Line::pan:
            if (const auto pan = pan_view(runtime)) show_pan_refusal(runtime, *pan);
            return;
        case Line::no_item:
            if (const auto pan = pan_view(runtime)) show_no_item_line(root, *pan, answer.net_kg);
            return;
        case Line::unlatched:
            if (state.printed_latch || state.error_latch) return;
            [[fallthrough]];
        case Line::text:
            root.show_text("auto_print_status", answer.text);
            return;
    }
}

void auto_print_reading(NativeRuntime& runtime, double weight, bool stable) {
    auto& root = runtime.root();
    const ReadingAnswer answer = reading_answer(runtime, weight, stable);
    const auto decision =
        decide_auto_print(runtime.auto_print, runtime.auto_print_clock, weight, stable,
                          answer.prints, std::chrono::steady_clock::now());
    if (decision.fire) {
        latch_pan_load(runtime);
        root.show_text("auto_print_status", u"auto_print_printing_text");
        const bool started = answer.fixed ? start_fixed_weight_auto_print(runtime, weight)
                                          : start_weighed_auto_print(runtime, weight);
        if (!started) {
            // Nothing was printed; the load stays latched so the refusal is not repeated on
            // every reading.
            finish_auto_print(runtime.auto_print, false);
            root.show_text("auto_print_status", u"auto_print_print_error_text");
        }
        return;
    }
    show_reading_answer(runtime, answer);
}

// Where the automatic print of the screen shown would label a settled load by itself now: the
// pan keeps it, so an item that settled within it and left the pan unlabelled is told.
std::optional<pan::AutoPrintReach> auto_print_reach(const NativeRuntime& runtime) {
    const auto& root = runtime.root();
    if (!root.auto_print_enabled() || awaiting_operator(root) || !genuine_weights(runtime) ||
        printer_chip_stopped(root))
        return std::nullopt;
    const int page = root.current_page();
    if (page == kFixedWeightPage) return fixed_weight_reach(runtime);
    if (page != 0 || !weighed_pack_candidate(runtime) || !runtime.services || !runtime.print_state)
        return std::nullopt;
    // The product's tare and least weight: by them the pan tells an item from a pan that crept.
    // A fixed-weight product keeps its own tolerance.
    const auto& product = *runtime.selected_product_record;
    const double least = product.min_weight_grams;
    return pan::AutoPrintReach{
        std::max(root.product_tare_kg(), pan::kEmptyKg),
        {},
        {},
        root.product_tare_kg(),
        product.is_fixed_weight
            ? std::nullopt
            : std::optional(std::isfinite(least) && least > 0 ? least / 1000 : 0.0)};
}

}  // namespace

void follow_pan(NativeRuntime& runtime) {
    if (!runtime.services || !runtime.services->station) return;
    const auto pan = runtime.services->station->pan();
    if (!pan) return;
    pan->set_auto_print_reach(auto_print_reach(runtime));
    // A road on its way may still record the pack of a lifted item put back, and so withdraw
    // its notice: its end tells what is left.
    if (runtime.print_roads > 0 || runtime.auto_print.in_flight) return;
    auto& root = runtime.root();
    const auto lifted = pan->view().lifted;
    // The pan keeps each lift until the operator closes its notice (pan_question.cpp), across
    // restarts; one it no longer keeps got its pack, the item put back: its notice goes.
    auto& shown = runtime.pan_lifts_shown;
    for (auto it = shown.begin(); it != shown.end();) {
        if (std::ranges::any_of(lifted, [id = *it](const auto& lift) { return lift.id == id; })) {
            ++it;
            continue;
        }
        root.withdraw_notice(lifted_unlabelled_key(*it));
        it = shown.erase(it);
    }
    for (const auto& lift : lifted) {
        if (!shown.insert(lift.id).second) continue;
        show_notice(root, lifted_unlabelled_key(lift.id), lifted_unlabelled_text(root, lift.kg));
    }
}

namespace {

void apply_reading(NativeRuntime& runtime, const nlohmann::json& payload) {
    auto& root = runtime.root();
    const auto weight = payload.is_object() ? payload.find("weight") : payload.end();
    const bool numeric = payload.is_object() && weight != payload.end() && weight->is_number();
    const auto stable_it = payload.is_object() ? payload.find("stable") : payload.end();
    const bool stable = payload.is_object() && stable_it != payload.end() &&
                        stable_it->is_boolean() && stable_it->get<bool>();
    double kg = 0;
    if (numeric) {
        kg = weight->get<double>();
        runtime.last_reading = LastReading{kg, stable};
        root.set_weight_text(kg_text(kg));
        root.set_net_weight_text(kg_text(std::max(kg - root.product_tare_kg(), 0.0)));
    }
    root.set_weight_stable(stable);
    show_pan_pack(runtime);
    root.set_scale_connected(true);
    root.show_text("scale_status_line", u"scale_connected_text");
    root.withdraw_notice(QStringLiteral("notice_scale_text"));
    // The scale is back: the line no longer says it is gone.
    if (root.auto_print_status() == root.auto_print_scale_lost_text()) {
        root.set_auto_print_status(QString());
        show_auto_print_state(runtime);
    }
    if (numeric) auto_print_reading(runtime, kg, stable);
    follow_pan(runtime);
}

// The pallet sheet refused for want of a template, or for a template no sheet can be drawn
// from: no printer or retry mends that at the station.
bool sheet_cannot_be_made(const std::string& cause) {
    return cause == native_print::kNoPalletTemplate || cause.starts_with("шаблон этикетки #");
}

QString success_text(const weighing::RootState& root, const std::string& source,
                     const native_print::NativePrintOutcome& outcome) {
    if (source == "box" || source == "box-elsewhere") {
        if (outcome.receipt) return root.success_box_printed_text();
        // Its product is gone from the catalogue and nothing of its label was kept: whatever
        // template it had, there was nothing to draw the label from.
        if (outcome.boxCloseError == native_print::kBoxProductGone)
            return root.table_text(u"success_box_product_gone_text");
        return root.success_box_without_label_text();
    }
    if (source == "pack")
        return outcome.boxClosed ? root.success_pack_box_closed_text()
                                 : root.success_label_accepted_text();

    // A repeat names the label it sent again (apply_print_finished); one that names none:
    if (source == "repeat") return root.success_repeat_accepted_text();
    if (source == "pallet") return root.success_pallet_printed_text();
    if (source == "pallet-close")
        return root.table_text(u"success_pallet_closed_text", {screen_text(outcome.number)});
    if (source == "auto-pack")
        return outcome.boxClosed ? root.success_auto_box_closed_text()
                                 : root.success_auto_accepted_text();
    return root.success_label_accepted_text();
}

}  // namespace

std::optional<pan::PanView> pan_view(const NativeRuntime& runtime) {
    if (!runtime.services || !runtime.services->station) return std::nullopt;
    const auto pan = runtime.services->station->pan();
    if (!pan) return std::nullopt;
    return pan->view();
}

namespace {

void ask_about_pan_pack(NativeRuntime& runtime, const pan::Refusal& refused) {
    runtime.pan_press_asked = refused.pack->pack_id;
    ask_pan_press(runtime, refused);
}

}  // namespace

std::optional<pan::Asked> pan_press_confirmed(NativeRuntime& runtime) {
    const auto pan = pan_view(runtime);
    // The pan's own answer to a press, read before the road: it decides again as it records.
    const auto refused = pan ? pan::refusal_of(*pan, pan::Asked::press, pan->ticket) : std::nullopt;
    if (!refused || !refused->pack) {
        runtime.pan_press_asked.reset();
        return pan::Asked::press;
    }
    if (std::exchange(runtime.pan_press_asked, std::nullopt) == refused->pack->pack_id)
        return pan::Asked::confirmed;
    ask_about_pan_pack(runtime, *refused);
    return std::nullopt;
}

void show_pan_refused(NativeRuntime& runtime, const pan::Refusal& refusal, bool automatic) {
    auto& state = runtime.auto_print;
    state.in_flight = false;
    if (automatic) {
        // Nothing was printed for this load: it is held by the pan, not latched as printed.
        state.printed_latch = false;
        if (const auto pan = pan_view(runtime)) show_pan_refusal(runtime, *pan);
        return;
    }
    if (refusal.kind == pan::RefusalKind::has_pack && refusal.pack) {
        ask_about_pan_pack(runtime, refusal);
    } else if (const QString words = pan_refused_press_text(runtime.root(), refusal);
               !words.isEmpty()) {
        // Nothing was recorded of what lies there, no item or another than the press was for:
        // an item laid on (or lying there) prints by itself. ПОВТОР is not this press's label:
        // it asks before a second copy of the last one.
        state.printed_latch = false;
        if (const auto last =
                runtime.print_state ? runtime.print_state->last_print() : std::nullopt)
            runtime.reprint_after_refusal = native_print::label_key(*last);
        // Headed as every press refused before its record is.
        show_alert(runtime.root(), runtime.root().print_refused_pack_text() + u'\n' + words);
    }
    show_auto_print_state(runtime);
}

void latch_pan_load(NativeRuntime& runtime) {
    const auto pan = pan_view(runtime);
    runtime.auto_print.latched_load =
        pan && pan->loaded ? std::optional(pan->ticket.load) : std::nullopt;
}

bool pan_holds_new_load(const NativeRuntime& runtime) {
    const auto& latched = runtime.auto_print.latched_load;
    const auto pan = pan_view(runtime);
    return latched && pan && pan->loaded && !pan->pack && !pan->before_start &&
           pan->ticket.load != *latched;
}

void show_pan_pack(NativeRuntime& runtime) {
    const auto pan = pan_view(runtime);
    auto& root = runtime.root();
    const bool has = pan && pan->loaded && pan->pack;
    root.set_pan_pack_number(has ? QString::fromStdString(pan->pack->number) : QString());
    show_pan_pack_text(root, has ? pan : std::nullopt, kFixedWeightPage);
}

bool spawn_print(NativeRuntime& runtime, std::string source, std::optional<std::int64_t> product,
                 PrintRoad road) {
    if (!runtime.services) return false;
    // The road, then the counters the screen shows next; both on the worker. A road that
    // throws still ends as a failed print, so the busy marks of its source are cleared.
    auto broken = [source] {
        return RuntimeMessage{PrintFinished{common::fail(kJobBroken),
                                            common::fail("counters not read after a failed job"),
                                            source}};
    };
    return spawn_print_road(
        runtime,
        [services = *runtime.services, print = runtime.print_state, sender = runtime.sender(),
         source = std::move(source), product, road = std::move(road),
         owner = hold_road_owner(*runtime.services)] {
            // One open box at a time: a pack of this product beside another product's open box
            // would open a second one that no screen in front of the operator shows.
            std::optional<native_ui::OpenBoxElsewhere> elsewhere;
            if ((source == "pack" || source == "auto-pack") && product)
                elsewhere = open_box_elsewhere(services, *product);
            common::Result<native_print::NativePrintOutcome> result =
                elsewhere ? common::fail(kOpenBoxElsewhere)
                : print   ? road({services.station, print, owner})
                          : common::fail("production print service is not configured");
            auto counters = native_ui::load_counters(services, product);
            sender.send(PrintFinished{std::move(result), std::move(counters), source,
                                      std::move(elsewhere)});
        },
        {}, std::move(broken));
}

bool spawn_print_road(NativeRuntime& runtime, std::function<void()> job,
                      const std::function<void()>& busy_off,
                      std::function<RuntimeMessage()> if_thrown) {
    ++runtime.print_roads;
    return runtime.spawn(
        std::move(job),
        [&runtime, busy_off] {
            end_print_road(runtime, false);
            if (busy_off) busy_off();
        },
        std::move(if_thrown));
}

void end_print_road(NativeRuntime& runtime, bool offer_load) {
    if (runtime.print_roads > 0) --runtime.print_roads;
    show_pan_pack(runtime);
    if (runtime.print_roads == 0 && offer_load) offer_last_reading(runtime);
    follow_pan(runtime);
}

bool refuse_while_road_runs(NativeRuntime& runtime) {
    if (runtime.print_roads == 0 && !runtime.auto_print.in_flight) return false;
    auto& root = runtime.root();
    show_toast(root, runtime.auto_print.in_flight ? root.print_running_text()
                                                  : root.wait_operation_text());
    return true;
}

bool refused_for_running_operation(const common::Error& error) {
    return error.text == native_print::kOperationRunning;
}

void offer_last_reading(NativeRuntime& runtime) {
    if (runtime.last_reading)
        auto_print_reading(runtime, runtime.last_reading->kg, runtime.last_reading->stable);
}

void arm_auto_print(NativeRuntime& runtime) {
    runtime.auto_print.armed = true;
    // A reading meanwhile may have said why it did not print; that line stays.
    auto& shown = runtime.root();
    if (shown.auto_print_status() == shown.auto_print_preparing_text())
        shown.show_text("auto_print_status", idle_auto_print_name(runtime));
    offer_last_reading(runtime);
}

void show_auto_print_state(NativeRuntime& runtime) {
    auto& root = runtime.root();
    const auto& state = runtime.auto_print;
    // A print on its way has said so already, automatic or pressed.
    if (!root.auto_print_enabled() || state.in_flight) return;
    if (state.box_refused) {
        root.show_text("auto_print_status", u"auto_print_box_elsewhere_text");
        return;
    }
    if (const auto pan = pan_view(runtime); pan && pan->loaded && !state.error_latch &&
                                            !state.printed_latch && (pan->pack || pan->found_at)) {
        show_pan_refusal(runtime, *pan);
        return;
    }
    if (state.printed_latch && !state.error_latch && pan_holds_new_load(runtime)) {
        show_new_load(root);
        return;
    }
    if (state.printed_latch && !state.error_latch) {
        show_printed_latch_line(runtime);
        return;
    }
    root.show_text("auto_print_status", state.error_latch ? u"auto_print_print_error_text"
                                                          : idle_auto_print_name(runtime));
}

void show_idle_auto_print_line(NativeRuntime& runtime) {
    auto& root = runtime.root();
    const auto& state = runtime.auto_print;
    // A station still preparing, or the print of this load on its way, has said so already;
    // once the re-arm delay has passed the next load may print whatever is on its way.
    if (!root.auto_print_enabled() || !state.armed) return;
    if (state.in_flight && (state.printed_latch || state.error_latch)) return;
    // Until the pan has stayed empty through the re-arm delay the latch holds, and the line
    // tells it; no line about another load lying on the pan stays.
    root.show_text("auto_print_status", state.error_latch     ? u"auto_print_print_error_text"
                                        : state.printed_latch ? u"auto_print_rearming_text"
                                        : state.box_refused   ? u"auto_print_box_elsewhere_text"
                                                              : idle_auto_print_name(runtime));
}

void apply_runtime_event(NativeRuntime& runtime, const native_ui::EmittedEvent& event) {
    if (event.name == "scale-reading") apply_reading(runtime, event.payload);
    // The pan's lifts come and go with its answers, also at the start and with no reading.
    if (event.name == "pan-load") follow_pan(runtime);
    if (event.name == "printer-durable-job-update" || event.name == "printer-durable-recovery") {
        refresh_queue_if_shown(runtime);
        refresh_owed_band(runtime);
    }
    apply_status_event(runtime, event);
    if (event.name == "fixed-batch-progress") apply_batch_progress(runtime.root(), event.payload);
    refresh_after_event(runtime, event);
}

void offer_reading_to_new_operator(NativeRuntime& runtime) {
    const bool awaited = awaiting_operator(runtime.root());
    const bool taken = runtime.operator_awaited && !awaited;
    runtime.operator_awaited = awaited;
    if (!taken) return;
    // The line said the station waits for its operator; a load printed before the login came
    // up stays latched, and the line says so again.
    auto& root = runtime.root();
    if (root.auto_print_status() == root.auto_print_choose_operator_text())
        show_auto_print_state(runtime);
    offer_last_reading(runtime);
}

void tell_print_alert(NativeRuntime& runtime, const AttentionText& text, const QString& label) {
    if (!runtime.logout && !runtime.after_logout) {
        show_alert(runtime.root(), text);
        return;
    }
    runtime.kept_print_alerts.push_back({text, label});
}

void tell_kept_print_alerts(NativeRuntime& runtime, bool past, const AttentionText& first) {
    auto& root = runtime.root();
    if (past) runtime.after_logout = false;
    if (runtime.kept_print_alerts.empty()) {
        if (!first.text.isEmpty()) show_alert(root, first);
        return;
    }
    AttentionText shown = first;
    for (const auto& kept : runtime.kept_print_alerts) {
        QString text = kept.text.text;
        if (past)
            text = (kept.label.isEmpty() ? root.past_print_event_text()
                                         : root.past_label_event_text().arg(kept.label)) +
                   u'\n' + text;
        shown.text += (shown.text.isEmpty() ? QString() : QStringLiteral("\n\n")) + text;
        if (!kept.text.detail.isEmpty())
            shown.detail +=
                (shown.detail.isEmpty() ? QString() : QStringLiteral("\n")) + kept.text.detail;
    }
    runtime.kept_print_alerts.clear();
    show_alert(root, shown);
}

namespace {

// The question a repeat came back with instead of printing, about the label it names: the
// answer "print another" sends that label's repeat, ОТМЕНА sends nothing. The toast that said
// the repeat was on its way says so no more.
void ask_before_repeat(NativeRuntime& runtime, const native_print::NativePrintOutcome& outcome) {
    auto& root = runtime.root();
    const auto& label = *outcome.repeated;
    if (root.toast_visible() && root.toast_text() == root.reprint_sending_text())
        root.set_toast_visible(false);
    runtime.reprint_asked = label.key;
    const char16_t* text = u"reprint_uncertain_ask_text";
    switch (*outcome.question) {
        case native_print::RepeatQuestion::may_be_on_paper:
            break;
        case native_print::RepeatQuestion::held:
            // A stopped printer shows nothing yet: "look at the printer" would send the
            // operator to press again, and both copies would come out once it is ready.
            text = u"reprint_held_ask_text";
            break;
        case native_print::RepeatQuestion::printed_later:
            text = u"reprint_printed_ask_text";
            break;
        case native_print::RepeatQuestion::after_refusal:
            text = u"reprint_after_refusal_ask_text";
            break;
    }
    root.show_text("reprint_ask_text", text,
                   {label_name(root, label.kind, label.number, label.product_name)});
}

// What a repeat adds about the label it sent again, named by kind, number and product: its
// first print may be on paper already, or lies in the stopped printer, so this may be a second
// copy. Empty for a label whose first print the printer accepted.
QString repeat_warning(const weighing::RootState& root,
                       const native_print::NativePrintOutcome& outcome) {
    if (!outcome.repeated || !outcome.repeated->first_uncertain) return {};
    const auto& label = *outcome.repeated;
    const QString name = label_name(root, label.kind, label.number, label.product_name);
    return (label.first_held == printer::PrinterHold::none ? root.repeat_first_unconfirmed_text()
                                                           : root.repeat_first_held_text())
        .arg(name);
}

// The label a print outcome is about, as the operator knows it: its kind, number and, for the
// label kept for ПОВТОР, its product.
QString outcome_label_name(const NativeRuntime& runtime,
                           const native_print::NativePrintOutcome& outcome) {
    const auto& root = runtime.root();
    if (outcome.repeated)
        return label_name(root, outcome.repeated->kind, outcome.repeated->number,
                          outcome.repeated->product_name);
    if (outcome.number.empty()) return {};
    const auto last = runtime.print_state ? runtime.print_state->last_print() : std::nullopt;
    const bool kept = last && last->kind == outcome.kind && last->number == outcome.number;
    return label_name(root, outcome.kind, outcome.number,
                      kept ? last->product_name.value_or("") : std::string());
}

// A pack road refused because another operation held the printer recorded and printed
// nothing: no pack's label failed. The automatic print's load stays unlatched on the scale, for
// the end of that operation to offer again; a press is told to wait.
void tell_pack_refused_for_operation(NativeRuntime& runtime, const std::string& source) {
    auto& root = runtime.root();
    auto& state = runtime.auto_print;
    state.in_flight = false;
    if (source == "auto-pack") {
        state.printed_latch = false;
        if (root.auto_print_enabled())
            root.show_text("auto_print_status", u"auto_print_waiting_text");
        return;
    }
    show_auto_print_state(runtime);
    show_toast(root, root.wait_operation_text());
}

QString with_label_name(QString text, const QString& name) {
    return name.isEmpty() ? text : text + QStringLiteral(" · ") + name;
}

}  // namespace

AttentionText unconfirmed_label_alert(const NativeRuntime& runtime, std::string_view source,
                                      const native_print::NativePrintOutcome& outcome) {
    const auto& root = runtime.root();
    const QString name = outcome_label_name(runtime, outcome);
    // A printer that said it holds the label is named with what stops it; the cause it reported
    // says no more than that, in the printer's own English, so no raw line stands beneath.
    if (outcome.held != printer::PrinterHold::none)
        return {with_label_name(print_held_text(root, outcome.held), name), {}};
    // The label is named on the headline, before why it is unconfirmed.
    AttentionText text = print_uncertain_text(root, source, outcome.uncertainCause);
    const qsizetype end = text.text.indexOf(u'\n');
    const QString headline = end < 0 ? text.text : text.text.left(end);
    text.text = with_label_name(headline, name) + (end < 0 ? QString() : text.text.mid(end));
    return text;
}

namespace {

// Shows a print worker's result; false when the load on the scale is not to be offered again
// at once (the automatic print was refused for an operation started elsewhere).
bool show_print_finished(NativeRuntime& runtime, PrintFinished& message) {
    auto& root = runtime.root();
    const std::string& source = message.source;
    const bool pack = source == "pack" || source == "auto-pack";
    const bool pallet = source == "pallet" || source == "pallet-close";
    if (source == "box" || pallet) end_print_task_action(runtime, source);
    if (pallet) root.set_pallet_sheet_busy(false);
    if (source == "repeat") {
        runtime.repeats_on_way = std::max(runtime.repeats_on_way - 1, 0);
        root.set_reprint_busy(runtime.repeats_on_way > 0);
    }
    const bool refused_for_operation =
        pack && !message.result && refused_for_running_operation(message.result.error());
    const std::optional<pan::Refusal> pan_refused =
        message.result ? message.result->pan_refused : std::nullopt;
    if (refused_for_operation) {
        tell_pack_refused_for_operation(runtime, source);
    } else if (pan_refused) {
        show_pan_refused(runtime, *pan_refused, source == "auto-pack");
    } else if (pack && message.box_elsewhere) {
        // Refused before anything was recorded: no label failed.
        hold_load_beside_open_box(runtime);
    } else if (pack) {
        finish_auto_print(runtime.auto_print, message.result.has_value());
    }
    // Whatever the close came to, the load it was for is offered again at the end of the road:
    // a box still open refuses it once more, with its question.
    if (source == "box-elsewhere") free_load_after_box_close(runtime);
    if (!message.counters) {
        selector_log::append_selector_log("post-print counters: " + message.counters.error().text);
        show_toast(root, root.counters_stale_text());
    } else if (message.counters->product_id == counters_product(runtime)) {
        // The page shows this product's box: a task's box closed on the print tasks screen
        // as much as the weighing screen's own.
        apply_selection_counters(root, message.counters->counters, true);
    }
    // Refused because its item left the pan while it was on its way: the load lying there now is
    // another, offered at once.
    if (pan_refused && pan_refused->kind == pan::RefusalKind::load_gone) return true;
    if (refused_for_operation || pan_refused) return source != "auto-pack";
    if (!message.result) {
        if (pack) show_auto_print_state(runtime);
        if (message.box_elsewhere) {
            show_box_elsewhere(runtime, *message.box_elsewhere);
            return true;
        }
        // Most refusals come before anything reaches the printer (an empty scale, a missing
        // template): the chip is the printer's own answer, so it is asked again rather than
        // painted red.
        spawn_pack_printer_status(runtime);
        const std::string& cause = message.result.error().text;
        if (pallet && cause == native_print::kNoOpenPallet && runtime.closed_pallet) {
            // A second press after the pallet closed (a double tap on ПАЛЛЕТНЫЙ ЛИСТ): nothing
            // failed, the pallet the first press closed is closed.
            show_toast(root, root.table_text(u"pallet_already_closed_text",
                                             {screen_text(*runtime.closed_pallet)}));
            return true;
        }
        if (source == "pallet" && sheet_cannot_be_made(cause)) {
            // A pallet whose sheet cannot be made would stay open for good, and its operator
            // could not log out: the refusal offers to close it without the sheet.
            const AttentionText refusal = print_failure_text(root, source, cause);
            root.set_pallet_close_offer(
                refusal.detail.isEmpty() ? refusal.text : refusal.text + u'\n' + refusal.detail);
            return true;
        }
        if (pack) note_refused_press(runtime, cause);
        tell_print_alert(runtime, print_failure_text(root, source, cause), QString());
        return true;
    }
    if (source == "repeat" && message.result->question && message.result->repeated) {
        ask_before_repeat(runtime, *message.result);
        return true;
    }
    // A repeat went out: a refused press before it is answered for.
    if (source == "repeat" && !message.result->alreadySent) runtime.reprint_after_refusal.reset();
    if ((source == "repeat" || source == "owed") && message.result->alreadySent &&
        message.result->repeated) {
        // The tap came while the same label was on its way or had just gone: nothing was
        // sent, and the operator who looks for a second copy is told there is none.
        const auto& label = *message.result->repeated;
        show_toast(root, root.repeat_already_sent_text().arg(
                             label_name(root, label.kind, label.number, label.product_name)));
        return true;
    }
    if (pallet) runtime.closed_pallet = message.result->number;
    root.set_last_label_line(qs("#" + message.result->number + " · ") + local_time_of_day());
    // A pan emptied while the label was on its way is ready for the next load already.
    if (pack) show_auto_print_state(runtime);
    // A label the printer did not confirm may or may not be on paper: the operator must look
    // before printing it again, so it is no passing toast.
    const bool uncertain = message.result->uncertain;
    const bool repeat = (source == "repeat" || source == "owed") && message.result->repeated;
    QString accepted =
        repeat ? (source == "owed" ? root.owed_label_printed_text() : root.repeat_accepted_text())
                     .arg(label_name(root, message.result->repeated->kind,
                                     message.result->repeated->number,
                                     message.result->repeated->product_name))
               : success_text(root, source, *message.result);
    // A toast about a label names it as an alert does: the operator may be looking elsewhere
    // when it comes, and several labels may be on their way. A repeat names its label above;
    // the close without a sheet, whose text names its pallet, printed none.
    if (!repeat && source != "pallet-close")
        if (const QString name = outcome_label_name(runtime, *message.result); !name.isEmpty())
            accepted += QStringLiteral(" · ") + name;
    AttentionText text = !uncertain ? AttentionText{accepted, {}}
                                    : unconfirmed_label_alert(runtime, source, *message.result);
    if (const QString warning = repeat_warning(root, *message.result); !warning.isEmpty())
        text.text += QStringLiteral(" · ") + warning;
    for (const auto& warning : message.result->warnings)
        text.text += QStringLiteral(" · ") + qs(warning);
    if (uncertain) {
        // The printer did not confirm the label: the chip shows what it answers now, asked
        // after the label, rather than whichever status answer happened to come last.
        spawn_pack_printer_status(runtime);
        tell_print_alert(runtime, text, outcome_label_name(runtime, *message.result));
    } else {
        show_toast(root, text.text);
    }
    return true;
}

}  // namespace

void apply_print_finished(NativeRuntime& runtime, PrintFinished& message) {
    auto& root = runtime.root();
    const bool offer = show_print_finished(runtime, message);
    // Whatever the road came to, the working screens name what is owed now.
    refresh_owed_band(runtime);
    // A pallet close refused while this road ran: an alert shown since (this road's own, the
    // printer's failure) would put the refusal out of sight, and the pallet would be left open
    // unknowingly, so it is said beneath.
    if (const QString refusal = std::exchange(runtime.pallet_refusal, QString());
        !refusal.isEmpty() && root.alert_visible() && !root.alert_text().contains(refusal))
        show_alert(root, AttentionText{root.alert_text() + QStringLiteral("\n\n") + refusal,
                                       root.alert_detail_text()});
    end_print_road(runtime, offer);
}

}  // namespace native_runtime
