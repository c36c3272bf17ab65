#pragma once
// What the station says of the load on the pan in words: the question a press puts on a load
// that has had its pack (answered by its buttons: record a new one, or cancel), and the lines
// that tell why a load does not print by itself: its pack, or where it was found (at the start,
// or when the scale came back). Each line names the print button as it is drawn on the screen
// shown. UI thread only.

#include "core/pan/pan_load.h"
#include "native/native_runtime/frame/runtime.h"

namespace native_runtime {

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

// The question's two answers.
void install_pan_question_handlers(NativeRuntime& runtime);

}  // namespace native_runtime
