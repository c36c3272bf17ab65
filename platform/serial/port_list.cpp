#include "platform/serial/serial.h"

#include <libserialport.h>

#include <filesystem>
#include <memory>

namespace platform::serial {
namespace {

std::optional<std::string> text_of(const char* s) {
    if (s == nullptr || *s == '\0') return std::nullopt;
    return std::string(s);
}

// libserialport calls on-board and PCI-card ports alike "native"; the device's bus in sysfs
// tells them apart.
bool is_pci_port(const std::string& path) {
    std::error_code ec;
    auto name = std::filesystem::path(path).filename();
    auto subsystem =
        std::filesystem::read_symlink("/sys/class/tty" / name / "device/subsystem", ec);
    return !ec && subsystem.filename() == "pci";
}

}  // namespace

platform::Result<std::vector<PortInfo>> list_ports() {
    sp_port** raw = nullptr;
    if (sp_list_ports(&raw) != SP_OK) {
        char* message = sp_last_error_message();
        std::string text = message ? message : "unknown error";
        sp_free_error_message(message);
        return platform::fail(text);
    }
    std::unique_ptr<sp_port*, void (*)(sp_port**)> ports(raw, sp_free_port_list);
    std::vector<PortInfo> out;
    for (sp_port** p = raw; *p != nullptr; ++p) {
        PortInfo info;
        info.path = sp_get_port_name(*p);
        switch (sp_get_port_transport(*p)) {
            case SP_TRANSPORT_USB: {
                info.transport = Transport::usb;
                int vid = 0, pid = 0;
                if (sp_get_port_usb_vid_pid(*p, &vid, &pid) == SP_OK) {
                    info.vendor_id = static_cast<std::uint16_t>(vid);
                    info.product_id = static_cast<std::uint16_t>(pid);
                }
                info.manufacturer = text_of(sp_get_port_usb_manufacturer(*p));
                info.product = text_of(sp_get_port_usb_product(*p));
                info.serial_number = text_of(sp_get_port_usb_serial(*p));
                break;
            }
            case SP_TRANSPORT_BLUETOOTH:
                info.transport = Transport::bluetooth;
                break;
            default:
                info.transport = is_pci_port(info.path) ? Transport::pci : Transport::native;
                break;
        }
        out.push_back(std::move(info));
    }
    return out;
}

}  // namespace platform::serial
