#pragma once
// The two ways the runtime tells the operator something: the attention dialog, which stays
// until acknowledged, and the toast, which hides itself after 1.8 s. UI thread only.

#include "native/native_runtime/frame/print_reasons.h"
#include "native/weighing/handler_support.h"
#include "native/weighing/root_state.h"

#include <QString>

#include <chrono>

namespace native_runtime {

inline constexpr std::chrono::milliseconds kToastDuration = weighing::kToastDuration;

void show_alert(weighing::RootState& root, const QString& text);
// The text, and the raw cause that stands smaller beneath it.
void show_alert(weighing::RootState& root, const AttentionText& text);

// A later toast replaces the text and stands its own full time.
void show_toast(weighing::RootState& root, const QString& text);

// A warning the operator has nothing to answer to, under `key` (the text's table name): the
// warning banner with the raw cause smaller beneath the text, standing until the operator closes
// it or, `lasting`, until the runtime withdraws it as its cause ends (RootState::post_notice).
// It holds nothing up; beneath a dialog it waits for the dialog to close.
void show_notice(weighing::RootState& root, const QString& key, const AttentionText& text,
                 bool lasting = false);

// "HH:MM:SS" of the station's local time, as the status lines end: the operator compares it
// with the clock on the wall.
QString local_time_of_day();

}  // namespace native_runtime
