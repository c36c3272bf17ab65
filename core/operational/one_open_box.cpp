/*
 * Finds an open box that holds packs of another product and refuses a record beside it. The query
 * runs on the caller's connection, so refuse_beside_open_box can repeat it inside the record's own
 * transaction, while the SharedDatabase form takes the lock for a single read.
 */
#include "core/operational/one_open_box.h"

#include "core/operational/database.h"
#include "core/operational/detail/rows.h"

namespace operational {

// `IS NOT ?1` also holds for NULL, so a box that names no product counts as another product's and
// comes back with product id 0; `!=` would pass it over.
common::Result<std::optional<OpenBoxElsewhere>> open_box_of_another_product(
    sqlite::Connection& conn, std::int64_t product) {
    constexpr std::string_view kContext = "read open box of another product";
    // The open boxes are few whatever the day recorded (an index holds only them), and only
    // the box found is counted.
    auto row = detail::query_row(
        conn,
        "SELECT b.id, b.number, COALESCE(b.nomenclature_id, 0), n.name, (SELECT "
        "t.nomenclature_name "
        "FROM print_jobs t WHERE t.nomenclature_id = b.nomenclature_id ORDER BY t.id DESC LIMIT "
        "1), (SELECT COUNT(*) FROM pack p WHERE p.box_id = b.id AND p.status != 'Deleted'), "
        "CASE WHEN n.id IS NOT NULL THEN COALESCE(n.templates_box_label, 0) > 0 ELSE EXISTS "
        "(SELECT 1 FROM native_box_label_sources s WHERE s.box_id = b.id AND s.box_number = "
        "b.number AND s.document_json IS NOT NULL) END FROM boxes b LEFT JOIN nomenclature n ON "
        "n.id = b.nomenclature_id WHERE b.status = 'Open' AND "
        "b.nomenclature_id IS NOT ?1 AND EXISTS (SELECT 1 FROM pack p WHERE p.box_id = b.id AND "
        "p.status != 'Deleted') ORDER BY b.id DESC LIMIT 1",
        {product});
    if (!row) return std::unexpected(sql_context_error(kContext, row.error()));
    if (!*row) return std::optional<OpenBoxElsewhere>{};
    // The reads follow the order of the SELECT's columns; a column added there needs its read at
    // the same place here.
    detail::RowReader in(**row);
    OpenBoxElsewhere box;
    box.box_id = in.integer();
    box.box_number = in.text();
    box.product_id = in.integer();
    const auto catalogue_name = in.optional_text();
    const auto task_name = in.optional_text();
    box.packs = in.integer();
    box.has_box_label = in.integer() != 0;
    // One check after all the reads covers each of them, before the box is used.
    if (in.error()) return std::unexpected(sql_context_error(kContext, *in.error()));
    box.product_in_catalogue = catalogue_name.has_value();
    box.product_name = catalogue_name.value_or(task_name.value_or(""));
    return std::optional<OpenBoxElsewhere>{std::move(box)};
}

common::Result<std::optional<OpenBoxElsewhere>> open_box_of_another_product(
    const SharedDatabase& db, std::int64_t product) {
    // The lock ends with this call, so the answer may be out of date by the time a record is
    // written.
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    return open_box_of_another_product(lock->connection(), product);
}

RecordPackCheck refuse_beside_open_box(std::int64_t product,
                                       std::optional<OpenBoxElsewhere>& found) {
    // `found` is captured by reference and must outlive the returned check.
    return [product, &found](sqlite::Connection& conn) -> common::Status {
        auto open = open_box_of_another_product(conn, product);
        if (!open) return std::unexpected(open.error());
        // Assigned even when there is no such box, which clears what an earlier run left; a failed
        // read leaves it as it was.
        found = std::move(*open);
        if (found) return common::fail(std::string(kBoxOfAnotherProductOpen));
        return common::ok();
    };
}

}  // namespace operational
