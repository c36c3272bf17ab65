/*
 * Turns a batch outcome into a text-table name and four arguments, testing for a failure before a
 * cancellation, so a run with both is told as failed.
 */
#include "native/native_runtime/fixed_tasks/batch_result.h"

#include <fmt/format.h>

namespace native_runtime {

TableLine fixed_batch_result_line(const native_print::FixedBatchOutcome& o) {
    const char16_t* name = o.failure     ? u"fixed_batch_failed_text"
                           : o.cancelled ? u"fixed_batch_stopped_text"
                                         : u"fixed_batch_done_text";
    std::string detail;
    if (o.failure)
        detail = " · " + o.failure->message;
    else if (o.last && !o.last->warnings.empty())
        detail = " · " + fmt::format("{}", fmt::join(o.last->warnings, " · "));
    // The detail has to stay at index 3: batch_failure_text clears that argument to show the cause
    // separately.
    return {name,
            {QString::number(o.completed), QString::number(o.requested),
             QString::number(o.committed), QString::fromStdString(detail)}};
}

}  // namespace native_runtime
