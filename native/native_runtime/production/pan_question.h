#pragma once
// What the station says of the load on the pan in words: the question a press puts on a load
// that has its pack already (answered by its buttons: record another, or cancel), and the line
// that tells of a load found there at the start, naming its pack when the pan keeps one.
// UI thread only.

#include "native/native_runtime/frame/runtime.h"

#include <string>

namespace native_runtime {

// Puts the question about the load whose pack is `number`, for the press running now: its
// "record another" repeats that press, which pan_press_confirmed then lets through.
void ask_pan_press(NativeRuntime& runtime, const std::string& number);

// The automatic print's line for a load that lay on the pan before the start.
void show_before_start(weighing::RootState& root, const pan::PanView& pan);

// The question's two answers.
void install_pan_question_handlers(NativeRuntime& runtime);

}  // namespace native_runtime
