#pragma once
// The results that the fixed-weight and print task workers send back to the tick: one
// message per worker, carrying the operation's result and the list reloaded after it.

#include "core/common/result.h"
#include "native/native_print/pack/fixed_batch.h"
#include "native/native_print/pack/task_view.h"
#include "native/native_ui/fixed_weight_products.h"
#include "native/native_ui/products.h"

#include <string>
#include <variant>

namespace native_runtime {

struct FixedWeightProductsLoaded {
    common::Result<native_ui::FixedWeightProducts> products;
};

// A verify print, by the button or the automatic print of a stable weight.
struct FixedWeightPrinted {
    common::Result<native_print::NativePrintOutcome> result;
    common::Result<native_ui::FixedWeightProducts> products;
    bool automatic = false;
    // A pack refused because another product's box is open: that box.
    std::optional<native_ui::OpenBoxElsewhere> box_elsewhere = {};
};

struct FixedWeightBatchFinished {
    common::Result<native_ui::FixedWeightProducts> products;
    common::Result<native_print::FixedBatchOutcome> batch;
};

struct PrintJobsLoaded {
    common::Result<native_print::PrintTasksView> view;
};

struct PrintJobPrinted {
    common::Result<native_print::JobPrintResult> result;
    common::Result<native_print::PrintTasksView> view;
};

// A task completed ("complete") or deleted ("delete").
struct PrintJobChanged {
    std::string action;
    common::Status result;
    common::Result<native_print::PrintTasksView> view;
};

struct FixedTasksMessage {
    std::variant<FixedWeightProductsLoaded, FixedWeightPrinted, FixedWeightBatchFinished,
                 PrintJobsLoaded, PrintJobPrinted, PrintJobChanged>
        body;
};

}  // namespace native_runtime
