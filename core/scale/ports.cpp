#include "core/scale/ports.h"

#include <fmt/format.h>

namespace scale {

PortListEntry to_port_list_entry(const platform::serial::PortInfo& port) {
    using platform::serial::Transport;
    PortListEntry e;
    e.path = port.path;
    switch (port.transport) {
        case Transport::usb: {
            std::uint16_t vid = port.vendor_id.value_or(0);
            std::uint16_t pid = port.product_id.value_or(0);
            e.manufacturer = port.manufacturer;
            e.product = port.product;
            e.serial_number = port.serial_number;
            e.vendor_id = vid;
            e.product_id = pid;
            e.pnp_id = fmt::format("USB\\VID_{:04X}&PID_{:04X}", vid, pid);
            break;
        }
        case Transport::pci:
            e.manufacturer = "PCI";
            break;
        case Transport::bluetooth:
            e.manufacturer = "Bluetooth";
            break;
        case Transport::native:
            break;
    }
    return e;
}

common::Result<std::vector<PortListEntry>> list_serial_ports() {
    auto ports = platform::serial::list_ports();
    if (!ports) return common::fail("failed to enumerate serial ports", ports.error());
    std::vector<PortListEntry> out;
    out.reserve(ports->size());
    for (const auto& p : *ports) out.push_back(to_port_list_entry(p));
    return out;
}

}  // namespace scale
