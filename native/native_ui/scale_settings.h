#pragma once
// The back end of the scale settings screen: the stored scale configuration with its defaults,
// the protocol table, the serial ports and a one-line summary for the screen; and the
// validated configuration built from what the operator entered. Reads "scale-config.json";
// writes nothing (saving and restarting the worker is the runtime's step). Worker threads.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/scale/protocols.h"
#include "native/native_ui/device_options.h"
#include "native/native_ui/services.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace persisted {
class PersistedState;
}

namespace native_ui {

// The fields of the scale settings form, as numbers where the form holds numbers.
struct ScaleSettingsForm {
    std::string type;
    std::string protocol_id;
    std::string path;
    std::string host;
    std::int64_t baud_rate = 0;
    std::int64_t port = 0;
    std::int64_t polling_interval = 0;
    std::int64_t stability_count = 0;
};

struct ScaleSettingsModel {
    // Empty when the stored file cannot be used: nothing is chosen for the operator.
    std::string type = "simulator";
    // Why "scale-config.json" cannot be used (the reader's words), when it cannot.
    std::optional<std::string> file_damage;
    std::string protocol_id = "simulator";
    std::string protocol_name;
    std::string protocol_description;
    std::string transport_summary;  // empty for the simulator, which the screen names itself
    std::optional<std::string> path;
    std::optional<std::string> host;
    std::string scale_status = "disconnected";
    std::vector<scale::ScaleProtocolInfo> protocols;
    std::vector<DeviceOption> serial_ports;
    // Why the serial ports could not be listed; none when they were.
    std::optional<std::string> serial_ports_error;
    std::int64_t baud_rate = 9600;
    std::int64_t port = 4001;
    std::int64_t polling_interval = 250;
    std::int64_t stability_count = 4;
};

// The screen's model from the stored configuration. A file that cannot be used chooses no
// connection (`type` empty, its damage in `file_damage`); the fields keep what could be read
// of it. A failed port listing leaves no ports and its cause in `serial_ports_error`. Error:
// "production persisted state is not configured".
common::Result<ScaleSettingsModel> load_scale_settings(const ProductionServices& services);

// The form checked field by field (first failure wins, Russian texts for the operator), merged
// over the stored configuration (keys the form does not set survive) and passed through the
// scale worker's own configuration check. `persisted` null: "production persisted state is
// not configured".
common::Result<json::Json> scale_config_from_form(const persisted::PersistedState* persisted,
                                                  const ScaleSettingsForm& form);

}  // namespace native_ui
