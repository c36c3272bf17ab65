#include "native/native_ui/device_options.h"

namespace native_ui {

std::vector<DeviceOption> serial_port_options(const std::vector<scale::PortListEntry>& ports) {
    std::vector<DeviceOption> rows;
    rows.reserve(ports.size());
    for (const auto& port : ports) {
        std::string detail = port.product        ? *port.product
                             : port.manufacturer ? *port.manufacturer
                                                 : "Последовательный порт";
        rows.push_back({port.path, port.path, std::move(detail)});
    }
    return rows;
}

}  // namespace native_ui
