#pragma once
// What the station says of the load on the pan in words: the question a press puts on a load
// that has had its pack (answered by its buttons: record a new one, or cancel), the lines that
// tell why a load does not print by itself (its pack, or where it was found: at the start, or
// when the scale came back), the fixed-weight panel's words on it, and the notice of an item
// lifted from the pan without a label. Every one of them says what one answer (`pan_knows`)
// says: no word claims the item has its label where the station cannot tell. Each line names
// the print button as it is drawn on the screen shown. UI thread only.

#include "core/pan/pan_load.h"
#include "native/native_runtime/frame/print_reasons.h"
#include "native/native_runtime/frame/runtime.h"

namespace native_runtime {

// What the station knows of the load on the pan, for every word about it.
enum class PanKnows {
    nothing,   // no load, or a load without a pack that lies there as any other
    labelled,  // it has its pack and is probably the item recorded: it is to be taken off
    unsure,    // it has a pack, but the station cannot tell whether this is that item (a hand
               // was at it, or it lay there at the start or the scale's return)
    more,      // it has a pack, and more was laid on since: probably another item besides
    deleted,   // its pack was deleted: it was labelled all the same
    found,     // no pack, and it lay there at the start or the scale's return
};
PanKnows pan_knows(const pan::PanView& pan);

// Puts the question about the load that has had the pack `refused` names, for the press running
// now: the pack, the gross it was recorded at, the weight now, and which item it probably is.
// Its "record a new one" repeats that press, which pan_press_confirmed then lets through.
void ask_pan_press(NativeRuntime& runtime, const pan::Refusal& refused);

// The question's text in the station's language.
QString pan_question_text(const weighing::RootState& root, const pan::Refusal& refused);

// The caption of the button that records a load on `page`, as that screen draws it.
QString print_button_caption(const weighing::RootState& root, int page);

// The automatic print's line for a load the pan keeps from printing by itself: one found there
// at the start or the scale's return, or one that has had its pack.
void show_pan_line(weighing::RootState& root, const pan::PanView& pan, int page);

// The fixed-weight panel's words on the pack of the load on the pan (pan_pack_text, following
// the window's language); empty without one.
void show_pan_pack_text(weighing::RootState& root, const std::optional<pan::PanView>& pan,
                        int page);

// "Товар 0,532 кг снят с весов без этикетки", with what to do beneath.
AttentionText lifted_unlabelled_text(const weighing::RootState& root, double kg);
// The key of the notice of the lift the pan keeps as `id`.
QString lifted_unlabelled_key(std::uint64_t id);

// The words on a press the pan refused because what lies there is no item (its net under the
// floor, or gathered by the pan itself), or because the item it was made for left the pan while
// it was recorded; empty for any other refusal.
QString pan_refused_press_text(const weighing::RootState& root, const pan::Refusal& refused);

// The automatic print's line on a load that is no item.
void show_no_item_line(weighing::RootState& root, const pan::PanView& pan, double net_kg);

// The question's two answers, and the close of a lift's notice, which the pan then forgets.
void install_pan_question_handlers(NativeRuntime& runtime);

}  // namespace native_runtime
