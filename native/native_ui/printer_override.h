#pragma once
// The printer host override: MORVENKAST_PRINTER_HOST (with MORVENKAST_PRINTER_PORT and
// MORVENKAST_PRINTER_DPI) sends pack and box labels to a network printer instead of the
// configured ones, for tests and commissioning. The variables are read at each call.

#include "core/json/strict.h"

#include <optional>
#include <string_view>

namespace native_ui {

// The virtual network printer of a pack or box role while the host is set and not blank;
// with `dpi` it also carries the resolution the labels are rendered at.
std::optional<json::Json> printer_override_config(std::string_view role, bool dpi);

// For status checks: the override, or the role's member when it is an object.
std::optional<json::Json> printer_probe_config(const json::Json& settings, std::string_view role);

}  // namespace native_ui
