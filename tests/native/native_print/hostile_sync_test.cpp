// The hostile synchronisation suite on the native station: each label pushed over the sync
// listener of a station in a process of its own and then printed as an item put on the pan is
// printed. The pack road refuses it in its budget's words, nothing reaches the printer, and the
// process's peak resident memory from the push to the road's end stays within 300 MB.
#include "tests/support/hostile_sync.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/program_run.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kMb = 1 << 20;
constexpr std::uint64_t kWithin = 300 * kMb;

TEST(HostileSync, EveryLabelIsRefusedWithinThreeHundredMegabytes) {
    if (support::kAddressSanitizer || support::kThreadSanitizer)
        GTEST_SKIP() << "a sanitizer's own memory is no part of the station's";
    support::LoopbackPrinter printer;
    for (std::size_t i = 0; i < support::hostile_sync_label_count(); ++i) {
        const support::HostileSyncLabel label = support::hostile_sync_label(i);
        SCOPED_TRACE(label.name);
        support::TempDir dir;
        support::ProgramRun child(
            NATIVE_PRINT_HOSTILE_SYNC_CHILD,
            {std::to_string(i), dir.path().string(), std::to_string(printer.port())});
        const auto line = child.wait_for_line("peak ", 300s);
        ASSERT_TRUE(line) << child.output();
        EXPECT_EQ(child.wait_exit(60s), 0) << child.output();
        std::istringstream in(*line);
        std::string word, push_word, resident_word;
        std::uint64_t peak = 0, push = 0, resident = 0;
        in >> word >> peak >> push_word >> push >> resident_word >> resident;
        std::string answer;
        std::getline(in >> std::ws, answer);
        EXPECT_LT(peak, kWithin) << "the pack road peaked at " << peak / kMb << " MB ("
                                 << resident / kMb << " MB before the push)";
        EXPECT_LT(push, kWithin) << "the push peaked at " << push / kMb << " MB";
        EXPECT_TRUE(answer.starts_with("шаблон этикетки #1, товар «")) << answer;
        EXPECT_NE(answer.find(label.refusal), std::string::npos) << answer;
    }
    EXPECT_EQ(printer.received(), "");
}

}  // namespace
