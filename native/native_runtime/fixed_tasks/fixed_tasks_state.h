#pragma once
// What the runtime remembers between two refreshes of the fixed-weight and print tasks
// screens: the chosen fixed-weight product and the list it was chosen from, the open print
// task, the task rows the screen shows (row handlers find a task by its index here) and the
// open task's product. UI thread only, like the rest of NativeRuntime.

#include "native/native_print/pack/print_tasks.h"
#include "native/native_ui/products.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace native_runtime {

// The pages of the two screens.
inline constexpr int kFixedWeightPage = 5;
inline constexpr int kPrintTasksPage = 6;

struct FixedTasksCells {
    std::optional<std::int64_t> selected_fixed_product_id;
    std::vector<native_ui::NativeProduct> fixed_weight_products;
    std::optional<std::int64_t> open_task_id;
    // The shown task's batch as the server sent it. The screen shows it cut to a line; the
    // box and pallet buttons print this one, whole.
    std::string task_detail_batch;
    std::vector<native_print::NativePrintJob> task_rows;
    std::optional<native_ui::NativeProduct> task_product_record;
    // The last scale reading as measured. The screen shows it to three decimals; the limits
    // are checked against the measured weight, so 520.4 g is refused for a 520 g maximum
    // although the screen reads 0.520.
    std::optional<double> measured_kg;
};

}  // namespace native_runtime
