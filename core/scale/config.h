#pragma once
// The scale connection settings of a station and the checks a configuration must pass before
// a worker runs with it. Reading "scale-config.json" from disk is the settings module's job;
// this module takes the values.

#include "core/common/result.h"
#include "core/json/strict.h"

#include <cstdint>
#include <optional>
#include <string>

namespace scale {

struct ScaleConfig {
    std::string type = "simulator";          // "serial", "tcp" or "simulator"
    std::string protocol_id = "simulator";   // a row of the protocol table
    std::optional<std::string> path;         // serial port name
    std::optional<std::uint32_t> baud_rate;  // absent: the protocol's default speed
    std::optional<std::string> host;         // TCP scale
    std::optional<std::uint16_t> port;
    std::uint64_t polling_interval = 250;  // milliseconds
    std::uint64_t stability_count = 4;     // readings in the stability window

    friend bool operator==(const ScaleConfig&, const ScaleConfig&) = default;
};

// Reads the JSON form: an object with camelCase keys (unknown keys ignored) or an array of
// the eight values in order (missing trailing values take their defaults). Only types are
// checked here: a number that does not fit its field (a fraction, a negative number, a port
// above 65535) is an error. Null stands for an absent optional value.
common::Result<ScaleConfig> read_scale_config(const json::Json& value);

// The checks of a new worker's configuration, in order: connection type, protocol id, path
// or host and port, speed; then the polling interval is clamped into 50..60000 ms and the
// stability window into 2..32. Returns the clamped configuration or the first failure's text.
common::Result<ScaleConfig> check_scale_config(ScaleConfig config);

// The JSON object form with camelCase keys; absent optional values are left out.
json::Json scale_config_json(const ScaleConfig& config);

// read_scale_config then check_scale_config; a reader error reads
// "invalid scale config: <reason>".
common::Result<ScaleConfig> prepare_scale_config(const json::Json& value);

}  // namespace scale
