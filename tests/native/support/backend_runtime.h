#pragma once
// The native runtime on a real back end for in-process tests: the station's services on a
// data folder, their events forwarded to the result channel as in the program, and a tick loop
// that waits for a state instead of a time. Header only: the test programs that use it link
// the runtime themselves.

#include "native/native_runtime/runtime.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace native_test {

// Brings the services up on `data_dir`, attaches them and installs every handler in back-end
// mode. Errors: the services' start-up texts.
inline common::Status attach_backend(native_runtime::NativeRuntime& runtime,
                                     const std::filesystem::path& data_dir) {
    native_runtime::ResultSender sender = runtime.sender();
    auto services = native_ui::build_services(data_dir, [sender](native_ui::RuntimeEvent event) {
        sender.send(native_runtime::RuntimeEventMessage{std::move(event)});
    });
    if (!services) return std::unexpected(services.error());
    runtime.services = *services;
    runtime.mode = native_runtime::Mode::backend;
    native_runtime::install_handlers(runtime);
    return {};
}

// Stops the workers, then the station.
inline void detach_backend(native_runtime::NativeRuntime& runtime) {
    runtime.stop_workers();
    if (runtime.services) runtime.services->station->shutdown();
}

// Ticks until `done` holds; the bound only keeps a broken build from hanging.
inline bool tick_until(native_runtime::NativeRuntime& runtime, const std::function<bool()>& done) {
    for (int i = 0; i < 3000; ++i) {
        runtime.tick();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace native_test
