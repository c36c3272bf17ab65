/*
 * Builds the closing line of a batch run, picking its title and its tail from the outcome.
 */
#include "native/native_runtime/batch_result.h"

#include <fmt/format.h>

namespace native_runtime {

std::string fixed_batch_result_line(const native_print::FixedBatchOutcome& o) {
    // Failure is tested before cancellation, so a run that was both is titled as failed. The
    // counts follow in either case.
    const char* title = o.failure     ? "Тираж остановлен с ошибкой"
                        : o.cancelled ? "Тираж остановлен"
                                      : "Тираж завершён";
    std::string line = fmt::format("{} · принято {} из {} · учтено {}", title, o.completed,
                                   o.requested, o.committed);
    if (o.failure) return line + " · " + o.failure->message;
    if (o.last && !o.last->warnings.empty())
        line += " · " + fmt::format("{}", fmt::join(o.last->warnings, " · "));
    return line;
}

}  // namespace native_runtime
