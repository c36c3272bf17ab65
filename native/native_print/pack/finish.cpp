/*
 * Turns the delivery result of an already recorded pack into the outcome the caller sees. An
 * accepted, an unconfirmed and a failed delivery each keep the label for the reprint button, then
 * try to close the box if the pack filled it, then publish the timings. Only a certain delivery
 * failure comes back as an error; trouble while storing the label or closing the box becomes a
 * warning or a log entry.
 */
#include "native/native_print/pack/box_close.h"
#include "native/native_print/pack/pack_road.h"
#include "native/native_print/print_log.h"
#include "native/native_ui/event_sink.h"

#include <fmt/format.h>

namespace native_print {
namespace {

using Clock = std::chrono::steady_clock;

// The timings come by value, so the total is set on a copy. totalUs runs from job.start to this
// call, which is why the call comes after the box close.
void publish_timing(const PrintServices& services, const std::string& job_id,
                    const std::string& status, const PackPrintJob& job, TimingPhases timings) {
    timings.totalUs = micros_since(job.start);
    const TimingRecord record{job_id, status, job.prepared_ahead, timings};
    services.print->add_timing(record);
    native_ui::emit_event(*services.station->events(), "native-print-timing",
                          timing_report_json(record));
}

// The job was built from the counters its recording found unchanged: unless its pack filled
// the box, or went into another box than the one it was built for, nothing closes, and the
// counters need not be read again.
common::Result<AutoClose> close_if_filled(const PrintServices& services, const PreparedPackLabel& p,
                                          const PackPrintJob& job, const RecordedPack& recorded) {
    // For example, a job built for box 12 and recorded in box 12 without filling it skips the
    // close; the same job recorded in box 13 goes through auto_close_box.
    if (!job.closes_box && recorded.box_number == job.box_number) return AutoClose{};
    return auto_close_box(services, p);
}

}  // namespace

// Absent values are written as null, so the keys are the same for every outcome. uncertainCause,
// held and repeated are not written; they serve callers in the program only.
json::OrderedJson to_json(const NativePrintOutcome& o) {
    json::OrderedJson out;
    out["packId"] = o.packId ? json::OrderedJson(*o.packId) : json::OrderedJson(nullptr);
    out["kind"] = o.kind;
    out["number"] = o.number;
    out["warnings"] = o.warnings;
    out["boxNumber"] = o.boxNumber ? json::OrderedJson(*o.boxNumber) : json::OrderedJson(nullptr);
    out["receipt"] = o.receipt ? o.receipt->to_json() : json::OrderedJson(nullptr);
    out["boxClosed"] = o.boxClosed;
    out["boxCloseError"] =
        o.boxCloseError ? json::OrderedJson(*o.boxCloseError) : json::OrderedJson(nullptr);
    out["uncertain"] = o.uncertain;
    return out;
}

// Any delivery error given here becomes an uncertain outcome with its cause kept; unlike
// finish_pack_print, it does not ask delivery_uncertain first.
NativePrintOutcome repeat_outcome(printer::PrintOutcome delivery, std::optional<std::int64_t> pack,
                                  std::string number, StoredLabelName label) {
    NativePrintOutcome outcome{.packId = pack, .kind = "repeat", .number = std::move(number)};
    if (delivery) {
        outcome.receipt = std::move(*delivery);
    } else {
        outcome.uncertain = true;
        outcome.uncertainCause = delivery.error().text;
        outcome.held = delivery.error().held;
    }
    outcome.repeated = std::move(label);
    return outcome;
}

// The pack is in the database before this runs, so an error returned here means that its label was
// not delivered, not that the pack is missing.
common::Result<NativePrintOutcome> finish_pack_print(const PrintServices& services,
                                                     const PreparedPackLabel& p,
                                                     const PackPrintJob& job,
                                                     const RecordedPack& recorded,
                                                     printer::PrintOutcome delivery) {
    const auto& db = *services.station->database();
    auto& sink = *services.station->events();
    TimingPhases timings = job.timings;
    NativePrintOutcome outcome{.packId = recorded.pack_id,
                               .kind = "pack",
                               .number = job.pack_number,
                               .boxNumber = recorded.box_number};

    // Decided once, before the stored label is built, since everything below depends on telling
    // "not printed" from "perhaps printed".
    const bool uncertain = printer::delivery_uncertain(delivery);
    // Builds what the reprint button repeats, from the data as recorded rather than as prepared.
    // With may_be_on_paper set it also notes whether the printer holds the label, which is read
    // from the delivery error.
    const auto stored = [&](bool may_be_on_paper) {
        StoredPrint print = drawn_from({p.printer_config, p.document, recorded.data,
                                        job.pack_number, "pack", recorded.pack_id, may_be_on_paper},
                                       p.product, "templates_pack_label");
        print.job_id = recorded.job_id;
        if (may_be_on_paper) print.held = printer::held_at_printer(delivery);
        return print;
    };
    if (!delivery && !uncertain) {
        record_print_error(
            db, fmt::format("pack {} transport: {}", recorded.pack_id, delivery.error().text),
            "ERROR");
        // Not printed, and this pack still needs its label: ПОВТОР prints this one.
        store_last_print(services, stored(false), outcome.warnings);
        const auto close_start = Clock::now();
        // The box is closed even though the label failed: the recorded pack counts towards it all
        // the same. A close error goes only to the print log, because the caller gets the delivery
        // error as the result.
        auto closed = close_if_filled(services, p, job, recorded);
        if (!closed)
            record_print_error(
                db,
                fmt::format("pack {} box auto-close: {}", recorded.pack_id, closed.error().text),
                "ERROR");
        timings.boxCloseUs = micros_since(close_start);
        publish_timing(services, recorded.job_id, "failed", job, timings);
        return std::unexpected(delivery.error());
    }

    if (uncertain) {
        // The printer may have printed it: calling it failed would invite a second label. The
        // screen tells the operator in its own language; the print log keeps the cause.
        outcome.uncertain = true;
        outcome.uncertainCause = delivery.error().text;
        // The fixed batch run reads uncertain and uncertainCause from this outcome to stop, so an
        // unconfirmed label must not come back as an error or as a plain success.
        outcome.held = delivery.error().held;
        record_print_error(db,
                           fmt::format("Упаковка {}: печать не подтверждена принтером, этикетка "
                                       "может быть напечатана: {}",
                                       recorded.pack_id, delivery.error().text),
                           "WARNING");
        // The reprint button repeats this label, not the one before it, and asks first.
        store_last_print(services, stored(true), outcome.warnings);
    } else {
        outcome.receipt = *delivery;
        timings.queueMs = delivery->queue_ms;
        timings.sendMs = delivery->send_ms;
        // finalizeUs covers the store of an accepted label only; the other two paths leave it as
        // the job brought it.
        const auto store_start = Clock::now();
        store_last_print(services, stored(false), outcome.warnings);
        timings.finalizeUs = micros_since(store_start);
    }

    // Runs after the label is stored, so a failed close cannot cost the operator the reprint.
    const auto close_start = Clock::now();
    auto closed = close_if_filled(services, p, job, recorded);
    if (!closed) {
        push_print_warning(
            db, sink, outcome.warnings,
            fmt::format("Упаковка {}{}; проверьте закрытие короба: {}", recorded.pack_id,
                        uncertain ? " записана" : " принята принтером", closed.error().text));
        // The outcome is still returned as a success, because the label's delivery is already
        // settled. The batch run checks this field and stops on it.
        outcome.boxCloseError = closed.error().text;
    } else {
        outcome.boxClosed = closed->closed;
        for (auto& w : closed->warnings) outcome.warnings.push_back(std::move(w));
    }
    timings.boxCloseUs = micros_since(close_start);
    publish_timing(services, recorded.job_id, uncertain ? "uncertain" : "accepted", job, timings);
    return outcome;
}

// A failed store must not turn a label already dealt with into an error, so it only adds a
// warning. The print is taken by value and moved on.
void store_last_print(const PrintServices& services, StoredPrint print,
                      std::vector<std::string>& warnings) {
    auto stored = services.print->store_last_print(std::move(print));
    if (stored) return;
    push_print_warning(*services.station->database(), *services.station->events(), warnings,
                       "Сохранение этикетки для повтора после перезапуска: " + stored.error().text);
}

}  // namespace native_print
