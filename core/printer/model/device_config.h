#pragma once
// One physical printer and how to reach it (raw TCP, a serial port or a printer driver behind
// the spooler). Every entry point that receives a printer configuration as JSON (commands, the
// printer settings file, the config_json column of durable jobs) goes through
// parse_device_config, which normalises and checks it. The physical key names the device
// behind a configuration: workers, idempotency and durable jobs are keyed by it.

#include "core/common/result.h"
#include "core/json/strict.h"

#include <cstdint>
#include <optional>
#include <string>

namespace printer::inline model {

inline constexpr std::uint64_t kDefaultTcpPort = 9100;
inline constexpr std::uint64_t kDefaultBaudRate = 9600;

struct PrinterDeviceConfig {
    std::string id;
    bool active = true;
    std::string name;
    std::string connection;  // "tcp", "serial" or "windows_driver"
    std::string protocol = "zpl";
    std::optional<std::string> ip;
    std::optional<std::uint64_t> port;
    std::optional<std::string> tcp_job_boundary;  // "stream" or "eof"
    std::optional<std::string> serial_port;
    std::optional<std::uint64_t> baud_rate;
    std::optional<std::string> driver_name;
    std::optional<std::string> job_idempotency_key;

    std::uint64_t effective_port() const { return port.value_or(kDefaultTcpPort); }
    std::uint64_t effective_baud_rate() const { return baud_rate.value_or(kDefaultBaudRate); }

    friend bool operator==(const PrinterDeviceConfig&, const PrinterDeviceConfig&) = default;
};

// Decodes without normalising: an object key by key (unknown keys ignored) or an array of the
// twelve values in key order. Errors are the reader's message ("missing field `id`").
common::Result<PrinterDeviceConfig> parse_device_config_value(const json::Json& value);

// Decode, normalise and check. Errors: "invalid printer config: <reader message>" and the
// fixed rule messages ("printer id must contain 1..128 bytes", ...).
common::Result<PrinterDeviceConfig> parse_device_config(const json::Json& value);

// "tcp:<host>:<port>", "serial:<PORT>:<baud>", "spooler:<name>" or "spooler:<default>".
std::string physical_key(const PrinterDeviceConfig& config);

// `name` when it is not empty, otherwise `id`.
std::string printer_label(const PrinterDeviceConfig& config);

// All twelve keys in their fixed order; absent optional values as null.
json::OrderedJson device_config_to_json(const PrinterDeviceConfig& config);

}  // namespace printer::inline model
