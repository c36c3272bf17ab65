#pragma once
// Telling the operator about settings files the station could not use: a notice that stays
// until dismissed, one paragraph per file in the window's language, and the header's printer
// chip, which says the printer settings are damaged rather than merely not set up. UI thread.

#include "native/native_runtime/frame/runtime.h"
#include "native/native_runtime/frame/start_settings.h"

#include <QString>

#include <vector>

namespace native_runtime {

// One paragraph per file: its name and what is wrong, in the window's language.
QString settings_notice_text(const weighing::RootState& root,
                             const std::vector<persisted::SettingsFileProblem>& files);

// Shows the notice for `files` (nothing for none), after any paragraph still shown.
void show_settings_notice(weighing::RootState& root,
                          const std::vector<persisted::SettingsFileProblem>& files);

// The name of the printer chip's text when no usable pack printer is set up.
const char16_t* unconfigured_printer_text(const NativeRuntime& runtime);

}  // namespace native_runtime
