#pragma once
// A run of fixed-weight labels without weighing: one pack per label at the product's fixed
// weight, each recorded with its durable label job before it is sent, exactly as the pack
// road does. Boxes fill and close inside the run by the product's close-box counter. The run
// stops at the first failure or after the label in hand when the operator asks; what was
// recorded and printed until then stays. One run at a time (BatchControl), and the print
// operation flag is held throughout.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "native/native_print/pack/pack_road.h"
#include "native/native_ui/services.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace native_print {

inline constexpr std::int64_t kMaxBatchLabels = 5000;

struct BatchFailure {
    std::string stage;  // "preflight", "prepare", "commit", "transport", "uncertain", "box-close"
    std::string message;
    std::optional<std::string> jobId;
};

struct PipelineCounters {
    std::uint64_t snapshotUs = 0, elapsedUs = 0, prepared = 0, prefetched = 0, discarded = 0,
                  staleRetries = 0, boxBarriers = 0, peakPreparedJobs = 0, peakPreparedBytes = 0,
                  prefetchCapacity = 1, prefetchByteLimit = 16777216;
};

struct FixedBatchOutcome {
    std::optional<NativePrintOutcome> last;
    std::optional<BatchFailure> failure;
    std::int64_t requested = 0;
    std::int64_t completed = 0;  // recorded and delivered
    std::int64_t committed = 0;  // recorded
    PipelineCounters counters;
    bool cancelled = false;
};

// One weighed pack of a fixed-weight product: the control weight must lie within the
// product's limits, and the pack is recorded and printed at its fixed weight, never the
// measured one. Errors: "товар #<id> не найден", the fixed-weight and control-weight texts,
// the print's. The pack is the load's on the pan, asked `asked`.
common::Result<NativePrintOutcome> fixed_weight_print(const PrintServices& services,
                                                      std::int64_t product_id, double measured_kg,
                                                      const std::string& batch,
                                                      const std::string& marking_date,
                                                      pan::Asked asked);

json::OrderedJson batch_failure_json(const BatchFailure& failure);
json::OrderedJson batch_stats_json(const PipelineCounters& counters);

// The run. Errors (nothing recorded): the operation flag's, "количество этикеток должно быть
// от 1 до 5000", "товар #<id> не найден в локальной базе", "выбранный товар не относится к
// фиксированному весу", "для товара не задан корректный фиксированный вес", the preparation's
// and the box label route's texts. `stop` is asked before each label.
common::Result<FixedBatchOutcome> print_fixed_weight_batch(
    const PrintServices& services, std::int64_t product_id, std::int64_t count,
    const std::string& batch, const std::string& marking_date, const std::function<bool()>& stop);

// The batch service: one run at a time, the stop flag of `control`, and the
// "fixed-batch-finished" event. Errors: "пакетная печать уже выполняется" and the run's.
common::Result<FixedBatchOutcome> run_batch_print(const PrintServices& services,
                                                  native_ui::BatchControl& control,
                                                  std::int64_t product_id, std::int64_t count,
                                                  const std::string& batch,
                                                  const std::string& marking_date);

}  // namespace native_print
