#pragma once
// What the scale and station settings screens start on a worker thread: saving the scale
// settings and restarting the scale worker with them, probing a scale configuration, and
// saving the station server's address followed by a server check. Each returns its result or
// one error text; none touches the window.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/scale/probe.h"
#include "native/native_ui/scale_settings.h"
#include "native/native_ui/server_check.h"
#include "native/native_ui/services.h"

#include <string>

namespace native_runtime {

// Starts the scale worker with `config` (replacing a running one).
common::Status scale_runtime_restart(const native_ui::ProductionServices& services,
                                     const json::Json& config);

// Checks the form, writes "scale-config.json", restarts the worker, announces
// "scale-config-updated" and answers the reloaded screen model. A failed restart leaves the
// written file and announces nothing.
common::Result<native_ui::ScaleSettingsModel> save_scale_settings(
    const native_ui::ProductionServices& services, const native_ui::ScaleSettingsForm& form);

// Checks the form and probes it; writes nothing. Logs the report's message.
common::Result<scale::ScaleProbeReport> probe_scale(const native_ui::ProductionServices& services,
                                                    const native_ui::ScaleSettingsForm& form);

// Stores the typed address as "serverIp" (normalised; blanks only store an empty address),
// announces "server-config-updated" and answers the server check. A refused address stores
// nothing: "Адрес сервера должен быть HTTP(S) URL, IP или host:port".
common::Result<native_ui::ServerCheck> save_server_address(
    const native_ui::ProductionServices& services, const std::string& typed);

}  // namespace native_runtime
