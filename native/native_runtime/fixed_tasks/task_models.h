#pragma once
// The fixed-weight and print task models: back-end lists turned into the rows and texts the
// two screens show, and the weight checks that decide whether the weight on the scale may be
// labelled for the chosen product or the open task. Every model is rebuilt whole. UI thread.

#include "native/native_print/pack/task_view.h"
#include "native/native_runtime/fixed_tasks/fixed_tasks_state.h"
#include "native/native_ui/fixed_weight_products.h"
#include "native/weighing/root_state.h"

#include <QString>
#include <QVariantMap>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace native_runtime {

// A 64-bit count or id in the range of the screens' int properties, clamped, never wrapped.
int clamp_to_int(std::int64_t value);

// The weight a text shows in kilograms: a decimal comma reads as a point; a text that is no
// number counts as 0.
double weight_from_text(const QString& text);

// The weight the limits are checked against: the last measured reading, or the weight text
// when no reading came yet.
double current_weight_kg(const weighing::RootState& root, const FixedTasksCells& cells);

// "12.500 кг" for the unit "kg", else the number rounded down and " шт." ("7 шт."), in the
// window's language.
QString quantity_text(const weighing::RootState& root, double quantity, std::string_view unit);

// Printed share of the planned quantity, 0..1; 0 while nothing is planned.
double task_progress(double printed, double planned);

// Only "completed" jobs for the completed tab, every other job for the active one.
std::vector<native_print::NativePrintJob> collect_task_rows(
    const std::vector<native_print::NativePrintJob>& jobs, bool show_completed);

// The marking date the task's label carries: its own when it is a date, else the station's
// (the date picker's, today unless the operator changed it).
QString task_label_date(const weighing::RootState& root, const native_print::NativePrintJob& job);

QVariantMap print_task_row(const weighing::RootState& root,
                           const native_print::NativePrintJob& job);
// "арт. A-7 · фикс. 0.500 кг · допуск 495–510 г" in the window's language and the product's
// name, article and id.
QVariantMap fixed_product_row(const weighing::RootState& root,
                              const native_ui::NativeProduct& product);

// The fixed-weight screen's status for the chosen product, from the load on the scale in the
// words of the verify panel: ready for the item on an empty scale, else the item's recorded
// pack, the wait for a stable weight, the label weight it passes with (or, beside a printer that
// cannot print, that it will not be printed) or that it is out of the range.
void show_fixed_ready(weighing::RootState& root, const FixedTasksCells& cells);
// A fixed-weight product passes with a stable weight over 0.01 kg inside its limits; a
// product that is not a fixed-weight one never does.
bool fixed_weight_fits(const native_ui::NativeProduct& product, double kg, bool stable);
// A stable load on the scale that does not pass: out of tolerance. An empty scale is neither in
// nor out of it; it waits for the item.
bool fixed_weight_outside(const native_ui::NativeProduct& product, double kg, bool stable);
// A task's product passes with a stable weight over 0.01 kg whose net weight (less the
// product's portion tare) lies inside the product's limits, when it has any.
bool task_weight_fits(const std::optional<native_ui::NativeProduct>& product, double kg,
                      bool stable);

// The chosen fixed-weight product of the cells, when the list holds it.
const native_ui::NativeProduct* selected_fixed_product(const FixedTasksCells& cells);

void apply_counters(weighing::RootState& root, const native_ui::NativeCounters& counters);

// The open task's detail from one task (the row handler shows it before the reload); the
// batch printed for it is kept whole in `cells`.
void show_task_detail(weighing::RootState& root, FixedTasksCells& cells,
                      const native_print::NativePrintJob& job);

// A loaded task list: rows of the shown tab, the open task, its product, the counters.
void print_jobs_model(weighing::RootState& root, FixedTasksCells& cells,
                      const native_print::PrintTasksView& view);

// The task rows and the open task's detail again from the tasks last loaded (the language of
// the window changed), without reading the tasks again.
void show_task_rows_again(weighing::RootState& root, FixedTasksCells& cells);

// The fixed-weight rows again from the products last loaded (the language of the window
// changed), without reading them again.
void show_fixed_rows_again(weighing::RootState& root, const FixedTasksCells& cells);

// A loaded fixed-weight list: rows, the chosen product's texts, the counters.
void fixed_weight_products_model(weighing::RootState& root, FixedTasksCells& cells,
                                 const native_ui::FixedWeightProducts& result);

// Both weight verdicts again, from the weight and stability the window shows now.
void refresh_weight_limits(weighing::RootState& root, const FixedTasksCells& cells);

}  // namespace native_runtime
