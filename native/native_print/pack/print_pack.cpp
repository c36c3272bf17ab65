#include "core/operational/counters.h"
#include "core/printer/events.h"
#include "core/printer/transport_state.h"
#include "native/native_print/pack/box_close.h"
#include "native/native_print/pack/catalogue_cache.h"
#include "native/native_print/pack/enqueue.h"
#include "native/native_print/pack/pack_road.h"

namespace native_print {

common::Result<NativePrintOutcome> print_pack(const PrintServices& services,
                                              const PackPrintRequest& request) {
    // Ends after every copy this road made of the label is released.
    const native_raster::GiveBackWhatALabelTook give_back;
    if (!services.print) return common::fail("production print service is not configured");
    if (!services.station) return common::fail("production operational state is not configured");
    auto operation = services.print->begin_print_operation();
    if (!operation) return std::unexpected(operation.error());
    const auto start = std::chrono::steady_clock::now();
    const auto& station = *services.station;
    // Every pack of this road is the load on the pan: named before anything is weighed, so a
    // load lifted or swapped meanwhile does not lend its pack to the next one. The pan decides
    // in the recording's transaction; asked here too, a refusal costs no label drawn and no
    // box closed.
    const auto pan = request.pan ? station.pan() : nullptr;
    const auto load = pan ? pan->ticket() : pan::LoadTicket{};
    if (pan)
        if (auto refused = pan::refusal_of(pan->view(), *request.pan, load)) {
            release_owner(services);
            return NativePrintOutcome{.kind = "pack", .pan_refused = std::move(*refused)};
        }
    services.print->pause_at(PackRoadStage::started);

    auto prepared = prepare_pack(services, request);
    if (!prepared) return std::unexpected(prepared.error());
    prepared->preparation_us = micros_since(start);

    // Read once for the pack; again only when a box left full was closed first.
    auto counters = operational::get_latest_counters(*station.database(), request.product_id);
    if (!counters) return std::unexpected(counters.error());
    AutoClose left_full;
    if (box_is_full(prepared->product, *counters)) {
        left_full = close_box_left_full(services, *prepared);
        counters = operational::get_latest_counters(*station.database(), request.product_id);
        if (!counters) return std::unexpected(counters.error());
    }
    auto job = build_pack_job(services, *prepared, *counters);
    if (!job) return std::unexpected(job.error());
    job->start = start;
    job->timings.snapshotUs = prepared->preparation_us;

    services.print->pause_at(PackRoadStage::recording);
    auto recorded = record_pack_with_label(services, *prepared, *job, load);
    // Recorded in its owner's name, or not at all: a logout need not wait for the printer. A
    // pack that fills its box is held until that box has closed too, or a logout pressed just
    // after it would find the box it is about to close open and refuse for it.
    if (!recorded || !job->closes_box || recorded->pan_refused) release_owner(services);
    if (!recorded) return std::unexpected(recorded.error());
    if (recorded->pan_refused)
        return NativePrintOutcome{.kind = "pack", .pan_refused = std::move(recorded->pan_refused)};

    // Committed: from here the pack and its queued label job exist whatever happens next.
    const auto dispatch_start = std::chrono::steady_clock::now();
    auto pending = enqueue_print(*station.printers(), station.events(), recorded->job_id,
                                 std::move(recorded->request));
    job->timings.dispatchUs = micros_since(dispatch_start);
    const auto wait_start = std::chrono::steady_clock::now();
    printer::PrintOutcome delivery = pending
                                         ? printer::wait_delivery(std::move(*pending))
                                         : printer::PrintOutcome(std::unexpected(pending.error()));
    job->timings.completionWaitUs = micros_since(wait_start);
    auto outcome = finish_pack_print(services, *prepared, *job, *recorded, std::move(delivery));
    release_owner(services);
    if (outcome)
        outcome->warnings.insert(outcome->warnings.begin(), left_full.warnings.begin(),
                                 left_full.warnings.end());
    return outcome;
}

}  // namespace native_print
