/*
 * Carries out the scale and server settings operations on the station's services, each as a chain
 * of steps that returns at the first error. A save checks the input, writes it to the persisted
 * state, and only then emits its event and logs, so listeners are not told of values that were not
 * stored. The scale save also restarts the worker before announcing, while the server save
 * announces first and then contacts the server. The probe shares the form check and the restart
 * function with the scale save.
 */
#include "native/native_runtime/device_settings/device_settings_ops.h"

#include "core/common/text.h"
#include "core/persisted/printer_config.h"
#include "core/persisted/scale_config.h"

namespace native_runtime {

namespace {

constexpr char kNoPersisted[] = "production persisted state is not configured";

// Borrowed pointer, not owned by the caller. It is null without a station, so the saves test it
// before writing.
const persisted::PersistedState* persisted_of(const native_ui::ProductionServices& services) {
    return services.station ? services.station->persisted().get() : nullptr;
}

void log(const native_ui::ProductionServices& services, std::string_view target,
         std::string_view level, std::string_view message) {
    // Without an event sink the message is dropped and the operation goes on; emit below does the
    // same.
    if (services.events) services.events->log(target, level, message);
}

void emit(const native_ui::ProductionServices& services, const char* name, json::Json payload) {
    if (services.events) services.events->emit({name, std::move(payload)});
}

}  // namespace

common::Status scale_runtime_restart(const native_ui::ProductionServices& services,
                                     const json::Json& config) {
    if (!services.station) return common::fail(kNoPersisted);
    return services.station->start_scale(config);
}

common::Result<native_ui::ScaleSettingsModel> save_scale_settings(
    const native_ui::ProductionServices& services, const native_ui::ScaleSettingsForm& form) {
    // The form is converted before the persisted state is tested, so a refused form reports its
    // own error even when no state is configured.
    auto config = native_ui::scale_config_from_form(persisted_of(services), form);
    if (!config) return std::unexpected(config.error());
    const persisted::PersistedState* persisted = persisted_of(services);
    if (!persisted) return common::fail(kNoPersisted);
    if (auto saved = persisted::save_scale_config(*persisted, *config); !saved) {
        return std::unexpected(saved.error());
    }
    if (auto restarted = scale_runtime_restart(services, *config); !restarted) {
        return std::unexpected(restarted.error());
    }
    emit(services, "scale-config-updated", *config);
    log(services, "scale", "INFO", "scale config persisted and connected by native Native runtime");
    // The answer is loaded anew instead of being built from the form, so the screen gets what a
    // fresh load gives.
    return native_ui::load_scale_settings(services);
}

common::Result<scale::ScaleProbeReport> probe_scale(const native_ui::ProductionServices& services,
                                                    const native_ui::ScaleSettingsForm& form) {
    auto config = native_ui::scale_config_from_form(persisted_of(services), form);
    if (!config) return std::unexpected(config.error());
    // Both pointers are needed, as the scale is dereferenced just below.
    if (!services.station || !services.station->scale()) return common::fail(kNoPersisted);
    // The callback lets the probe start a previous configuration again by the same route a save
    // uses. It captures `services` by reference and must not be kept after this call returns.
    auto report = scale::probe_scale_config(*services.station->scale(), *config,
                                            [&services](const json::Json& previous) {
                                                return scale_runtime_restart(services, previous);
                                            });
    if (!report) return report;
    // A probe that ran but received no frame is still a successful result, logged as WARN; a probe
    // that returned an error is passed on without a log entry.
    log(services, "scale", report->frame_received ? "INFO" : "WARN",
        "scale settings probe: " + report->message);
    return report;
}

common::Result<native_ui::ServerCheck> save_server_address(
    const native_ui::ProductionServices& services, const std::string& typed) {
    // Blanks only clear the address; the normaliser trims and shortens the text itself.
    std::string address;
    if (!common::trim_unicode_space(typed).empty()) {
        auto normalised = native_ui::server_url_normalize(typed);
        // The normaliser's own error is replaced by one fixed text.
        if (!normalised) return common::fail(native_ui::kServerAddressRefused);
        address = std::move(*normalised);
    }
    const persisted::PersistedState* persisted = persisted_of(services);
    if (!persisted) return common::fail(kNoPersisted);
    // The settings lock spans the read and the write, so a printer save meanwhile survives.
    if (auto stored = persisted::store_server_ip(*persisted, address); !stored) {
        return std::unexpected(stored.error());
    }
    // Carries the normalised address that was stored, not the typed text.
    emit(services, "server-config-updated", json::Json{{"serverIp", address}});
    log(services, "network", "INFO", "server address persisted by native Native runtime");
    // The address is already stored and announced here, so an error from the check does not undo
    // the save.
    return native_ui::sync_with_server(services);
}

}  // namespace native_runtime
