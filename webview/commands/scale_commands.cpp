// The scale connection: settings, worker start and stop, status, protocols and ports.
//
// A configuration is saved only when the worker would accept it: the settings checks run
// first (their texts), then the worker's own checks, and only then is the file written and
// the worker restarted. A file the worker refuses would otherwise fail again at every start.

#include "core/persisted/scale_config.h"
#include "core/persisted/state.h"
#include "core/scale/config.h"
#include "core/scale/json_forms.h"
#include "core/scale/ports.h"
#include "core/scale/state.h"
#include "core/scale/worker.h"
#include "webview/commands/commands.h"
#include "webview/commands/table.h"
#include "webview/lifecycle/runtime_log.h"

namespace commands {

namespace {

// Checks, saves and starts; the error of the first step that fails.
common::Status save_and_start(Call& call, persisted::PersistedState& state,
                              scale::ScaleState& scale_state, const json::Json& config) {
    if (auto shape = persisted::validate_scale_config(config); !shape) return shape;
    auto checked = scale::prepare_scale_config(config);
    if (!checked) return std::unexpected(checked.error());
    if (auto saved = persisted::save_scale_config(state, config); !saved) return saved;
    return scale::start_scale_worker(scale_state, station_sink(call.app()), *checked);
}

Reply connect_scale(Call& call) {
    auto state = call.state<persisted::PersistedState>("state");
    if (!state) return std::unexpected(state.error());
    auto scale_state = call.state<scale::ScaleState>("scale");
    if (!scale_state) return std::unexpected(scale_state.error());
    auto config = call.value();
    if (!config) return std::unexpected(config.error());
    return forward_status(save_and_start(call, **state, **scale_state, *config));
}

Reply save_scale_config(Call& call) {
    auto state = call.state<persisted::PersistedState>("state");
    if (!state) return std::unexpected(state.error());
    auto runtime = call.state<lifecycle::RuntimeState>("runtime");
    if (!runtime) return std::unexpected(runtime.error());
    auto scale_state = call.state<scale::ScaleState>("scale");
    if (!scale_state) return std::unexpected(scale_state.error());
    auto config = call.value();
    if (!config) return std::unexpected(config.error());
    if (auto started = save_and_start(call, **state, **scale_state, *config); !started) {
        return std::unexpected(started.error());
    }
    // The setting is stored; a log line that cannot be written does not undo that.
    (void)lifecycle::write_runtime_log(**runtime, "INFO",
                                       "scale config persisted and connected by Backend runtime");
    return nullptr;
}

Reply disconnect_scale(Call& call) {
    auto scale_state = call.state<scale::ScaleState>("scale");
    if (!scale_state) return std::unexpected(scale_state.error());
    scale::disconnect_scale(**scale_state, *station_sink(call.app()));
    return nullptr;
}

// A file that cannot be used is answered without a type, its damage under "damaged": the
// simulator of the defaults beneath it is no choice of the operator's, and a page that showed
// it chosen would save it as one.
Reply scale_config(Call& call) {
    auto state = call.state<persisted::PersistedState>("state");
    if (!state) return std::unexpected(state.error());
    json::Json config = persisted::load_scale_config(**state);
    if (const auto problem = persisted::read_scale_config(**state).problem) {
        config.erase("type");
        config["damaged"] = problem->cause;
    }
    return json::OrderedJson(std::move(config));
}

Reply scale_status(Call& call) {
    auto scale_state = call.state<scale::ScaleState>("scale");
    if (!scale_state) return std::unexpected(scale_state.error());
    return json::OrderedJson(scale::status_text((*scale_state)->current_status()));
}

// The status with the reading the scale shows now (null while it has none), taken together:
// a page that starts or comes back shows the load that lies on the scale at once, although the
// scale repeats no unchanged reading.
Reply scale_reading(Call& call) {
    auto scale_state = call.state<scale::ScaleState>("scale");
    if (!scale_state) return std::unexpected(scale_state.error());
    const auto now = (*scale_state)->now();
    json::OrderedJson reply;
    reply["status"] = std::string(scale::status_text(now.status));
    reply["reading"] = now.reading ? scale::reading_json(*now.reading) : json::OrderedJson();
    return reply;
}

Reply scale_summary(Call& call) {
    auto scale_state = call.state<scale::ScaleState>("scale");
    if (!scale_state) return std::unexpected(scale_state.error());
    return scale::summary_json((*scale_state)->summary());
}

Reply serial_ports(Call&) {
    auto ports = scale::list_serial_ports();
    if (!ports) return std::unexpected(ports.error());
    return scale::port_list_json(*ports);
}

}  // namespace

void register_scale(shell::App& app) {
    add_sync(app, "desktop_connect_scale", connect_scale);
    add_sync(app, "desktop_save_scale_config", save_scale_config);
    add_sync(app, "desktop_disconnect_scale", disconnect_scale);
    add_sync(app, "desktop_get_scale_config", scale_config);
    add_sync(app, "desktop_get_scale_status", scale_status);
    add_sync(app, "desktop_get_scale_reading", scale_reading);
    add_sync(app, "desktop_scale_summary", scale_summary);
    add_sync(app, "desktop_get_protocols", [](Call&) -> Reply { return scale::protocols_json(); });
    add_async(app, "desktop_get_serial_ports",
              "serial port enumeration task failed: ", serial_ports);
}

}  // namespace commands
