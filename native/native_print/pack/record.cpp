#include "core/operational/due_labels.h"
#include "core/operational/packs.h"

#include "core/printer/durable/store.h"
#include "native/native_print/pack/box_label_source.h"
#include "native/native_print/pack/drawn_for.h"
#include "native/native_print/pack/pack_road.h"
#include "native/native_print/text.h"
#include "native/native_ui/json_values.h"

#include <fmt/format.h>

#include <cmath>

namespace native_print {
namespace {

common::Status check_values(const PreparedPackLabel& p, const PackPrintJob& job) {
    const auto n = char_count(job.pack_number);
    if (n < 1 || n > 512) return common::fail("number must contain 1..512 characters");
    const auto b = char_count(job.box_number);
    if (b < 1 || b > 512) return common::fail("box_number must contain 1..512 characters");
    if (p.request.product_id <= 0)
        return common::fail("nomenclature_id must be a positive integer");
    if (!(p.net_weight >= 0) || !std::isfinite(p.net_weight))
        return common::fail("weight_netto must be a finite non-negative number");
    // Tare alone on the pan (an empty tray) is no pack.
    if (!(p.net_weight > 0)) return common::fail(pan::kNoNetWeight);
    if (!(p.request.gross_weight >= 0) || !std::isfinite(p.request.gross_weight))
        return common::fail("weight_brutto must be a finite non-negative number");
    return {};
}

// Inside the recording's transaction: the label is rendered again with the number of the box
// the pack really went into and registered as the pack's durable job on the same connection,
// so the pack and its label job commit together or not at all.
common::Result<RecordedPack> register_label(const PrintServices& services,
                                            const PreparedPackLabel& p, const PackPrintJob& job,
                                            sqlite::Connection& conn,
                                            const operational::RecordPackResult& recorded) {
    RecordedPack out{recorded.pack_id, recorded.box_number, {}, {}, job.data};
    DeliveryRequest request = job.request;
    if (recorded.box_number != job.box_number) {
        out.data["box_number"] = recorded.box_number;
        out.data["barcode"] = label_barcode_value(p.barcode_fields, out.data, p.product);
        auto rendered = render_label(*services.print, *services.station->generator(),
                                     p.printer_config, p.document, out.data);
        if (!rendered)
            return std::unexpected(
                label_template_error(p.product, "templates_pack_label", rendered.error()));
        auto rebuilt = build_delivery_request(*rendered, std::nullopt);
        if (!rebuilt) return std::unexpected(rebuilt.error());
        request = std::move(*rebuilt);
        const std::string barcode = out.data["barcode"].get<std::string>();
        auto stmt = conn.prepare_cached("UPDATE pack SET barcode_value = ?1 WHERE id = ?2");
        if (!stmt) return common::fail("insert pack", stmt.error());
        if (auto s = (*stmt)->execute({barcode, recorded.pack_id}); !s)
            return common::fail("insert pack", s.error());
    }
    request.config.job_idempotency_key = fmt::format("native-pack:{}", recorded.pack_id);
    auto registered = printer::durable::register_job_on(
        conn, request.config, printer::physical_key(request.config),
        printer::job_fingerprint(request.action), request.action);
    if (!registered) return std::unexpected(registered.error());
    // A pack id is never reused, so its key cannot have an earlier job.
    if (!registered->is_new())
        return common::fail("pack label job already exists for pack " +
                            std::to_string(recorded.pack_id));
    out.job_id = registered->job_id();
    // What its bytes were drawn for stays with the job, so that a printer set otherwise since
    // gets the label drawn again rather than bytes that do not suit it.
    if (auto kept = keep_drawing(
            conn, *request.config.job_idempotency_key, request.action, p.printer_config,
            native_ui::json_i64(native_ui::member(p.product, "templates_pack_label")));
        !kept)
        return std::unexpected(kept.error());
    out.request = std::move(request);
    // The pack's label is the station's debt from this commit on, in the ledger both front ends
    // read, until a printer accepts it or the operator declines it.
    if (auto owed = operational::owe_native_label(conn, "pack", recorded.pack_id); !owed)
        return std::unexpected(owed.error());
    // The box's label stays drawable once its product leaves the catalogue.
    if (auto kept = keep_box_label_source(conn, recorded.box_id, recorded.box_number, p); !kept)
        return std::unexpected(kept.error());
    return out;
}

// One attempt; `changed` tells a refusal because the counters moved from any other error.
common::Result<RecordedPack> record_once(const PrintServices& services, const PreparedPackLabel& p,
                                         PackPrintJob& job, pan::LoadTicket load, bool& changed) {
    const auto started = std::chrono::steady_clock::now();
    if (auto s = check_values(p, job); !s) return std::unexpected(s.error());
    operational::RecordPackPayload payload{
        .number = job.pack_number,
        .box_number = job.box_number,
        .nomenclature_id = p.request.product_id,
        .weight_netto = p.net_weight,
        .weight_brutto = p.request.gross_weight,
        .barcode_value = value_text(job.data["barcode"]),
        .station_number = p.station_number,
        .production_date = iso_date(p.marking),
        .expiration_date = iso_date(p.expiry),
        .batch = p.request.batch,
    };
    std::optional<operational::PackOperator> op;
    if (p.op) op = operational::PackOperator{p.op->uuid, p.op->full_name};

    std::optional<RecordedPack> out;
    const operational::RecordPackCheck counters_current =
        [&](sqlite::Connection& conn) -> common::Status {
        auto now = operational::read_counters(conn, p.request.product_id);
        if (!now) return std::unexpected(now.error());
        if (*now == job.counters) return {};
        changed = true;
        return common::fail(kCountersChanged);
    };
    const operational::RecordPackStep label_job =
        [&](sqlite::Connection& conn,
            const operational::RecordPackResult& result) -> common::Status {
        auto registered = register_label(services, p, job, conn, result);
        if (!registered) return std::unexpected(registered.error());
        out = std::move(*registered);
        return {};
    };
    const auto& db = *services.station->database();
    const auto pan = p.request.pan ? services.station->pan() : nullptr;
    if (!pan) {
        auto recorded = operational::record_pack(db, payload, op, counters_current, label_job);
        job.timings.outboxUs += micros_since(started);
        if (!recorded) return std::unexpected(recorded.error());
        return std::move(*out);
    }
    auto recorded = pan::record_pack_on_pan(*pan, db, payload, op, *p.request.pan, load,
                                            counters_current, label_job);
    job.timings.outboxUs += micros_since(started);
    if (!recorded) return std::unexpected(recorded.error());
    if (auto* refused = std::get_if<pan::Refusal>(&*recorded)) {
        RecordedPack none;
        none.pan_refused = std::move(*refused);
        return none;
    }
    return std::move(*out);
}

}  // namespace

common::Result<RecordedPack> record_pack_with_label(const PrintServices& services,
                                                    const PreparedPackLabel& p, PackPrintJob& job,
                                                    pan::LoadTicket load) {
    for (int attempt = 1;; ++attempt) {
        bool changed = false;
        auto recorded = record_once(services, p, job, load, changed);
        if (recorded) recorded->retries = attempt - 1;
        if (recorded || !changed) return recorded;
        if (attempt == kRecordAttempts) return common::fail(kCountersChanged);
        auto counters =
            operational::get_latest_counters(*services.station->database(), p.request.product_id);
        if (!counters) return std::unexpected(counters.error());
        auto rebuilt = build_pack_job(services, p, *counters);
        if (!rebuilt) return std::unexpected(rebuilt.error());
        // The road's clock and everything measured so far go on; the rebuild adds its own.
        TimingPhases timings = job.timings;
        timings.dataUs += rebuilt->timings.dataUs;
        timings.renderUs += rebuilt->timings.renderUs;
        timings.encodeUs += rebuilt->timings.encodeUs;
        const auto start = job.start;
        const bool prepared_ahead = job.prepared_ahead;
        job = std::move(*rebuilt);
        job.start = start;
        job.timings = timings;
        job.prepared_ahead = prepared_ahead;
    }
}

}  // namespace native_print
