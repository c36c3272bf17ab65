#pragma once
// A runtime with its back end on a real database in a temporary folder, and a catalogue of
// Cyrillic and Latin products to search.

#include "native/native_runtime/frame/handler_frame.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace native_test {

class CatalogueRuntime : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    void exec(const std::string& sql);
    // Ticks (and runs the UI thread's timers) until `done` holds; the bound only keeps a broken
    // build from hanging.
    bool tick_until(const std::function<bool()>& done);
    // An open box of `product` holding `packs` live packs.
    void open_box(std::int64_t product, int packs, const std::string& number = "B1");

    support::TempDir dir;
    support::ScopedEnv ingress{"MORVENKAST_INGRESS_PORT", "0"};
    weighing::RootState root;
    native_runtime::NativeRuntime runtime{root, nullptr, native_runtime::Switches{}};
};

// Products 1..300: "Молоко <n>" (every third), "Ёжик <n>" (every fifth of the rest) and
// "Item <n>", articles "A<n>"; product 7 is the one fixed-weight product, with templates.
inline constexpr int kProducts = 300;

}  // namespace native_test
