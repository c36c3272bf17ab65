// Warnings reach the operator's attention dialog; a product the catalogue leaves out is met on
// every catalogue read, and is told once a run rather than at every page the operator opens.
#include "native/native_runtime/frame/log_sink.h"

#include <gtest/gtest.h>

namespace native_runtime {
namespace {

TEST(LogSink, ASkippedProductIsToldOnceAndOtherWarningsEveryTime) {
    std::unordered_set<std::string> told;
    const native_ui::LogRecord skipped_a{"runtime", "WARN", "product skipped: product #7: bad"};
    const native_ui::LogRecord skipped_b{"runtime", "WARN", "product skipped: product #8: bad"};
    const native_ui::LogRecord printer{"printer", "ERROR", "printer unreachable"};
    struct Step {
        const native_ui::LogRecord& record;
        bool shown;
    };
    const Step steps[] = {{skipped_a, true}, {skipped_a, false}, {skipped_b, true},
                          {printer, true},   {printer, true},    {skipped_b, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.record.message);
        EXPECT_EQ(first_telling(told, step.record), step.shown);
    }
}

}  // namespace
}  // namespace native_runtime
