#pragma once
// What the printer settings tests share beyond the back end itself.

#include "native/native_runtime/frame/runtime.h"
#include "native/native_ui/printer_form.h"

#include <filesystem>

namespace printer_settings_test {

// The pack printer as a ZPL network printer at `ip`:`port`.
native_ui::PrinterSettingsForm zpl_network_form(const std::string& ip, std::uint16_t port);

}  // namespace printer_settings_test
