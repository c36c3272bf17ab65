#include "native/native_print/pack/catalogue_cache.h"

#include "core/persisted/numbering_config.h"
#include "core/persisted/printer_config.h"
#include "native/native_print/numbering.h"
#include "native/native_print/text.h"
#include "native/native_raster/memory.h"
#include "native/native_ui/json_values.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace native_print {
namespace {

using native_ui::json_i64;
using native_ui::member;

common::Result<std::int64_t> catalogue_generation(const operational::SharedDatabase& db) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto stmt = (**lock).prepare_cached("SELECT generation FROM catalogue_changes WHERE id = 1");
    if (!stmt) return common::fail("read catalogue changes", stmt.error());
    auto row = (*stmt)->step();
    if (!row) return common::fail("read catalogue changes", row.error());
    // Without the row nothing can be kept: every pack reads the catalogue.
    return *row ? (*stmt)->column_int64(0) : -1;
}

// What changes with every pack, on a label whose catalogue part comes from the cache; the
// checks and values of prepare_pack_label that do not depend on the catalogue's reads.
common::Result<PreparedPackLabel> from_cache(const PrintServices& services,
                                             const PackPrintRequest& request,
                                             const PackCatalogue& c) {
    const auto started = std::chrono::steady_clock::now();
    if (!std::isfinite(request.gross_weight) || request.gross_weight <= 0)
        return common::fail("вес брутто должен быть больше нуля");
    const auto& station = *services.station;
    PreparedPackLabel p;
    p.request = request;
    p.product = c.product;
    p.document = c.document;
    p.printer_config = c.printer_config;
    p.station_number = station_number(*services.print, *station.persisted(), *station.database());
    p.numbering = c.numbering;
    auto marking = marking_date(request.marking_date);
    if (!marking) return std::unexpected(marking.error());
    p.marking = *marking;
    auto expiry = expiry_date(p.marking, json_i64(member(c.product, "exp_date")).value_or(0));
    if (!expiry) return std::unexpected(expiry.error());
    p.expiry = *expiry;
    const double portion = native_ui::json_f64(member(c.product, "portion_weight"), NAN);
    const double portion_tare = std::isfinite(portion) ? portion / 1000 : 0;
    p.box_tare = c.box_tare;
    p.op = road_operator(services);
    p.barcode_fields = c.barcode_fields;
    p.box_plan = c.box_plan;
    p.net_weight = std::max(request.gross_weight - portion_tare, 0.0);
    p.request.batch = trimmed(request.batch);
    p.preparation_us = micros_since(started);
    return p;
}

}  // namespace

common::Result<PreparedPackLabel> prepare_pack(const PrintServices& services,
                                               const PackPrintRequest& request) {
    const auto& station = *services.station;
    const auto& db = *station.database();
    // Read before the catalogue: a write in between counts again, so what is kept under this
    // count is never older than the count says.
    auto generation = catalogue_generation(db);
    if (!generation) return std::unexpected(generation.error());
    json::Json printer_settings = persisted::load_printer_config(*station.persisted());
    json::Json numbering = persisted::load_numbering_config(*station.persisted());
    auto& kept = services.print->pack_catalogue;
    if (kept && *generation >= 0 && kept->product_id == request.product_id &&
        kept->generation == *generation && kept->printer_settings == printer_settings &&
        kept->numbering == numbering)
        return from_cache(services, request, *kept);

    if (kept) {
        // What the kept product, template and data held goes back to the system at once: a
        // template can be tens of megabytes, and a change of product, an import or a settings
        // save is rare beside the packs.
        kept.reset();
        native_raster::give_back_free_memory();
    }
    auto product = find_product(db, request.product_id);
    if (!product) return std::unexpected(product.error());
    if (!*product)
        return common::fail(
            fmt::format("товар #{} не найден в локальной базе", request.product_id));
    auto prepared = prepare_pack_label(services, request, **product);
    if (!prepared || *generation < 0) return prepared;
    kept = std::make_shared<PackCatalogue>(PackCatalogue{
        .product_id = request.product_id,
        .generation = *generation,
        .printer_settings = std::move(printer_settings),
        .numbering = prepared->numbering,
        .product = prepared->product,
        .document = prepared->document,
        .printer_config = prepared->printer_config,
        .barcode_fields = prepared->barcode_fields,
        .box_tare = prepared->box_tare,
        .box_plan = prepared->box_plan,
    });
    return prepared;
}

}  // namespace native_print
