#pragma once
// One choice row of the device lists on the settings screens (a serial port, a printer): the
// value stored when it is chosen, its title and what kind of device it is. Pure.

#include "core/scale/ports.h"

#include <string>
#include <vector>

namespace native_ui {

struct DeviceOption {
    std::string value;
    std::string label;
    std::string detail;
    friend bool operator==(const DeviceOption&, const DeviceOption&) = default;
};

// One row per port in listing order: the path twice, then the product, else the maker, else
// "Последовательный порт" (presence counts, an empty product is shown empty).
std::vector<DeviceOption> serial_port_options(const std::vector<scale::PortListEntry>& ports);

}  // namespace native_ui
