/*
 * Turns a job's key back into a pack or a box and rebuilds that item's label as a delivery request
 * from database rows. redraw_from_record resolves the key through item_of, then hands the row id
 * to pack_label or box_label. Those two follow one path: a single query for the item's figures,
 * then its product, its template, its dates, the label data with the barcode added last, and drawn
 * to render it. Database reads come first and take the lock in short separate spells, so rendering
 * happens with no lock held by this code. A missing item, product or template ends in the
 * kRedrawNeeded error, while failed queries and failed rendering keep their own error texts.
 */
#include "native/native_print/pack/redraw.h"

#include "core/operational/database.h"
#include "core/operational/owed_labels.h"
#include "native/native_print/pack/box_label_source.h"
#include "native/native_print/pack/printer_now.h"
#include "native/native_ui/json_values.h"

#include <charconv>

namespace native_print {
namespace {

using native_ui::json_f64;
using native_ui::json_i64;
using native_ui::json_text;
using native_ui::member;

// The one answer for a label that can't be rebuilt from its record, kept apart from database
// errors, which are passed on unchanged.
common::Error cannot_redraw() {
    return common::Error{std::string(kRedrawNeeded)};
}

// The item a job's key carries a label of: "pack", "box" or "pallet" and its row id.
struct Item {
    // Picks the query in redraw_from_record: "pack" and "box" have one, and "pallet" is refused
    // there.
    std::string kind;
    // A row id of at least 1 once item_of has filled it, since zero and negative ids are turned
    // away during parsing.
    std::int64_t id = 0;
};

// Has the database turn the job's key into a label key, then splits that into a kind and an id. An
// error means the lookup itself failed; an empty optional means the key leads to no item this code
// knows, which the caller turns into kRedrawNeeded.
common::Result<std::optional<Item>> item_of(const operational::SharedDatabase& db,
                                            std::string_view key) {
    // Held until this function returns. The queries that follow take the lock again for
    // themselves.
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto label = operational::label_key_of_job(lock->connection(), key);
    if (!label) return std::unexpected(label.error());
    if (!*label) return std::optional<Item>{};
    // A view into the string held by label, so label has to outlive the loop below.
    const std::string_view text = **label;
    for (const auto& [prefix, kind] : {std::pair{std::string_view("record-pack:"), "pack"},
                                       std::pair{std::string_view("record-box:"), "box"},
                                       std::pair{std::string_view("record-pallet:"), "pallet"}}) {
        if (!text.starts_with(prefix)) continue;
        const auto rest = text.substr(prefix.size());
        std::int64_t id = 0;
        const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), id);
        // The whole remainder must be one positive number that fits 64 bits. "record-box:42" gives
        // box 42, while "record-box:42x" stops at the x, before the end, and gives none, as do
        // "record-box:", "record-box:0" and a number too large for the type.
        if (ec != std::errc{} || end != rest.data() + rest.size() || id < 1)
            return std::optional<Item>{};
        return std::optional<Item>{Item{kind, id}};
    }
    return std::optional<Item>{};
}

// One row of `sql` bound to `id`, in its JSON form; none when there is none.
common::Result<std::optional<json::Json>> record_row(const operational::SharedDatabase& db,
                                                     std::string_view sql, std::int64_t id) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto rows = operational::query_json_rows(**lock, std::string(sql), {id});
    if (!rows) return std::unexpected(rows.error());
    if (rows->empty()) return std::optional<json::Json>{};
    // The row is moved out as a value, so it stays usable after the lock is released on return.
    return std::optional<json::Json>{std::move(rows->front())};
}

// A member that yields no text reads as an empty string, so callers can't tell a missing value
// from an empty one.
std::string text_of(const json::Json& row, const char* name) {
    return json_text(member(row, name)).value_or("");
}

// The template the label is drawn from: the one it was first drawn from while the catalogue
// still has it, else the one its product names under `key` now.
common::Result<std::pair<json::Json, std::int64_t>> template_for(
    const operational::SharedDatabase& db, const json::Json& product, std::string_view key,
    std::optional<std::int64_t> template_id) {
    // A zero or negative id counts as no template given and goes straight to the product's own.
    if (template_id && *template_id > 0) {
        // Any failure to load here, whatever its cause, falls through to the product's present
        // template instead of ending the redraw.
        if (auto doc = load_label_template(db, *template_id, product))
            return std::pair{std::move(*doc), *template_id};
    }
    // The key is copied into a string because member takes a C string and a string_view need not
    // end in a null character.
    const auto now = json_i64(member(product, std::string(key).c_str()));
    // Loading the same id again would be pointless after it has just failed. With template 7 asked
    // for and not loaded, a product naming 7 ends here, while one naming 9 goes on to load 9.
    if (!now || *now < 1 || (template_id && *now == *template_id))
        return std::unexpected(cannot_redraw());
    auto doc = load_label_template(db, *now, product);
    if (!doc) return std::unexpected(cannot_redraw());
    // The id travels with the document so that a rendering error can name the template really
    // used, which may differ from the one asked for.
    return std::pair{std::move(*doc), *now};
}

// The last step for packs and boxes alike. The job's key goes into the request unchanged, so the
// redrawn label keeps its identity; a new key would make it look like another label.
common::Result<DeliveryRequest> drawn(const PrintServices& services, const json::Json& config,
                                      const json::Json& document, const json::Json& data,
                                      std::int64_t template_id, const json::Json& product,
                                      std::string_view key) {
    auto rendered =
        render_label(*services.print, *services.station->generator(), config, document, data);
    if (!rendered)
        return std::unexpected(label_render_error(template_id, product, rendered.error()));
    return build_delivery_request(*rendered, std::string(key));
}

// A pack's label as build_job.cpp drew it when the pack was recorded: the box's figures are
// those of the box up to this pack, and the barcode the one recorded with it.
common::Result<DeliveryRequest> pack_label(const PrintServices& services, std::int64_t pack_id,
                                           const json::Json& config, std::string_view key,
                                           std::optional<std::int64_t> template_id) {
    const auto& db = *services.station->database();
    // Counts and sums stop at this pack's id and leave out deleted rows. With packs 10, 11
    // (deleted) and 12 in a box, pack 12 is drawn with 2 packs and the net weight of 10 and 12,
    // and pack 10 with 1. The inner join needs the pack's box to exist, or no row comes back; the
    // left join lets a pack without a known operator through with an empty short code. A box on no
    // pallet counts 0 boxes, as NULL equals nothing in SQL.
    auto row = record_row(
        db,
        "SELECT p.number, p.nomenclature_id AS product, p.weight_netto AS net, p.weight_brutto "
        "AS gross, COALESCE(p.barcode_value, '') AS barcode, COALESCE(p.station_number, '') AS "
        "station, COALESCE(p.production_date, '') AS made, COALESCE(p.expiration_date, '') AS "
        "expires, COALESCE(p.batch, '') AS batch, COALESCE(p.operator_name, '') AS operator, "
        "COALESCE(o.short_code, '') AS short_code, b.id AS box_id, b.number AS box_number, "
        "(SELECT COUNT(*) FROM pack q WHERE q.box_id = p.box_id AND q.status != 'Deleted' AND "
        "q.id <= p.id) AS packs, (SELECT COALESCE(SUM(q.weight_netto), 0) FROM pack q WHERE "
        "q.box_id = p.box_id AND q.status != 'Deleted' AND q.id <= p.id) AS box_net, (SELECT "
        "COUNT(*) FROM boxes c WHERE c.pallete_id = b.pallete_id AND c.status != 'Deleted' AND "
        "c.id <= b.id) AS boxes FROM pack p JOIN boxes b ON b.id = p.box_id LEFT JOIN operators o "
        "ON o.uuid = p.operator_uuid WHERE p.id = ?1 AND p.status != 'Deleted'",
        pack_id);
    if (!row) return std::unexpected(row.error());
    if (!*row) return std::unexpected(cannot_redraw());
    const json::Json& pack = **row;
    const std::string box_number = text_of(pack, "box_number");
    // Its product as the catalogue has it now, or as it was kept with its open box.
    auto found = find_product(db, json_i64(member(pack, "product")).value_or(0));
    if (!found) return std::unexpected(found.error());
    json::Json product;
    if (*found) {
        product = std::move(**found);
    } else {
        // Scoped to this branch, so the lock is gone before the template is loaded and the label
        // is rendered.
        auto lock = db.lock();
        if (!lock) return std::unexpected(lock.error());
        // The kept copy is looked up by both the box's row id and its number.
        auto kept =
            kept_box_label_source(**lock, json_i64(member(pack, "box_id")).value_or(0), box_number);
        if (!kept) return std::unexpected(kept.error());
        if (!*kept) return std::unexpected(cannot_redraw());
        product = std::move((*kept)->product);
    }
    auto from = template_for(db, product, "templates_pack_label", template_id);
    if (!from) return std::unexpected(from.error());
    auto marking = marking_date(text_of(pack, "made"));
    if (!marking) return std::unexpected(marking.error());
    auto expiry = marking_date(text_of(pack, "expires"));
    // The expiry date recorded with the pack wins. When it can't be read, its error is dropped and
    // the date is worked out from the marking date and the product's exp_date, so the check below
    // concerns that second attempt.
    if (!expiry) expiry = expiry_date(*marking, json_i64(member(product, "exp_date")).value_or(0));
    if (!expiry) return std::unexpected(expiry.error());
    auto tare = box_tare(db, product);
    if (!tare) return std::unexpected(tare.error());
    // Kept in a variable because the gross weight is built from it: net so far plus the tare.
    // Packs of 1.2 and 1.3 with a tare of 0.4 give a box net of 2.5 and a gross of 2.9.
    const double box_net = json_f64(member(pack, "box_net"), 0);
    auto data = label_data({.product = product,
                            .station_number = text_of(pack, "station"),
                            .operator_full_name = text_of(pack, "operator"),
                            .operator_short_code = text_of(pack, "short_code"),
                            .batch = text_of(pack, "batch"),
                            .pack_number = text_of(pack, "number"),
                            .box_number = box_number,
                            .net_weight = json_f64(member(pack, "net"), 0),
                            .gross_weight = json_f64(member(pack, "gross"), 0),
                            .box_net_weight = box_net,
                            .box_gross_weight = box_net + *tare,
                            .packs_in_box = json_i64(member(pack, "packs")).value_or(0),
                            .box_count = json_i64(member(pack, "boxes")).value_or(0),
                            .marking = *marking,
                            .expiry = *expiry});
    if (!data) return std::unexpected(data.error());
    std::string barcode = text_of(pack, "barcode");
    // A pack recorded without a barcode gets one worked out from the template's fields. This has
    // to wait until the label data is complete, since the value is built from it, and must come
    // before drawing.
    if (barcode.empty()) {
        auto fields = label_barcode_fields(db, from->first);
        if (!fields) return std::unexpected(fields.error());
        barcode = label_barcode_value(*fields, *data, product);
    }
    (*data)["barcode"] = barcode;
    return drawn(services, config, from->first, *data, from->second, product, key);
}

// A box's label as box_close.cpp drew it at the close: the box's weights as closed, its packs,
// and what its newest pack was marked with and by whom.
common::Result<DeliveryRequest> box_label(const PrintServices& services, std::int64_t box_id,
                                          const json::Json& config, std::string_view key,
                                          std::optional<std::int64_t> template_id) {
    const auto& db = *services.station->database();
    // The left join picks the box's newest pack, the highest id not deleted, for batch, dates,
    // station and operator. A box with no such pack still returns its row, with those texts empty
    // and a pack count of 0. Weights come from the box's own row and aren't summed from its packs.
    auto row = record_row(
        db,
        "SELECT b.number, COALESCE(b.nomenclature_id, 0) AS product, COALESCE(b.weight_netto, "
        "0) AS net, COALESCE(b.weight_brutto, 0) AS gross, (SELECT COUNT(*) FROM pack p WHERE "
        "p.box_id = b.id AND p.status != 'Deleted') AS packs, (SELECT COUNT(*) FROM boxes c "
        "WHERE c.pallete_id = b.pallete_id AND c.status != 'Deleted' AND c.id <= b.id) AS boxes, "
        "COALESCE(l.number, '') AS last_pack, COALESCE(l.batch, '') AS batch, "
        "COALESCE(l.production_date, '') AS made, COALESCE(l.expiration_date, '') AS expires, "
        "COALESCE(l.station_number, '') AS station, COALESCE(l.operator_name, '') AS operator, "
        "COALESCE(o.short_code, '') AS short_code FROM boxes b LEFT JOIN pack l ON l.id = "
        "(SELECT p.id FROM pack p WHERE p.box_id = b.id AND p.status != 'Deleted' ORDER BY p.id "
        "DESC LIMIT 1) LEFT JOIN operators o ON o.uuid = l.operator_uuid WHERE b.id = ?1 AND "
        "b.status != 'Deleted'",
        box_id);
    if (!row) return std::unexpected(row.error());
    if (!*row) return std::unexpected(cannot_redraw());
    const json::Json& box = **row;
    auto found = find_product(db, json_i64(member(box, "product")).value_or(0));
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::unexpected(cannot_redraw());
    // A reference into found, which must therefore stay alive and unmoved until the label is
    // drawn.
    const json::Json& product = **found;
    auto from = template_for(db, product, "templates_box_label", template_id);
    if (!from) return std::unexpected(from.error());
    auto marking = marking_date(text_of(box, "made"));
    if (!marking) return std::unexpected(marking.error());
    auto expiry = expiry_date(*marking, json_i64(member(product, "exp_date")).value_or(0));
    if (!expiry) return std::unexpected(expiry.error());
    // The single-pack weights are left at their defaults, as this label speaks for the box;
    // pack_number carries the number of its newest pack.
    auto data = label_data({.product = product,
                            .station_number = text_of(box, "station"),
                            .operator_full_name = text_of(box, "operator"),
                            .operator_short_code = text_of(box, "short_code"),
                            .batch = text_of(box, "batch"),
                            .pack_number = text_of(box, "last_pack"),
                            .box_number = text_of(box, "number"),
                            .box_net_weight = json_f64(member(box, "net"), 0),
                            .box_gross_weight = json_f64(member(box, "gross"), 0),
                            .packs_in_box = json_i64(member(box, "packs")).value_or(0),
                            .box_count = json_i64(member(box, "boxes")).value_or(0),
                            .marking = *marking,
                            .expiry = *expiry});
    if (!data) return std::unexpected(data.error());
    // The box query brings no barcode, so it is always worked out here, from the data as it stands
    // before is_box and count are added.
    auto fields = label_barcode_fields(db, from->first);
    if (!fields) return std::unexpected(fields.error());
    (*data)["barcode"] = label_barcode_value(*fields, *data, product);
    (*data)["is_box"] = true;
    (*data)["count"] = json_i64(member(product, "close_box_counter")).value_or(0);
    return drawn(services, config, from->first, *data, from->second, product, key);
}

}  // namespace

common::Result<DeliveryRequest> redraw_from_record(const PrintServices& services,
                                                   std::string_view key,
                                                   const json::Json& printer_config,
                                                   std::optional<std::int64_t> template_id) {
    // Two layers to check: the outer result fails when the lookup does, and the inner optional is
    // empty when the key names no pack, box or pallet.
    auto item = item_of(*services.station->database(), key);
    if (!item) return std::unexpected(item.error());
    if (!*item) return std::unexpected(cannot_redraw());
    if ((*item)->kind == "pack")
        return pack_label(services, (*item)->id, printer_config, key, template_id);
    if ((*item)->kind == "box")
        return box_label(services, (*item)->id, printer_config, key, template_id);
    // A pallet sheet is signed by whoever prints it and lists the pallet as it stands: it is
    // printed anew from the pallet screen, never drawn again from a stored job.
    return std::unexpected(cannot_redraw());
}

}  // namespace native_print
