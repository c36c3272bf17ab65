#include "tests/native/printer_settings/backend.h"

namespace printer_settings_test {

native_ui::PrinterSettingsForm zpl_network_form(const std::string& ip, std::uint16_t port) {
    native_ui::PrinterSettingsForm form;
    form.role = "packPrinter";
    form.name = "Zebra";
    form.connection = "tcp";
    form.protocol = "zpl";
    form.compatibilityMode = "auto";
    form.ip = ip;
    form.port = port;
    return form;
}

}  // namespace printer_settings_test
