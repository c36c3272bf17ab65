#include "tests/native/printer_settings/backend.h"

#include <gtest/gtest.h>

namespace printer_settings_test {

void attach_backend(native_runtime::NativeRuntime& runtime, const std::filesystem::path& data_dir) {
    native_runtime::ResultSender sender = runtime.sender();
    auto services = native_ui::build_services(data_dir, [sender](native_ui::RuntimeEvent e) {
        sender.send(native_runtime::RuntimeEventMessage{std::move(e)});
    });
    ASSERT_TRUE(services) << services.error().text;
    runtime.services = *services;
    runtime.mode = native_runtime::Mode::backend;
    runtime.print_state = std::make_shared<native_print::PrintState>(data_dir);
    native_runtime::install_handlers(runtime);
}

void detach_backend(native_runtime::NativeRuntime& runtime) {
    runtime.stop_workers();
    if (runtime.services) runtime.services->station->shutdown();
}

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
