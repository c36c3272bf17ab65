#pragma once
// The line the fixed-weight screen shows when a batch run ends, as a text of the window's
// text table and its arguments, so the line follows the window's language.

#include "native/native_print/pack/fixed_batch.h"

#include <QStringList>

namespace native_runtime {

struct TableLine {
    const char16_t* name = nullptr;
    QStringList args;
};

// "Тираж завершён|остановлен|остановлен с ошибкой · принято C из R · учтено K", then the
// failure's message, or else the last label's warnings, each after " · " and as they came.
TableLine fixed_batch_result_line(const native_print::FixedBatchOutcome& outcome);

}  // namespace native_runtime
