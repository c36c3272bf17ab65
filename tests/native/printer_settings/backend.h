#pragma once
// What the printer settings tests share. The real back end behind a runtime under test: services on
// `data_dir` whose events come back through the runtime's own channel, the print state, and every
// handler installed.

#include "native/native_runtime/runtime.h"
#include "native/native_ui/printer_form.h"

#include <filesystem>

namespace printer_settings_test {

// Fails the calling test when the back end cannot be built.
void attach_backend(native_runtime::NativeRuntime& runtime, const std::filesystem::path& data_dir);

// Stops the workers and the station.
void detach_backend(native_runtime::NativeRuntime& runtime);

// The pack printer as a ZPL network printer at `ip`:`port`.
native_ui::PrinterSettingsForm zpl_network_form(const std::string& ip, std::uint16_t port);

}  // namespace printer_settings_test
