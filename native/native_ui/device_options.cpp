/*
 * Turns device listings into rows for a settings screen, and asks the spooler for its printers
 * first. installed_printers filters and sorts what the spooler reports, while printer_options and
 * serial_port_options map entries to rows one to one, in the order given. The functions share no
 * state, so the default printer comes first only when the sorted list is passed on.
 */
#include "native/native_ui/device_options.h"

#include "platform/spooler/spooler.h"

#include <algorithm>

namespace native_ui {
namespace {

bool has_text(const std::string& s) {
    return s.find_first_not_of(" \t\r\n\f\v") != std::string::npos;
}

// Only A to Z change; the bytes of a Cyrillic name pass through, so sorting folds Latin letters
// alone.
std::string lowered(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

}  // namespace

std::vector<DeviceOption> printer_options(const std::vector<PrinterEntry>& printers) {
    std::vector<DeviceOption> rows;
    rows.reserve(printers.size());
    for (const PrinterEntry& p : printers) {
        // Being the default outranks a description, and a description of blanks counts as none.
        const std::string detail = p.isDefault ? "Системный по умолчанию"
                                   : has_text(p.description) ? p.description
                                                             : "Windows spooler";
        rows.push_back({p.name, p.displayName, detail});
    }
    return rows;
}

std::vector<DeviceOption> serial_port_options(const std::vector<scale::PortListEntry>& ports) {
    std::vector<DeviceOption> rows;
    rows.reserve(ports.size());
    for (const scale::PortListEntry& port : ports) {
        // Presence, not content, decides: an adapter that reports an empty product name
        // still says which line it is.
        const std::string detail = port.product        ? *port.product
                                   : port.manufacturer ? *port.manufacturer
                                                       : "Последовательный порт";
        rows.push_back({port.path, port.path, detail});
    }
    return rows;
}

common::Result<std::vector<PrinterEntry>> installed_printers() {
    auto listed = platform::spooler::list_printers();
    if (!listed) {
        return common::fail("Windows spooler " + listed.error().step + ": " + listed.error().text);
    }
    std::vector<PrinterEntry> entries;
    for (const auto& p : *listed) {
        // An entry without a name is dropped, because printer_options makes the name the row's
        // stored value.
        if (!p.name.empty()) entries.push_back({p.name, p.name, "", p.is_default});
    }
    // Names that differ only in case, such as "Label" and "LABEL", compare equal and keep the
    // spooler's order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PrinterEntry& a, const PrinterEntry& b) {
                         if (a.isDefault != b.isDefault) return a.isDefault;
                         return lowered(a.displayName) < lowered(b.displayName);
                     });
    return entries;
}

}  // namespace native_ui
