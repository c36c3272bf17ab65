/*
 * Turns a prepared pack and the current counters into a print job: numbers, label data, rendered
 * label and delivery request, in that order, since each step feeds the next. The counters are read
 * as they stood before this pack, so the job's figures already include it, and nothing is written
 * back to them here. The first step that fails ends the build with its error. Each stage's time is
 * kept in the job's timings.
 */
#include "native/native_print/numbering.h"
#include "native/native_print/pack/pack_road.h"
#include "native/native_ui/json_values.h"

#include <cmath>
#include <limits>

namespace native_print {
namespace {

using native_ui::json_i64;
using native_ui::member;

using Clock = std::chrono::steady_clock;

}  // namespace

// A negative span is cut to 0 before the cast, which would otherwise turn it into a huge unsigned
// number.
std::uint64_t micros_since(Clock::time_point since) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - since);
    return us.count() < 0 ? 0 : static_cast<std::uint64_t>(us.count());
}

common::Result<PackPrintJob> build_pack_job(const PrintServices& services,
                                            const PreparedPackLabel& p,
                                            const operational::Counters& counters) {
    PackPrintJob job{.request = {}, .start = Clock::now(), .counters = counters};
    // The number comes from the count after this pack: with total_units at 41, format_number gets
    // 42.
    job.pack_number =
        format_number(counters.total_units + 1, "", p.document, "pack_number", p.numbering, "unit");
    // With no open box the pack opens the next one; its weight and packs start from nothing.
    const auto& current = counters.current_box;
    if (current) {
        job.box_number = current->number;
    } else {
        job.box_number = format_number(counters.total_boxes + 1, "", p.document, "box_number",
                                       p.numbering, "box");
    }
    // A weight that is not finite restarts from 0, so it cannot spread into the box's net and
    // gross.
    double box_net = current ? counters.box_net_weight : 0;
    if (!std::isfinite(box_net)) box_net = 0;
    box_net += p.net_weight;
    const std::int64_t packs_in_box = counters.units_in_box + 1;
    // An open box is already in boxes_in_pallet; a new one is not. With 3 counted, the label says
    // 3 while a box is open and 4 when this pack opens one.
    const std::int64_t box_count = counters.boxes_in_pallet + (current ? 0 : 1);

    auto data = label_data({.product = p.product,
                            .station_number = p.station_number,
                            .operator_full_name = p.op ? p.op->full_name : "",
                            .operator_short_code = p.op ? p.op->short_code : "",
                            .batch = p.request.batch,
                            .pack_number = job.pack_number,
                            .box_number = job.box_number,
                            .net_weight = p.net_weight,
                            .gross_weight = p.request.gross_weight,
                            .box_net_weight = box_net,
                            .box_gross_weight = box_net + p.box_tare,
                            .packs_in_box = packs_in_box,
                            .box_count = box_count,
                            .marking = p.marking,
                            .expiry = p.expiry});
    if (!data) return std::unexpected(data.error());
    job.data = std::move(*data);
    // Set after label_data because the barcode is built from those values, and before the render,
    // which draws it.
    job.data["barcode"] = label_barcode_value(p.barcode_fields, job.data, p.product);
    job.timings.dataUs = micros_since(job.start);

    const auto render_start = Clock::now();
    auto rendered = render_label(*services.print, *services.station->generator(), p.printer_config,
                                 p.document, job.data);
    if (!rendered) {
        return std::unexpected(
            label_render_error(json_i64(member(p.product, "templates_pack_label")).value_or(0),
                               p.product, rendered.error()));
    }
    job.timings.renderUs = micros_since(render_start);

    const auto encode_start = Clock::now();
    auto request = build_delivery_request(*rendered, std::nullopt);
    if (!request) return std::unexpected(request.error());
    job.timings.encodeUs = micros_since(encode_start);
    job.timings.bytes = request->payload_bytes();
    job.request = std::move(*request);

    const auto limit = json_i64(member(p.product, "close_box_counter")).value_or(0);
    // With a limit of 10 and 9 packs in the box, this pack makes 10 and closes it. A box already
    // over the limit closes too; a missing, zero or negative limit leaves it open.
    job.closes_box = limit > 0 && packs_in_box >= limit;
    return job;
}

}  // namespace native_print
