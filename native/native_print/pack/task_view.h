#pragma once
// What the print tasks screen shows after each load: the task list (every task, or one status
// only), the task chosen in it, that task's product and the product's counters. Read only;
// runs on a runtime worker with a copy of the services.

#include "core/common/result.h"
#include "native/native_print/pack/print_tasks.h"
#include "native/native_ui/products.h"
#include "native/native_ui/services.h"
#include "native/native_ui/station_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace native_print {

struct PrintTasksView {
    // The requested task when listed, else the first task not completed, else the first task;
    // none for an empty list.
    std::optional<std::int64_t> selected_job_id;
    // The chosen task's product; absent when it is missing or could not be read.
    std::optional<native_ui::NativeProduct> product;
    native_ui::ProductCounters counters;
    std::vector<NativePrintJob> jobs;
};

// Errors: "production operational state is not configured", the list's row errors, a product
// row that does not read as a product, the counters' errors.
common::Result<PrintTasksView> load_print_jobs(const native_ui::ProductionServices& services,
                                               std::optional<std::int64_t> job_id,
                                               const std::optional<std::string>& status);

}  // namespace native_print
