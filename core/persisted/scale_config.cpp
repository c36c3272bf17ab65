#include "core/persisted/scale_config.h"

#include "core/persisted/json_files.h"
#include "core/persisted/validation.h"

namespace persisted {

json::Json default_scale_config() {
    return {{"type", "simulator"},
            {"protocolId", "simulator"},
            {"pollingInterval", 250},
            {"stabilityCount", 4}};
}

json::Json load_scale_config(const PersistedState& state) {
    return overlay_json_object(default_scale_config(), read_settings_file(state, kScaleConfigFile));
}

ScaleConfigRead read_scale_config(const PersistedState& state) {
    SettingsFileRead read = read_settings_document(state, kScaleConfigFile);
    ScaleConfigRead out{overlay_json_object(default_scale_config(), read.value),
                        std::move(read.problem)};
    if (!out.problem && read.value) {
        // A stored array or number would vanish under the defaults and pass the checks, and so
        // would an object that names no type: the defaults' type is the simulator, and a file
        // that does not say which scale it is chooses none.
        auto checked = !read.value->is_object()
                           ? require_object(*read.value, "scale config")
                           : require_string(*read.value, "type", {"serial", "tcp", "simulator"});
        if (checked) checked = validate_scale_config(out.config);
        if (!checked)
            out.problem = SettingsFileProblem{std::string(kScaleConfigFile), checked.error().text};
    }
    return out;
}

common::Status validate_scale_config(const json::Json& config) {
    if (auto s = require_object(config, "scale config"); !s) return s;
    if (auto s = require_string(config, "type", {"serial", "tcp", "simulator"}); !s) return s;
    if (auto s = require_string_member(config, "protocolId"); !s) return s;
    for (std::string_view key : {"path", "host"}) {
        if (auto s = optional_string(config, key); !s) return s;
    }
    for (std::string_view key : {"baudRate", "port", "pollingInterval", "stabilityCount"}) {
        if (auto s = optional_integer(config, key); !s) return s;
    }
    return common::ok();
}

common::Status save_scale_config(const PersistedState& state, const json::Json& config) {
    if (auto s = validate_scale_config(config); !s) return s;
    return write_json_atomic(state.file(kScaleConfigFile), config);
}

}  // namespace persisted
