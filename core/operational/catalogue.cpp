/*
 * Runs one SELECT per call under the shared connection's lock and hands the result back either as
 * generic table rows or as a filled struct. The label, container and template reads go through two
 * helpers that take the lock themselves, so they are entered without holding it. The product
 * search builds its SQL text and parameters before locking; the station and operator reads decode
 * columns by position, so the order of each SELECT list and the order of the reads below it must
 * change together. A failed lock is returned unchanged, and a missing row in a single-row read is
 * a success holding no value.
 */
#include "core/operational/catalogue.h"

#include "core/operational/database.h"
#include "core/operational/detail/rows.h"
#include "core/operational/detail/text.h"

namespace operational {
namespace {

// The lock object lives until the return, so it covers the whole query; the statement takes no
// parameters.
common::Result<std::vector<TableRow>> all_rows(const SharedDatabase& db, std::string_view sql) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    return query_table_rows(lock->connection(), sql, {});
}

// Expects `sql` to have ?1 as its one placeholder, bound to `id`. No match comes back as an empty
// optional inside a successful result, so callers must test both layers. Only the first row is
// used, which suits the lookups by id below.
common::Result<std::optional<TableRow>> row_by_id(const SharedDatabase& db, std::string_view sql,
                                                  std::int64_t id) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto rows = query_table_rows(lock->connection(), sql, {id});
    if (!rows) return std::unexpected(rows.error());
    if (rows->empty()) return std::optional<TableRow>{};
    return std::optional<TableRow>{std::move(rows->front())};
}

}  // namespace

common::Result<std::vector<TableRow>> get_all_labels(const SharedDatabase& db) {
    // SQLite's built-in NOCASE folds ASCII letters only; other letters sort by their encoded
    // bytes.
    return all_rows(db, "SELECT * FROM labels ORDER BY name COLLATE NOCASE");
}

common::Result<std::vector<TableRow>> get_containers(const SharedDatabase& db) {
    return all_rows(db, "SELECT * FROM container ORDER BY name COLLATE NOCASE");
}

common::Result<std::optional<TableRow>> get_label(const SharedDatabase& db, std::int64_t label_id) {
    // Checked before locking, so a bad id fails without waiting for the connection.
    if (label_id < 1) return common::fail("labelId must be a positive integer");
    return row_by_id(db, "SELECT * FROM labels WHERE id = ?1", label_id);
}

common::Result<std::optional<TableRow>> get_barcode_template(const SharedDatabase& db,
                                                             std::int64_t template_id) {
    if (template_id < 1) return common::fail("barcodeTemplateId must be a positive integer");
    return row_by_id(db, "SELECT * FROM barcodes WHERE id = ?1", template_id);
}

common::Result<std::vector<TableRow>> get_products(const SharedDatabase& db,
                                                   const std::optional<std::string>& search,
                                                   bool fixed_weight_only) {
    // Trimming comes before the cut, so leading blanks do not use up the 256 characters. An absent
    // search and one of blanks both end as an empty term, which selects the unfiltered list. The
    // result is copied into its own string because value_or yields a temporary.
    std::string term(detail::first_chars(detail::trim(search.value_or("")), 256));

    // LEFT JOIN keeps a product whose container or label is unset or gone: its joined columns are
    // then NULL instead of the product dropping out of the list. The labels table is joined three
    // times, once for each template column.
    std::string sql =
        "SELECT n.*, pc.weight AS portion_weight, pc.name AS portion_container_name, bc.weight "
        "AS box_weight, bc.name AS box_container_name, pack_label.name AS pack_label_name, "
        "box_label.name AS box_label_name, pallet_label.name AS pallet_label_name FROM "
        "nomenclature n LEFT JOIN container pc ON n.portion_container_id = pc.id LEFT JOIN "
        "container bc ON n.box_container_id = bc.id LEFT JOIN labels pack_label ON "
        "n.templates_pack_label = pack_label.id LEFT JOIN labels box_label ON "
        "n.templates_box_label = box_label.id LEFT JOIN labels pallet_label ON "
        "n.templates_pallet_label = pallet_label.id ";
    if (fixed_weight_only) sql += "WHERE n.is_fixed_weight = 1";
    std::vector<sqlite::Value> params;
    // The placeholder numbers differ between the branches: the limit is ?1 without a term and ?2
    // with one, so each parameter list must follow its own SQL.
    if (term.empty()) {
        sql += " ORDER BY n.name COLLATE NOCASE ASC LIMIT ?1";
        params = {std::int64_t{50}};
    } else {
        // With the fixed-weight filter the WHERE is already written, so the term joins it with
        // AND. The parentheses matter because AND binds tighter than OR: without them a match on
        // article would bring in products that are not fixed-weight.
        sql += fixed_weight_only ? " AND" : " WHERE";
        sql += " (n.name LIKE ?1 OR n.article LIKE ?1) ORDER BY n.name COLLATE NOCASE ASC LIMIT ?2";
        // The wildcards are part of the bound value, giving a substring match: "milk" is bound as
        // "%milk%" and serves both name and article through ?1.
        params = {"%" + term + "%", std::int64_t{50}};
    }
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    return query_table_rows(lock->connection(), sql, params);
}

common::Result<std::optional<StationInfo>> get_station_info(const SharedDatabase& db) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto row =
        detail::query_row(lock->connection(), "SELECT uuid, number, name FROM station LIMIT 1");
    if (!row) return std::unexpected(sql_context_error("read station info", row.error()));
    // The outer result tells whether the query worked, the inner optional whether there was a row.
    if (!*row) return std::optional<StationInfo>{};
    const detail::Row& r = **row;
    auto uuid = detail::text_of(r[0]);
    if (!uuid) return std::unexpected(sql_context_error("read station info", uuid.error()));
    StationInfo info;
    info.uuid = std::move(*uuid);
    // NULL and 0 both leave the number unset; a value that cannot be read as an integer fails the
    // whole call.
    if (!std::holds_alternative<std::nullptr_t>(r[1])) {
        auto n = detail::int_of(r[1]);
        if (!n) return std::unexpected(sql_context_error("read station info", n.error()));
        if (*n != 0) {
            std::string text = std::to_string(*n);
            // Pads to two characters: 7 becomes "07", while 12 and 123 stay as they are.
            if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
            info.number = std::move(text);
        }
    }
    auto name = detail::optional_text_of(r[2]);
    if (!name) return std::unexpected(sql_context_error("read station info", name.error()));
    info.name = std::move(*name);
    return std::optional<StationInfo>{std::move(info)};
}

common::Result<std::vector<OperatorSummary>> list_operators(const SharedDatabase& db) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto rows = detail::query_rows(
        lock->connection(),
        "SELECT uuid, full_name, COALESCE(short_code, ''), pin_hash FROM operators WHERE "
        "is_active = 1 ORDER BY full_name COLLATE NOCASE",
        {}, {"prepare operator list", "query operator list", "read operator list"});
    if (!rows) return std::unexpected(rows.error());
    std::vector<OperatorSummary> out;
    out.reserve(rows->size());
    for (const detail::Row& row : *rows) {
        // The reader hands out columns in SELECT order and keeps a failure until asked, so one
        // check after the last read covers the row. That check must come before the values are
        // used.
        detail::RowReader in(row);
        OperatorSummary op;
        op.uuid = in.text();
        op.full_name = in.text();
        op.short_code = in.text();
        auto hash = in.optional_text();
        if (in.error())
            return std::unexpected(sql_context_error("read operator list", *in.error()));
        // The hash is reduced to a flag here and is not copied into the summary. NULL, empty and
        // blank hashes all count as no PIN.
        op.has_pin = hash && !detail::trim(*hash).empty();
        out.push_back(std::move(op));
    }
    return out;
}

common::Result<std::optional<OperatorCredentials>> get_operator_credentials(
    const SharedDatabase& db, const std::string& uuid) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    // The is_active condition makes a deactivated operator look the same as an unknown uuid: both
    // give no value.
    auto row = detail::query_row(lock->connection(),
                                 "SELECT uuid, full_name, COALESCE(short_code, ''), pin_hash FROM "
                                 "operators WHERE uuid = ?1 AND is_active = 1",
                                 {uuid});
    if (!row) return std::unexpected(sql_context_error("query operator credentials", row.error()));
    if (!*row) return std::optional<OperatorCredentials>{};
    detail::RowReader in(**row);
    OperatorCredentials c;
    c.uuid = in.text();
    c.full_name = in.text();
    c.short_code = in.text();
    // Unlike short_code, a NULL hash is kept apart from an empty one.
    c.pin_hash = in.optional_text();
    if (in.error()) {
        return std::unexpected(sql_context_error("query operator credentials", *in.error()));
    }
    return std::optional<OperatorCredentials>{std::move(c)};
}

}  // namespace operational
