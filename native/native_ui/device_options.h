#pragma once
// The choice rows of the device lists on the settings screens: one row per installed printer
// or serial port, in the order the listing gave them. Fixed texts; no UI language applies.

#include "core/common/result.h"
#include "core/scale/ports.h"

#include <string>
#include <vector>

namespace native_ui {

struct DeviceOption {
    std::string value;   // what is stored: the printer name or the port path
    std::string label;   // the row's title
    std::string detail;  // what kind of device it is
    friend bool operator==(const DeviceOption&, const DeviceOption&) = default;
};

// A printer as the spooler lists it.
struct PrinterEntry {
    std::string name;
    std::string displayName;
    std::string description;
    bool isDefault = false;
};

std::vector<DeviceOption> printer_options(const std::vector<PrinterEntry>& printers);
std::vector<DeviceOption> serial_port_options(const std::vector<scale::PortListEntry>& ports);

// The installed printers, the default one first, then by name in lower case. Errors:
// "Windows spooler <step>: <cause>".
common::Result<std::vector<PrinterEntry>> installed_printers();

}  // namespace native_ui
