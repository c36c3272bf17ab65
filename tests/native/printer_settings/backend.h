#pragma once
// The real back end behind a runtime under test: services on `data_dir` whose events come
// back through the runtime's own channel, the print state, and every handler installed.

#include "native/native_runtime/runtime.h"

#include <filesystem>

namespace printer_settings_test {

// Fails the calling test when the back end cannot be built.
void attach_backend(native_runtime::NativeRuntime& runtime, const std::filesystem::path& data_dir);

// Stops the workers and the station.
void detach_backend(native_runtime::NativeRuntime& runtime);

}  // namespace printer_settings_test
