#pragma once
// The line the fixed-weight screen shows when a batch run ends.

#include "native/native_print/pack/fixed_batch.h"

#include <string>

namespace native_runtime {

// "Тираж завершён|остановлен|остановлен с ошибкой · принято C из R · учтено K", then the
// failure's message, or else the last label's warnings, each after " · ".
std::string fixed_batch_result_line(const native_print::FixedBatchOutcome& outcome);

}  // namespace native_runtime
