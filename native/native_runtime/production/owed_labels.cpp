/*
 * Brings labels that failed, or that may have been printed, before the operator as a question and
 * as a band. Two reads of the print store feed separate state: look_for_owed_labels fills the
 * queue from which offer_owed_label asks one at a time, while refresh_owed_band sets the label and
 * total used by the band and the logout question. The reads run as spawned work and change the
 * runtime only through a UiUpdate. owed_asked holds the label under question from ask until an
 * answer takes it out.
 */
#include "native/native_runtime/production/owed_labels.h"

#include "core/selector_log/selector_log.h"
#include "native/native_print/last_label.h"
#include "native/native_runtime/frame/handler_frame.h"
#include "native/native_runtime/frame/operator_texts.h"
#include "native/native_runtime/frame/print_reasons.h"
#include "native/native_runtime/frame/ui_feedback.h"
#include "native/native_runtime/production/operator_gate.h"

#include <algorithm>
#include <utility>

namespace native_runtime {
namespace {

// The cause the print store gives a job the station stopped under while it was being sent.
constexpr std::string_view kStopCut = "process stopped while delivery was in progress";

QString name_of(const weighing::RootState& root, const native_print::OwedLabel& label) {
    return label_name(root, label.kind, label.number, label.product_name);
}

// The hold is worked out from the stored error text, not from a field of its own.
bool held(const native_print::OwedLabel& label) {
    return native_print::hold_in_stored_error(label.cause) != printer::PrinterHold::none;
}

// A hold takes precedence over the stop text. The match is a substring search, so the cause may
// carry more around kStopCut, but that wording itself must stay as the store writes it.
bool cut_by_stop(const native_print::OwedLabel& label) {
    return label.cut && !held(label) && label.cause.find(kStopCut) != std::string::npos;
}

// Any kind other than box or pallet gets the pack wording, so a new kind needs its own branch both
// here and in stays_text.
const char16_t* look_text(const native_print::OwedLabel& label) {
    return label.kind == "box"      ? u"owed_label_look_box_text"
           : label.kind == "pallet" ? u"owed_label_look_pallet_text"
                                    : u"owed_label_look_pack_text";
}

// What a decline leaves: the item without its label, said where the operator decides.
const char16_t* stays_text(const native_print::OwedLabel& label) {
    return label.kind == "box"      ? u"owed_label_stays_box_text"
           : label.kind == "pallet" ? u"owed_label_stays_pallet_text"
                                    : u"owed_label_stays_pack_text";
}

// Only the text goes; owed_asked stays set, so a handler that ends the question has to empty that
// itself. The defaulted list lets the function be called directly as well as passed to install.
void clear_question(weighing::RootState& root, const QVariantList& = {}) {
    root.set_owed_label_text(QString());
}

// How many wait besides the one asked: those read and not yet asked, and those beyond the read.
std::size_t waiting_besides(const NativeRuntime& runtime) {
    return runtime.owed_labels.size() + runtime.owed_beyond;
}

void ask(NativeRuntime& runtime, native_print::OwedLabel label) {
    auto& root = runtime.root();
    // Asked once, whichever road brought it up.
    std::erase_if(runtime.owed_labels,
                  [&](const auto& waiting) { return waiting.label_key == label.label_key; });
    // The move comes after the erase because the predicate above still compares against this
    // label's key.
    runtime.owed_asked = std::move(label);
    const auto& asked = *runtime.owed_asked;
    // A cut label with a hold gets the unsure title, since cut_by_stop turns it away; its own
    // wording appears in the question text.
    root.show_text("owed_label_title", !asked.cut           ? u"owed_label_failed_title_text"
                                       : cut_by_stop(asked) ? u"owed_label_cut_title_text"
                                                            : u"owed_label_unsure_title_text");
    root.show_text("owed_label_confirm",
                   asked.cut ? u"reprint_ask_print_caption" : u"owed_label_print_caption");
    root.show_text("owed_label_cancel",
                   asked.cut ? u"reprint_ask_cancel_caption" : u"owed_label_decline_caption");
    // The queue and the band come from different reads and may disagree, so the larger count is
    // told. owed_waiting is taken to include the label asked, hence the minus one, and the zero
    // test keeps the unsigned value from wrapping. With 2 queued, 0 beyond and owed_waiting at 4,
    // the question speaks of 3 more.
    const std::size_t waiting =
        std::max(waiting_besides(runtime), runtime.owed_waiting > 0 ? runtime.owed_waiting - 1 : 0);
    root.set_owed_label_text(owed_label_question(root, asked, waiting));
}

// Works from the last band read alone. Without a label it empties the text, the detail and the
// count but leaves the caption as it was.
void apply_owed_band(NativeRuntime& runtime) {
    auto& root = runtime.root();
    if (!runtime.owed_shown) {
        root.set_owed_band_text(QString());
        root.set_owed_band_detail(QString());
        root.set_owed_band_waiting(0);
        return;
    }
    const auto& label = *runtime.owed_shown;
    root.set_owed_band_text(root.table_text(
        label.cut ? u"owed_band_unsure_text" : u"owed_band_failed_text", {name_of(root, label)}));
    // Stays empty for an uncut label whose cause maps to PrintReason::other, so the band then
    // names no reason.
    QString detail;
    if (label.cut) {
        detail = root.table_text(u"owed_band_look_text", {root.table_text(look_text(label))});
    } else if (const PrintReason reason = failure_reason(label.cause);
               reason != PrintReason::other) {
        detail = reason_text(root, reason);
    }
    root.set_owed_band_detail(detail);
    // The label shown is not counted as waiting behind it, so a total of 4 gives 3. The cap comes
    // before the cast, which keeps the value within an int.
    root.set_owed_band_waiting(static_cast<int>(
        std::min<std::size_t>(runtime.owed_waiting > 0 ? runtime.owed_waiting - 1 : 0, 99999)));
    root.show_text("owed_band_caption",
                   label.cut ? u"reprint_ask_print_caption" : u"owed_label_print_caption");
}

void after_answer(NativeRuntime& runtime) {
    refresh_owed_band(runtime);
    refresh_queue_if_shown(runtime);
}

}  // namespace

QString owed_label_question(const weighing::RootState& root, const native_print::OwedLabel& label,
                            std::size_t waiting) {
    QString text;
    // A cut label may be on paper already, so its text carries the look line. An uncut one gets
    // the reason, if known, and then what a decline leaves.
    if (label.cut) {
        const QString look = root.table_text(look_text(label));
        const char16_t* name = held(label)          ? u"owed_label_held_text"
                               : cut_by_stop(label) ? u"owed_label_cut_text"
                                                    : u"owed_label_unsure_text";
        text = root.table_text(name, {name_of(root, label), look});
    } else {
        text = root.table_text(u"owed_label_failed_text", {name_of(root, label)});
        if (const PrintReason reason = failure_reason(label.cause); reason != PrintReason::other)
            text += u'\n' + reason_text(root, reason);
        text += u'\n' + root.table_text(stays_text(label));
    }
    if (waiting > 0)
        text += QStringLiteral("\n\n") +
                root.table_text(u"owed_label_more_text", {QString::number(waiting)});
    return text;
}

void look_for_owed_labels(NativeRuntime& runtime) {
    if (!runtime.services || !runtime.print_state) return;
    // The worker captures copies and no reference to the runtime, which is reached again only
    // inside the update.
    runtime.spawn(
        [services = *runtime.services, print = runtime.print_state, sender = runtime.sender()] {
            auto owed = native_print::owed_labels({services.station, print});
            sender.send(UiUpdate{[owed = std::move(owed)](NativeRuntime& runtime) {
                // Set before the error test, so a failed read also counts as finished; the queue
                // then stays as it was.
                runtime.owed_labels_read = true;
                if (!owed) {
                    selector_log::append_selector_log("owed labels at start: " + owed.error().text);
                    return;
                }
                runtime.owed_labels.clear();
                for (const auto& label : owed->labels) {
                    // The one asked now is not asked twice.
                    if (runtime.owed_asked && runtime.owed_asked->label_key == label.label_key)
                        continue;
                    runtime.owed_labels.push_back(label);
                }
                // Counted from what the read returned, not from what was queued. With a total of
                // 12 and 10 returned, 2 lie beyond, even if the label being asked was skipped and
                // only 9 were queued.
                runtime.owed_beyond = owed->total - owed->labels.size();
            }});
        });
    refresh_owed_band(runtime);
}

// Puts up at most one question per call. A label that cannot be asked now stays at the front of
// the queue for a later call.
void offer_owed_label(NativeRuntime& runtime) {
    if (runtime.owed_asked) return;
    if (runtime.owed_labels.empty()) {
        // The start read as many as it asks at a time: the rest are read once those are answered.
        if (runtime.owed_beyond > 0 && runtime.owed_labels_read) {
            // Both are reset before the read starts, so further calls made while it runs do not
            // start another.
            runtime.owed_beyond = 0;
            runtime.owed_labels_read = false;
            look_for_owed_labels(runtime);
        }
        return;
    }
    auto& root = runtime.root();
    // Asked of whoever works the station, over nothing else: the answer prints a label.
    if (awaiting_operator(root) || root.dialog_open() || root.alert_visible()) return;
    auto label = std::move(runtime.owed_labels.front());
    runtime.owed_labels.pop_front();
    ask(runtime, std::move(label));
}

void refresh_owed_band(NativeRuntime& runtime) {
    if (!runtime.services || !runtime.print_state) return;
    runtime.spawn_refresh(
        runtime.guards.owed_band,
        [services = *runtime.services, print = runtime.print_state, sender = runtime.sender()] {
            // One label is enough for the band, while the total still counts the rest: with 5
            // owed, owed_shown gets one label and owed_waiting becomes 5.
            auto owed = native_print::owed_labels({services.station, print}, false, 1);
            sender.send(UiUpdate{[owed = std::move(owed)](NativeRuntime& runtime) {
                // Called before the error test so that a failed read ends the refresh too. If it
                // returns true, the next refresh starts only after this result has been dealt
                // with.
                const bool again = NativeRuntime::finish_refresh(runtime.guards.owed_band);
                if (!owed) {
                    selector_log::append_selector_log("owed labels: " + owed.error().text);
                } else {
                    // Only a successful read writes these, so after a failure the band keeps its
                    // last label and count.
                    runtime.owed_shown =
                        owed->labels.empty() ? std::nullopt : std::optional(owed->labels.front());
                    runtime.owed_waiting = owed->total;
                    apply_owed_band(runtime);
                }
                if (again) refresh_owed_band(runtime);
            }});
        });
}

// Answers from the last band read without asking the store; true means the question text has been
// set. Unlike the band's count, this number includes the label named: with 3 owed it says 3.
bool ask_before_logout(NativeRuntime& runtime) {
    if (runtime.owed_waiting == 0 || !runtime.owed_shown) return false;
    auto& root = runtime.root();
    root.set_logout_owed_text(root.table_text(
        u"logout_owed_question_text",
        {QString::number(runtime.owed_waiting), name_of(root, *runtime.owed_shown)}));
    return true;
}

void install_owed_label_handlers(NativeRuntime& runtime) {
    install(runtime, u"owed_label_print", clear_question,
            [&runtime](weighing::RootState& root, const QVariantList&) {
                if (!runtime.owed_asked) {
                    clear_question(root);
                    return;
                }
                // Refused while another road holds the printer, the question stays up.
                if (refuse_without_operator(root) || refuse_while_road_runs(runtime)) return;
                // Taken out before printing starts, so a second press finds owed_asked empty and
                // does not send the label again.
                auto label = *std::exchange(runtime.owed_asked, std::nullopt);
                clear_question(root);
                show_toast(root,
                           root.table_text(u"owed_label_sending_text", {name_of(root, label)}));
                spawn_print(runtime, "owed", runtime.selected_product_id,
                            [label](const native_print::PrintServices& print) {
                                return native_print::print_owed_label(print, label);
                            });
            });
    install(runtime, u"owed_label_skip", clear_question,
            [&runtime](weighing::RootState& root, const QVariantList&) {
                clear_question(root);
                auto label = std::exchange(runtime.owed_asked, std::nullopt);
                if (!label) return;
                // A label that may be on paper: ОТМЕНА is the answer "no copy", kept, so the next
                // start does not take it for no answer. One not printed is declined, in words.
                // Either is stored before the station ends, however soon it stops.
                runtime.spawn_kept([services = *runtime.services, print = runtime.print_state,
                                    sender = runtime.sender(), label = *label] {
                    const native_print::PrintServices road{services.station, print};
                    auto answered = label.cut ? native_print::keep_owed_label_answer(road, label)
                                              : native_print::decline_owed_label(road, label);
                    sender.send(UiUpdate{[answered, label](NativeRuntime& runtime) {
                        auto& root = runtime.root();
                        // The question is closed by now, so a failure is told in an alert.
                        // after_answer runs in either case, because the band has to follow what
                        // the store holds.
                        if (!answered) {
                            show_alert(root, AttentionText{
                                                 root.table_text(u"owed_label_answer_failed_text"),
                                                 QString::fromStdString(answered.error().text)});
                        } else if (!label.cut) {
                            show_toast(root, root.table_text(u"owed_label_declined_text",
                                                             {name_of(root, label)}));
                        }
                        after_answer(runtime);
                    }});
                });
            });
    install(runtime, u"owed_band_print", {},
            [&runtime](weighing::RootState& root, const QVariantList&) {
                // The band's button does not print directly: it opens the same question with a
                // copy of the label. Testing both the asked label and the text keeps it from
                // replacing a question already up.
                if (!runtime.owed_shown || runtime.owed_asked || !root.owed_label_text().isEmpty())
                    return;
                if (refuse_without_operator(root)) return;
                ask(runtime, *runtime.owed_shown);
            });
    // The band's texts are stored already translated, so a language change has to build them
    // again; no new read is needed.
    QObject::connect(&runtime.root(), &weighing::RootState::language_applied, &runtime.connections,
                     [&runtime] { apply_owed_band(runtime); });
}

}  // namespace native_runtime
