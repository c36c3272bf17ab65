/*
 * Prints fixed-weight products, one label against a measured weight or a run of many. A run is
 * checked as a whole first, then goes label by label: record the pack, hand its job to the
 * printer, prepare the next label while this one travels, wait, finish. One look-ahead slot
 * carries the next label between rounds and is emptied whenever its numbers could no longer hold
 * or the run ends. The first failure stops the run and is reported inside the outcome together
 * with the labels done so far. The outermost entry guards against two runs at once and sends the
 * closing event.
 */
#include "native/native_print/pack/fixed_batch.h"

#include "native/native_print/pack/box_close.h"
#include "native/native_print/pack/enqueue.h"
#include "native/native_print/pack/print_tasks.h"

#include "core/operational/counters.h"
#include "core/printer/events.h"
#include "core/printer/transport_state.h"
#include "native/native_ui/event_sink.h"
#include "native/native_ui/json_values.h"

#include <fmt/format.h>

#include <cmath>

namespace native_print {
namespace {

using native_ui::json_i64;
using native_ui::member;
using Clock = std::chrono::steady_clock;

// A missing, non-numeric or non-finite weight becomes 0, which both callers refuse with their
// "grams <= 0" check.
double fixed_weight_grams(const json::Json& product) {
    const double grams = native_ui::json_f64(member(product, "fixed_weight_grams"), 0);
    return std::isfinite(grams) ? grams : 0;
}

// Everything a run checks before its first label; nothing is recorded.
common::Result<PreparedPackLabel> preflight(const PrintServices& services, std::int64_t product_id,
                                            std::int64_t count, const std::string& batch,
                                            const std::string& marking_date) {
    // The count is checked first, before the database is touched; 1 and kMaxBatchLabels themselves
    // are allowed. The message spells the upper bound out, so it has to change with the constant.
    if (count < 1 || count > kMaxBatchLabels)
        return common::fail("количество этикеток должно быть от 1 до 5000");
    auto product = find_product(*services.station->database(), product_id);
    if (!product) return std::unexpected(product.error());
    if (!*product)
        return common::fail(fmt::format("товар #{} не найден в локальной базе", product_id));
    if (!native_ui::json_flag(member(**product, "is_fixed_weight")))
        return common::fail("выбранный товар не относится к фиксированному весу");
    const double grams = fixed_weight_grams(**product);
    if (grams <= 0) return common::fail("для товара не задан корректный фиксированный вес");
    auto prepared =
        prepare_pack_label(services, {batch, marking_date, product_id, grams / 1000}, **product);
    if (!prepared) return std::unexpected(prepared.error());
    // A box label plan that holds an error matters only for a product whose boxes close by count.
    // Refusing it here keeps the run from stopping at its first full box, with packs already
    // recorded.
    if (json_i64(member(**product, "close_box_counter")).value_or(0) >= 1) {
        if (const auto* error = std::get_if<std::string>(&prepared->box_plan))
            return common::fail(*error);
    }
    return prepared;
}

// Must be called after completed is raised, since index is the zero-based number of the label just
// done. After the third label of ten it sends completed 3, remaining 7, index 2.
void emit_progress(const PrintServices& services, std::int64_t product_id,
                   const FixedBatchOutcome& o) {
    native_ui::emit_event(*services.station->events(), "fixed-batch-progress",
                          {{"productId", product_id},
                           {"completed", o.completed},
                           {"committed", o.committed},
                           {"requested", o.requested},
                           {"remaining", o.requested - o.completed},
                           {"index", o.completed - 1}});
}

// The largest payload a prepared label may have, 16 MiB; a label of exactly this size passes. The
// error text in prepare_ahead repeats the number.
constexpr std::uint64_t kPreparedByteLimit = 16777216;

// One label made ready before it is recorded: the product's latest counters, its numbers and
// its rendered payload. Counted in `counters`.
common::Result<PackPrintJob> prepare_ahead(const PrintServices& services,
                                           const PreparedPackLabel& prepared, std::int64_t index,
                                           bool ahead, PipelineCounters& counters) {
    auto& sink = *services.station->events();
    native_ui::emit_event(sink, "native-pack-preparing",
                          {{"index", index}, {"preparedAhead", ahead}});
    // Read anew for each label, because the pack recorded before it has moved the counters. A
    // label prepared ahead is built after the current pack's record, so it already sees that pack.
    auto latest = operational::get_latest_counters(*services.station->database(),
                                                   prepared.request.product_id);
    // A failed counter read is turned into a failed job, so that it takes the same path and sends
    // the same event as a failed build.
    auto job = latest ? build_pack_job(services, prepared, *latest)
                      : common::Result<PackPrintJob>(std::unexpected(latest.error()));
    if (job && job->timings.bytes > kPreparedByteLimit)
        job = common::fail("подготовленная этикетка превышает 16777216 байт");
    if (!job) {
        native_ui::emit_event(
            sink, "native-pack-preparation-failed",
            {{"index", index}, {"preparedAhead", ahead}, {"message", job.error().text}});
        return job;
    }
    const std::uint64_t bytes = job->timings.bytes;
    counters.prepared += 1;
    if (ahead) counters.prefetched += 1;
    // The slot holds one label at a time, so the peak count is 1 once anything has been prepared;
    // only the peak size can grow.
    counters.peakPreparedJobs = 1;
    counters.peakPreparedBytes = std::max(counters.peakPreparedBytes, bytes);
    native_ui::emit_event(sink, "native-pack-prepared",
                          {{"index", index}, {"preparedAhead", ahead}, {"bytes", bytes}});
    return job;
}

// The label prepared ahead, or the failure of that preparation, reported when its turn comes.
using LookAhead = std::optional<common::Result<PackPrintJob>>;

// Counts only a label that was really prepared; a kept preparation failure is dropped uncounted,
// and an empty slot is left alone.
void discard(LookAhead& slot, FixedBatchOutcome& outcome) {
    if (slot && *slot) outcome.counters.discarded += 1;
    slot.reset();
}

// One label: recorded with its job, handed to the printer, the next label prepared while this
// one travels (never across a pack that fills its box), then finished. The outcome's failure
// says where the run stopped.
std::optional<BatchFailure> print_one(const PrintServices& services,
                                      const PreparedPackLabel& prepared, std::int64_t count,
                                      const std::function<bool()>& stop, LookAhead& slot,
                                      FixedBatchOutcome& outcome) {
    // completed equals committed on entry, since a round that ends with the two apart also ends
    // the run. The index is therefore the zero-based number of this label.
    const std::int64_t index = outcome.completed;
    auto job =
        slot ? std::move(*slot) : prepare_ahead(services, prepared, index, false, outcome.counters);
    // Moving the value out leaves the optional engaged, so it must be reset, or the moved-from job
    // would be taken for the next label.
    slot.reset();
    if (!job) return BatchFailure{"prepare", job.error().text, std::nullopt};

    auto recorded = record_pack_with_label(services, prepared, *job);
    if (!recorded) {
        // The label was rendered but no pack was recorded for it, so it counts as discarded and
        // the failure carries no job id.
        outcome.counters.discarded += 1;
        return BatchFailure{"commit", recorded.error().text, std::nullopt};
    }
    // Raised once the pack is in the database, before anything is printed. When a run stops on
    // "transport" or "uncertain", committed is one more than completed: the fifth label failing
    // gives 5 and 4.
    outcome.committed += 1;
    auto pending = enqueue_print(*services.station->printers(), services.station->events(),
                                 recorded->job_id, std::move(recorded->request));
    // After a pack that fills its box, the next label's numbers depend on the close, which happens
    // only in finish_pack_print, so nothing is prepared ahead.
    if (job->closes_box) {
        // The committed check keeps the last label from preparing one too many: in a run of 3,
        // labels 2 and 3 are prepared ahead, and nothing after the third. A failed hand-off or a
        // requested stop also makes the work pointless.
        outcome.counters.boxBarriers += 1;
    } else if (pending && outcome.committed < count && !(stop && stop())) {
        slot = prepare_ahead(services, prepared, index + 1, true, outcome.counters);
    }
    // A failed hand-off is passed on as a failed delivery, so the recorded pack still gets its log
    // entry, its stored label and its box close.
    auto finished =
        finish_pack_print(services, prepared, *job, *recorded,
                          pending ? printer::wait_delivery(std::move(*pending))
                                  : printer::PrintOutcome(std::unexpected(pending.error())));
    if (!finished) {
        discard(slot, outcome);
        return BatchFailure{"transport", finished.error().text, recorded->job_id};
    }
    // A label the printer did not confirm is not counted as taken, and the run stops: the
    // operator looks at the printer before anything more is printed.
    if (finished->uncertain) {
        discard(slot, outcome);
        return BatchFailure{"uncertain",
                            "этикетка " + finished->number +
                                " не подтверждена принтером и может быть напечатана; проверьте "
                                "принтер перед продолжением: " +
                                finished->uncertainCause,
                            recorded->job_id};
    }
    // The label is counted before the box close is judged, because the printer has accepted it. A
    // "box-close" failure below therefore leaves completed equal to committed.
    outcome.completed += 1;
    outcome.last = *finished;
    emit_progress(services, prepared.request.product_id, outcome);
    if (finished->boxCloseError) {
        discard(slot, outcome);
        return BatchFailure{"box-close", *finished->boxCloseError, std::nullopt};
    }
    // The job was expected to fill its box, yet the close reported neither an error nor a closed
    // box. Going on would put further packs into a box that counts as full, so the run stops.
    if (job->closes_box && !finished->boxClosed) {
        discard(slot, outcome);
        return BatchFailure{"box-close", "проверьте закрытие короба перед продолжением тиража",
                            std::nullopt};
    }
    // A failed look-ahead is reported only now, after the label that was travelling has been
    // finished and counted. The slot is emptied so that the caller's discard finds nothing.
    if (slot && !*slot) {
        BatchFailure failure{"prepare", slot->error().text, std::nullopt};
        slot.reset();
        return failure;
    }
    // A closed box changes the numbers the next label carries; a stop ends the run here.
    if (finished->boxClosed || (stop && stop())) discard(slot, outcome);
    return std::nullopt;
}

}  // namespace

// The measured weight serves only the control check; the label and the pack record get the
// product's fixed weight. With a fixed weight of 500 g and 0.503 kg on the scale, a passing check
// prints 0.5 kg.
common::Result<NativePrintOutcome> fixed_weight_print(const PrintServices& services,
                                                      std::int64_t product_id, double measured_kg,
                                                      const std::string& batch,
                                                      const std::string& marking_date,
                                                      pan::Asked asked) {
    auto product = find_product(*services.station->database(), product_id);
    if (!product) return std::unexpected(product.error());
    if (!*product) return common::fail(fmt::format("товар #{} не найден", product_id));
    // Any non-zero flag marks a fixed-weight product here; the batch run is stricter.
    if (!native_ui::json_flag(member(**product, "is_fixed_weight")))
        return common::fail("выбранный товар не относится к фиксированному весу");
    const double grams = fixed_weight_grams(**product);
    if (grams <= 0) return common::fail("для товара не задан корректный фиксированный вес");
    // A missing or non-finite limit is passed on as 0. Limits are in grams, while measured_kg is
    // in kilograms, and control_weight_check takes them so.
    const auto limit = [&](const char* key) {
        const double v = native_ui::json_f64(member(**product, key), 0);
        return std::isfinite(v) ? v : 0;
    };
    if (auto s =
            control_weight_check(limit("min_weight_grams"), limit("max_weight_grams"), measured_kg);
        !s)
        return std::unexpected(s.error());
    return print_pack(services, {batch, marking_date, product_id, grams / 1000, asked});
}

// The jobId key is written as null when the failure belongs to no recorded job, so listeners find
// the same three keys each time.
json::OrderedJson batch_failure_json(const BatchFailure& f) {
    return {{"stage", f.stage},
            {"message", f.message},
            {"jobId", f.jobId ? json::OrderedJson(*f.jobId) : json::OrderedJson(nullptr)}};
}

json::OrderedJson batch_stats_json(const PipelineCounters& c) {
    return {{"snapshotUs", c.snapshotUs},
            {"elapsedUs", c.elapsedUs},
            {"prepared", c.prepared},
            {"prefetched", c.prefetched},
            {"discarded", c.discarded},
            {"staleRetries", c.staleRetries},
            {"boxBarriers", c.boxBarriers},
            {"peakPreparedJobs", c.peakPreparedJobs},
            {"peakPreparedBytes", c.peakPreparedBytes},
            {"prefetchCapacity", c.prefetchCapacity},
            {"prefetchByteLimit", c.prefetchByteLimit}};
}

// An error is returned only when nothing of the run was printed: the operation flag was refused or
// a check failed. Once the first label is tried, a stop or failure comes back as a successful
// result with the failure or cancelled field set.
common::Result<FixedBatchOutcome> print_fixed_weight_batch(
    const PrintServices& services, std::int64_t product_id, std::int64_t count,
    const std::string& batch, const std::string& marking_date, const std::function<bool()>& stop) {
    // Kept in a local for the whole run, so the flag is taken once and not label by label.
    auto operation = services.print->begin_print_operation();
    if (!operation) return std::unexpected(operation.error());
    const auto start = Clock::now();
    auto prepared = preflight(services, product_id, count, batch, marking_date);
    if (!prepared) return std::unexpected(prepared.error());

    // Boxes that fill during the run close inside it; one left full before it closes first.
    // Its warnings are in the print log already; the run reports its own labels.
    close_box_left_full(services, *prepared);
    FixedBatchOutcome outcome{.requested = count};
    outcome.counters.snapshotUs = micros_since(start);
    LookAhead slot;
    // Ends by itself: a round that returns no failure has raised completed by exactly one.
    while (outcome.completed < count) {
        if (stop && stop()) break;
        outcome.failure = print_one(services, *prepared, count, stop, slot, outcome);
        if (outcome.failure) break;
    }
    // Catches a label prepared ahead that is still waiting when a stop arrives between the end of
    // a round and the check at the loop's head.
    discard(slot, outcome);
    // A stop asked for after the last label does not make the run cancelled, since completed has
    // reached count; nor does a run that ended in a failure count as cancelled.
    outcome.cancelled = !outcome.failure && outcome.completed < count && stop && stop();
    outcome.counters.elapsedUs = micros_since(start);
    return outcome;
}

// Holds the running flag around one whole run and sends "fixed-batch-finished" whether the run
// printed labels or was refused in its checks. A start refused because another run is going sends
// no event.
common::Result<FixedBatchOutcome> run_batch_print(const PrintServices& services,
                                                  native_ui::BatchControl& control,
                                                  std::int64_t product_id, std::int64_t count,
                                                  const std::string& batch,
                                                  const std::string& marking_date) {
    {
        // Testing and setting the flag under one lock keeps two starts from both passing. The
        // refusal returns before RunningMark exists, so it cannot clear the flag of the run in
        // progress. A stop requested earlier is wiped here and does not end this run.
        std::lock_guard lock(control.flags_mutex);
        if (control.running) return common::fail("пакетная печать уже выполняется");
        control.running = true;
        control.stop_requested = false;
    }
    // Released however the batch ends, a throw included: a flag left set would refuse every
    // later batch until the station restarts.
    struct RunningMark {
        native_ui::BatchControl& control;
        ~RunningMark() {
            std::lock_guard lock(control.flags_mutex);
            control.running = false;
        }
    } running_mark{control};
    // Asked several times per label, taking the mutex briefly each time, so a stop takes effect
    // between labels and not in the middle of one.
    const auto stop = [&control] {
        std::lock_guard lock(control.flags_mutex);
        return control.stop_requested;
    };
    auto outcome = print_fixed_weight_batch(services, product_id, count, batch, marking_date, stop);
    json::OrderedJson finished = {{"productId", product_id}};
    if (outcome) {
        finished["completed"] = outcome->completed;
        finished["committed"] = outcome->committed;
        finished["requested"] = count;
        finished["cancelled"] = outcome->cancelled;
        finished["failure"] =
            outcome->failure ? batch_failure_json(*outcome->failure) : json::OrderedJson(nullptr);
        finished["stats"] = batch_stats_json(outcome->counters);
    } else {
        finished["completed"] = 0;
        finished["committed"] = 0;
        finished["requested"] = count;
        finished["cancelled"] = false;
        // A refused run reports the stage "preflight", also when the print operation flag was what
        // refused it. It carries the same keys as a finished run except stats.
        finished["failure"] = batch_failure_json({"preflight", outcome.error().text, std::nullopt});
    }
    native_ui::emit_event(*services.station->events(), "fixed-batch-finished",
                          json::Json::parse(finished.dump()));
    return outcome;
}

}  // namespace native_print
