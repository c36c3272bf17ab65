#include "native/native_print/pack/box_close.h"

#include "native/native_print/pack/box_label_source.h"
#include "native/native_print/pack/drawn_for.h"
#include "native/native_print/pack/enqueue.h"

#include "core/operational/boxes.h"
#include "core/operational/counters.h"
#include "core/operational/database.h"
#include "core/operational/due_labels.h"
#include "core/printer/durable/store.h"
#include "core/printer/events.h"
#include "core/printer/transport_state.h"
#include "native/native_print/numbering.h"
#include "native/native_print/print_log.h"
#include "native/native_print/printer_role.h"
#include "native/native_print/text.h"
#include "native/native_ui/json_values.h"

#include <fmt/format.h>

#include <cmath>

namespace native_print {
namespace {

using native_ui::json_i64;
using native_ui::member;

// The box row and its label job, committed together.
common::Result<std::optional<std::string>> close_in_transaction(
    const operational::SharedDatabase& db, std::int64_t box_id, const std::string& box_number,
    double net, double gross, const std::optional<DeliveryRequest>& label,
    const json::Json& drawn_for, std::optional<std::int64_t> template_id) {
    if (box_id < 1) return common::fail("boxId must be a positive integer");
    if (!std::isfinite(net) || net < 0)
        return common::fail("weightNetto must be a finite non-negative number");
    if (!std::isfinite(gross) || gross < 0)
        return common::fail("weightBrutto must be a finite non-negative number");
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto& conn = **lock;
    auto tx = sqlite::Transaction::begin(conn, sqlite::Begin::Immediate);
    if (!tx) return common::fail("failed to begin close-box transaction", tx.error());
    auto stmt = conn.prepare_cached(
        "UPDATE boxes SET status = 'Closed', weight_netto = ?1, weight_brutto = ?2, updated_at = "
        "CURRENT_TIMESTAMP WHERE id = ?3 AND status = 'Open'");
    if (!stmt) return common::fail(fmt::format("failed to close box {}", box_id), stmt.error());
    auto changed = (*stmt)->execute({net, gross, box_id});
    if (!changed)
        return common::fail(fmt::format("failed to close box {}", box_id), changed.error());
    if (*changed == 0) return common::fail("короб " + box_number + " уже закрыт или удалён");
    if (auto forgotten = forget_box_label_source(conn, box_id); !forgotten)
        return std::unexpected(forgotten.error());
    std::optional<std::string> job_id;
    if (label) {
        auto registered = printer::durable::register_job_on(
            conn, label->config, printer::physical_key(label->config),
            printer::job_fingerprint(label->action), label->action);
        if (!registered) return std::unexpected(registered.error());
        if (!registered->is_new()) return common::fail("business print job already accepted");
        job_id = registered->job_id();
        if (auto kept = keep_drawing(conn, *label->config.job_idempotency_key, label->action,
                                     drawn_for, template_id);
            !kept)
            return std::unexpected(kept.error());
        if (auto owed = operational::owe_native_label(conn, "box", box_id); !owed)
            return std::unexpected(owed.error());
    }
    if (auto s = tx->commit(); !s)
        return common::fail("failed to commit close-box transaction", s.error());
    return job_id;
}

// What the station's records hold of the open box being closed.
struct OpenBox {
    std::int64_t id = 0;
    std::string number;
    std::int64_t units = 0;
    double net = 0;
    std::string last_pack_number;
    std::int64_t boxes_in_pallet = 0;
};

// The box label drawn from `plan` with the box's own figures, the box closed with its label job
// in one transaction, and the label sent.
common::Result<NativePrintOutcome> close_and_print(const PrintServices& services,
                                                   const OpenBox& box, const json::Json& product,
                                                   const BoxLabelPlan& plan, double tare,
                                                   const std::string& batch, CalendarDate marking,
                                                   const PreparedPackLabel* prepared) {
    const auto& station = *services.station;
    const auto& db = *station.database();
    const std::string& box_number = box.number;
    const double net = std::isfinite(box.net) ? box.net : 0;
    auto expiry = expiry_date(marking, json_i64(member(product, "exp_date")).value_or(0));
    if (!expiry) return std::unexpected(expiry.error());
    if (const auto* error = std::get_if<std::string>(&plan)) return common::fail(*error);

    NativePrintOutcome outcome{.kind = "box", .number = box_number, .boxNumber = box_number};
    std::optional<DeliveryRequest> request;
    json::Json data;
    const auto* spec = std::get_if<BoxLabelSpec>(&plan);
    if (spec) {
        const std::string number = prepared
                                       ? prepared->station_number
                                       : station_number(*services.print, *station.persisted(), db);
        const auto op = prepared ? prepared->op : road_operator(services);
        auto built = label_data({.product = product,
                                 .station_number = number,
                                 .operator_full_name = op ? op->full_name : "",
                                 .operator_short_code = op ? op->short_code : "",
                                 .batch = batch,
                                 .pack_number = box.last_pack_number,
                                 .box_number = box_number,
                                 .box_net_weight = net,
                                 .box_gross_weight = net + tare,
                                 .packs_in_box = box.units,
                                 .box_count = box.boxes_in_pallet,
                                 .marking = marking,
                                 .expiry = *expiry});
        if (!built) return std::unexpected(built.error());
        data = std::move(*built);
        data["barcode"] = label_barcode_value(spec->barcode_fields, data, product);
        data["is_box"] = true;
        data["count"] = json_i64(member(product, "close_box_counter")).value_or(0);
        auto rendered = render_label(*services.print, *station.generator(), spec->printer_config,
                                     spec->document, data);
        if (!rendered)
            return std::unexpected(
                label_template_error(product, "templates_box_label", rendered.error()));
        auto built_request =
            build_delivery_request(*rendered, fmt::format("native-box:{}", box.id));
        if (!built_request) return std::unexpected(built_request.error());
        request = std::move(*built_request);
    }

    auto job_id = close_in_transaction(db, box.id, box_number, net, net + tare, request,
                                       spec ? spec->printer_config : json::Json(),
                                       json_i64(member(product, "templates_box_label")));
    if (!job_id) return std::unexpected(job_id.error());
    if (!request) return outcome;

    auto pending =
        enqueue_print(*station.printers(), station.events(), **job_id, std::move(*request));
    if (!pending) return std::unexpected(pending.error());
    auto receipt = printer::wait_delivery(std::move(*pending));
    const bool uncertain = printer::delivery_uncertain(receipt);
    // The box label is the last label tried, whatever became of it: ПОВТОР repeats it.
    StoredPrint print = drawn_from(
        {spec->printer_config, spec->document, data, box_number, "box", std::nullopt, uncertain},
        product, "templates_box_label");
    print.job_id = **job_id;
    print.held = printer::held_at_printer(receipt);
    store_last_print(services, std::move(print), outcome.warnings);
    if (uncertain) {
        outcome.uncertain = true;
        outcome.uncertainCause = receipt.error().text;
        outcome.held = receipt.error().held;
        record_print_error(db,
                           "Короб " + box_number +
                               ": печать этикетки не подтверждена принтером, она может быть "
                               "напечатана: " +
                               receipt.error().text,
                           "WARNING");
        return outcome;
    }
    if (!receipt) return std::unexpected(receipt.error());
    outcome.receipt = std::move(*receipt);
    return outcome;
}

// The open box `box_id` as the records hold it, with its product and what its newest pack was
// marked with; none when the box is no longer open.
struct OpenBoxRecord {
    OpenBox box;
    std::int64_t product_id = 0;
    std::string batch;
    std::string production_date;
};

common::Result<std::optional<OpenBoxRecord>> read_open_box(const operational::SharedDatabase& db,
                                                           std::int64_t box_id) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto rows = operational::query_json_rows(
        **lock,
        "SELECT b.number, COALESCE(b.nomenclature_id, 0) AS product, (SELECT COUNT(*) FROM pack "
        "p WHERE p.box_id = b.id AND p.status != 'Deleted') AS units, (SELECT "
        "COALESCE(SUM(p.weight_netto), 0) FROM pack p WHERE p.box_id = b.id AND p.status != "
        "'Deleted') AS net, (SELECT COUNT(*) FROM boxes o WHERE o.pallete_id = b.pallete_id AND "
        "o.status != 'Deleted') AS boxes, (SELECT p.number FROM pack p WHERE p.box_id = b.id AND "
        "p.status != 'Deleted' ORDER BY p.id DESC LIMIT 1) AS last_pack, (SELECT "
        "COALESCE(p.batch, '') FROM pack p WHERE p.box_id = b.id AND p.status != 'Deleted' ORDER "
        "BY p.id DESC LIMIT 1) AS batch, (SELECT COALESCE(p.production_date, '') FROM pack p "
        "WHERE p.box_id = b.id AND p.status != 'Deleted' ORDER BY p.id DESC LIMIT 1) AS made FROM "
        "boxes b WHERE b.id = ?1 AND b.status = 'Open'",
        {box_id});
    if (!rows) return common::fail("read open box", rows.error());
    if (rows->empty()) return std::nullopt;
    const auto& row = rows->front();
    OpenBoxRecord out;
    out.box.id = box_id;
    out.box.number = native_ui::json_text(member(row, "number")).value_or("");
    out.box.units = json_i64(member(row, "units")).value_or(0);
    out.box.net = native_ui::json_f64(member(row, "net"), 0);
    out.box.last_pack_number = native_ui::json_text(member(row, "last_pack")).value_or("");
    out.box.boxes_in_pallet = json_i64(member(row, "boxes")).value_or(0);
    out.product_id = json_i64(member(row, "product")).value_or(0);
    out.batch = native_ui::json_text(member(row, "batch")).value_or("");
    out.production_date = native_ui::json_text(member(row, "made")).value_or("");
    return out;
}

}  // namespace

common::Result<NativePrintOutcome> close_box_and_print(const PrintServices& services,
                                                       const json::Json& product,
                                                       const std::string& batch,
                                                       CalendarDate marking,
                                                       const PreparedPackLabel* prepared) {
    const auto& station = *services.station;
    const auto& db = *station.database();
    const auto product_id = json_i64(member(product, "id"));
    if (!product_id) return common::fail("product row has no id");
    auto counters = operational::get_latest_counters(db, *product_id);
    if (!counters) return std::unexpected(counters.error());
    if (!counters->current_box || counters->units_in_box <= 0)
        return common::fail("в текущем коробе нет упаковок");
    const OpenBox box{.id = counters->current_box->id,
                      .number = counters->current_box->number,
                      .units = counters->units_in_box,
                      .net = counters->box_net_weight,
                      .last_pack_number = counters->last_pack_number,
                      .boxes_in_pallet = counters->boxes_in_pallet};
    double tare = 0;
    if (prepared) {
        tare = prepared->box_tare;
    } else {
        auto t = box_tare(db, product);
        if (!t) return std::unexpected(t.error());
        tare = *t;
    }
    const BoxLabelPlan plan = prepared ? prepared->box_plan : prepare_box_label(services, product);
    return close_and_print(services, box, product, plan, tare, batch, marking, prepared);
}

namespace {

// The kept box template at the box printer the settings name now.
BoxLabelPlan kept_box_plan(const PrintServices& services, const KeptBoxLabelSource& kept) {
    auto config = role_printer_config(*services.station->persisted(), "boxPrinter",
                                      &services.print->printer_override_logged);
    if (!config) return config.error().text;
    if (auto s = check_role_printer(*config, "короба"); !s) return s.error().text;
    return BoxLabelSpec{kept.document, std::move(*config), kept.barcode_fields};
}

}  // namespace

common::Result<NativePrintOutcome> close_open_box(const PrintServices& services,
                                                  std::int64_t box_id,
                                                  const std::string& marking_text) {
    // Ends after every copy this road made of the label is released.
    const native_raster::GiveBackWhatALabelTook give_back;
    auto operation = services.print->begin_print_operation();
    if (!operation) return std::unexpected(operation.error());
    const auto& db = *services.station->database();
    auto record = read_open_box(db, box_id);
    if (!record) return std::unexpected(record.error());
    if (!*record) return common::fail(fmt::format("короб #{} уже закрыт или удалён", box_id));
    const OpenBoxRecord& open = **record;
    if (open.box.units <= 0) return common::fail("в текущем коробе нет упаковок");
    // The label is marked as the box's packs were, whatever the screen is set to now.
    auto marking = marking_date(open.production_date);
    if (!marking) marking = marking_date(marking_text);
    if (!marking) return std::unexpected(marking.error());

    auto product = find_product(db, open.product_id);
    if (!product) return std::unexpected(product.error());
    if (*product) {
        auto tare = box_tare(db, **product);
        if (!tare) return std::unexpected(tare.error());
        return close_and_print(services, open.box, **product,
                               prepare_box_label(services, **product), *tare, open.batch, *marking,
                               nullptr);
    }
    // The catalogue no longer has the product: the box is closed from the station's records,
    // its label drawn from what was kept of it when the box was filled.
    std::optional<KeptBoxLabelSource> kept;
    {
        auto lock = db.lock();
        if (!lock) return std::unexpected(lock.error());
        auto read = kept_box_label_source(**lock, open.box.id, open.box.number);
        if (!read) return std::unexpected(read.error());
        kept = std::move(*read);
    }
    if (!kept) {
        auto closed = close_and_print(services, open.box, json::Json{{"id", open.product_id}},
                                      std::monostate{}, 0, open.batch, *marking, nullptr);
        if (closed) closed->boxCloseError = kBoxProductGone;
        return closed;
    }
    BoxLabelPlan plan = std::monostate{};
    if (!kept->document.is_null()) plan = kept_box_plan(services, *kept);
    return close_and_print(services, open.box, kept->product, plan, kept->box_tare, open.batch,
                           *marking, nullptr);
}

bool box_is_full(const json::Json& product, const operational::Counters& counters) {
    const auto limit = json_i64(member(product, "close_box_counter")).value_or(0);
    return counters.current_box && operational::box_is_full(limit, counters.units_in_box);
}

common::Result<AutoClose> auto_close_box(const PrintServices& services,
                                         const PreparedPackLabel& prepared) {
    auto counters = operational::get_latest_counters(*services.station->database(),
                                                     prepared.request.product_id);
    if (!counters) return std::unexpected(counters.error());
    if (!box_is_full(prepared.product, *counters)) return AutoClose{};
    auto closed = close_box_and_print(services, prepared.product, prepared.request.batch,
                                      prepared.marking, &prepared);
    if (!closed) return std::unexpected(closed.error());
    // The box closed; its label may be on paper though the printer did not confirm it.
    if (closed->uncertain)
        closed->warnings.push_back("Этикетка короба " + closed->number +
                                   " не подтверждена принтером и может быть напечатана; "
                                   "проверьте принтер перед повтором");
    return AutoClose{true, std::move(closed->warnings)};
}

AutoClose close_box_left_full(const PrintServices& services, const PreparedPackLabel& prepared) {
    auto closed = auto_close_box(services, prepared);
    if (closed) return std::move(*closed);
    record_print_error(*services.station->database(),
                       "full box before the next pack: " + closed.error().text, "ERROR");
    return {};
}

common::Result<NativePrintOutcome> close_box_entry(const PrintServices& services,
                                                   std::int64_t product_id,
                                                   const std::string& batch,
                                                   const std::string& marking_text) {
    // Ends after every copy this road made of the label is released.
    const native_raster::GiveBackWhatALabelTook give_back;
    auto operation = services.print->begin_print_operation();
    if (!operation) return std::unexpected(operation.error());
    auto product = find_product(*services.station->database(), product_id);
    if (!product) return std::unexpected(product.error());
    if (!*product)
        return common::fail(fmt::format("товар #{} не найден в локальной базе", product_id));
    auto marking = marking_date(marking_text);
    if (!marking) return std::unexpected(marking.error());
    return close_box_and_print(services, **product, trimmed(batch), *marking, nullptr);
}

}  // namespace native_print
