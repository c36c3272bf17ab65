#pragma once
// A runtime on a real back end for the runtime's road tests: the services on a temporary data
// folder with the demo catalogue, the pack printer (and with `box_printer` the box printer) a
// raw-TCP printer on 127.0.0.1:`printer_port`, the print state of the run and every handler
// installed. Header only: the programs that use it link the back end already.

#include "core/persisted/printer_config.h"
#include "core/transfer/demo.h"
#include "native/native_runtime/runtime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace native_test {

inline testing::AssertionResult attach_demo_backend(native_runtime::NativeRuntime& runtime,
                                                    const std::filesystem::path& dir,
                                                    std::uint16_t printer_port,
                                                    bool box_printer = false) {
    native_runtime::ResultSender sender = runtime.sender();
    auto services = native_ui::build_services(dir, [sender](native_ui::RuntimeEvent e) {
        sender.send(native_runtime::RuntimeEventMessage{std::move(e)});
    });
    if (!services) return testing::AssertionFailure() << services.error().text;
    runtime.services = *services;
    runtime.mode = native_runtime::Mode::backend;
    native_runtime::install_handlers(runtime);
    const auto& persisted = *services->station->persisted();
    if (!transfer::seed_demo_data(persisted, "2.0.4"))
        return testing::AssertionFailure() << "demo data not seeded";
    json::Json config = persisted::load_printer_config(persisted);
    config["packPrinter"] = {{"id", "pack"},         {"active", true},    {"name", "pack"},
                             {"connection", "tcp"},  {"protocol", "zpl"}, {"ip", "127.0.0.1"},
                             {"port", printer_port}, {"dpi", 203}};
    if (box_printer) {
        config["boxPrinter"] = config["packPrinter"];
        config["boxPrinter"]["id"] = "box";
    }
    if (auto saved = persisted::save_printer_config(persisted, config); !saved)
        return testing::AssertionFailure() << saved.error().text;
    runtime.print_state = std::make_shared<native_print::PrintState>(dir);
    return testing::AssertionSuccess();
}

// Ticks until `done` holds; the bound only keeps a broken build from hanging.
inline bool tick_until(native_runtime::NativeRuntime& runtime, const std::function<bool()>& done) {
    for (int i = 0; i < 2000; ++i) {
        runtime.tick();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace native_test
