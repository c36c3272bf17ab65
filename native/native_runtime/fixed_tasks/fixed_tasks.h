#pragma once
// The fixed-weight and print task work of the runtime outside its handlers: the two refresh
// spawners, the automatic print of a fixed-weight pack, and what the tick does with the
// results of their workers. UI thread only.

#include "native/native_runtime/frame/runtime.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace native_runtime {

// Reloads the fixed-weight products keeping the chosen one (a search narrows the list).
void spawn_fixed_weight_refresh(NativeRuntime& runtime, std::optional<std::string> search = {});
// Reloads the print tasks of the shown tab keeping the open task.
void spawn_print_jobs_load(NativeRuntime& runtime);

// A print task's print, change ("change"), box or pallet starts: the print tasks screen stays
// busy until its own result is shown, whatever list reads end meanwhile.
void begin_print_task_action(NativeRuntime& runtime, std::string kind);
// That action's result is shown (or it never started): the screen stays busy only while a list
// read runs.
void end_print_task_action(NativeRuntime& runtime, std::string_view kind);

// The chosen fixed-weight product may be printed automatically at `kg`: verify mode, nothing
// running, printer ready, a label template, the weight stable and inside the limits.
bool fixed_weight_auto_candidate(const NativeRuntime& runtime, double kg, bool stable);
// Where the fixed-weight screen prints a settled load by itself (verify mode, a product with its
// template, a ready printer): within the product's limits. None where it prints nothing so.
std::optional<pan::AutoPrintReach> fixed_weight_reach(const NativeRuntime& runtime);
// Why a stable load on the fixed-weight screen is not printed automatically: the name of the
// auto print line in the text table.
const char16_t* fixed_weight_waiting_reason(const NativeRuntime& runtime, double kg, bool stable);
// Why nothing put on the scale would print by itself on the fixed-weight screen (batch mode, no
// product, no template); none when the next load may.
const char16_t* fixed_weight_idle_reason(const NativeRuntime& runtime);
// Starts the automatic print of the chosen product; false when the pool refused it (the
// caller then treats it as a failed print).
bool start_fixed_weight_auto_print(NativeRuntime& runtime, double kg);

// After every back-end message: notes a scale reading's measured weight and decides again
// whether the weight fits the chosen fixed-weight product and the open task.
void apply_weight_limits(NativeRuntime& runtime, const RuntimeEventMessage& message);

// A back-end event that changed the data of the screen shown reloads its list: new or changed
// print tasks (from the server, the ingress listener or a print) on the print tasks screen,
// changed data or printer settings on the fixed-weight screen.
void refresh_after_event(NativeRuntime& runtime, const native_ui::EmittedEvent& event);

// A "fixed-batch-progress" event: labels printed of the run so far.
void apply_batch_progress(weighing::RootState& root, const nlohmann::json& payload);

void apply_fixed_tasks_message(NativeRuntime& runtime, FixedTasksMessage& message);

}  // namespace native_runtime
