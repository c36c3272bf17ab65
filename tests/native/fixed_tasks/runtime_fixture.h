#pragma once
// The runtime with its real back end on a temporary data folder with the demo catalogue: a
// pack printer that is a loopback TCP listener, the handlers installed, and scale readings
// fed in as back-end events. Workers run on the runtime's pool; tests tick until a state
// holds.

#include "native/native_runtime/runtime.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace native_runtime::test {

class RuntimeFixture : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A scale reading, applied by one tick.
    void reading(double kg, bool stable = true);
    // Ticks until `done` holds; the bound only keeps a broken build from hanging.
    bool tick_until(const std::function<bool()>& done);
    void exec(const std::string& sql);
    std::vector<json::Json> rows(const std::string& sql);
    std::int64_t count(const std::string& table);

    support::TempDir dir;
    support::LoopbackPrinter printer;
    weighing::RootState root;
    NativeRuntime runtime{root, nullptr, Switches{}};
};

}  // namespace native_runtime::test
