#pragma once
// The native runtime on a real back end for in-process tests: the station's services on a data
// folder, their events forwarded to the result channel as in the program, the print state and
// every handler installed. `seed_demo_station` adds the demo catalogue and a loopback printer;
// `BackendFixture` is both on a temporary folder. Tests tick until a state holds, never for a
// time.

#include "native/native_runtime/frame/runtime.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace native_test {

// Brings the services up on `data_dir`, attaches them with the print state and installs every
// handler in back-end mode. `pan_seen_empty`: the scale read the empty pan before the first
// load, as one that comes up before the work starts does; false for a load on the pan since
// before the start. Errors: the services' start-up texts.
common::Status attach_backend(native_runtime::NativeRuntime& runtime,
                              const std::filesystem::path& data_dir, bool pan_seen_empty = true);

// Seeds the demo catalogue and makes the pack printer (and with `box_printer` the box printer)
// a raw-TCP ZPL printer on 127.0.0.1:`printer_port`.
common::Status seed_demo_station(native_runtime::NativeRuntime& runtime, std::uint16_t printer_port,
                                 bool box_printer = false);

// Stops the workers, then the station.
void detach_backend(native_runtime::NativeRuntime& runtime);

// Ticks until `done` holds; the bound only keeps a broken build from hanging.
bool tick_until(native_runtime::NativeRuntime& runtime, const std::function<bool()>& done);

// A scale reading as the back end reports it (through the station's sink), applied by one tick.
void reading(native_runtime::NativeRuntime& runtime, double kg, bool stable = true);

// The runtime attached to a demo station with its pack printer on `printer`.
class BackendFixture : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    void reading(double kg, bool stable = true) { native_test::reading(runtime, kg, stable); }
    bool tick_until(const std::function<bool()>& done) {
        return native_test::tick_until(runtime, done);
    }
    // The demo's weighed product 1 is the weighing screen's, and prints by itself on a stable
    // load.
    void weigh_product_one_automatically();
    void exec(const std::string& sql);
    std::vector<json::Json> rows(const std::string& sql);
    std::int64_t count(const std::string& table);

    support::TempDir dir;
    support::LoopbackPrinter printer;
    weighing::RootState root;
    native_runtime::NativeRuntime runtime{root, nullptr, native_runtime::Switches{}};
};

}  // namespace native_test
