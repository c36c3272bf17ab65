#pragma once
// The serial ports the settings screens offer, each described for the operator: USB adapters
// with their maker, product, serial number and ids, PCI and Bluetooth ports by their kind,
// other ports by name only. Listed in the system's order.

#include "core/common/result.h"
#include "platform/serial/serial.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scale {

struct PortListEntry {
    std::string path;
    std::optional<std::string> manufacturer;
    std::optional<std::string> product;
    std::optional<std::string> serial_number;
    std::optional<std::string> pnp_id;  // "USB\VID_0403&PID_6001"
    std::optional<std::uint16_t> vendor_id;
    std::optional<std::uint16_t> product_id;

    friend bool operator==(const PortListEntry&, const PortListEntry&) = default;
};

// How one enumerated port is described.
PortListEntry to_port_list_entry(const platform::serial::PortInfo& port);

// Every port the system reports; "failed to enumerate serial ports: <cause>" when it cannot
// list them. An empty list is a success.
common::Result<std::vector<PortListEntry>> list_serial_ports();

}  // namespace scale
