/*
 * Picks a product's newest live pack in an open box with one query and takes it back. The lookup
 * alone answers what would be deleted; the deletion repeats it under the print operation flag,
 * marks the pack deleted in the database, and only then drops it from the print state and the pan.
 * A refused deletion therefore leaves the in-memory state as it was.
 */
#include "native/native_print/pack/delete_last_pack.h"

#include "core/operational/boxes.h"
#include "core/operational/database.h"
#include "native/native_ui/json_values.h"

namespace native_print {
namespace {

common::Result<std::optional<LastPack>> latest_live_pack(const operational::SharedDatabase& db,
                                                         std::int64_t product_id) {
    if (product_id < 1) return common::fail("nomenclatureId must be a positive integer");
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto rows = operational::query_json_rows(
        **lock,
        "SELECT p.id, p.number FROM pack p JOIN boxes b ON b.id = p.box_id WHERE "
        "p.nomenclature_id = ?1 AND p.status != 'Deleted' AND b.status = 'Open' ORDER BY p.id "
        "DESC LIMIT 1",
        {product_id});
    if (!rows) return common::fail("read latest active pack", rows.error());
    if (rows->empty()) return std::nullopt;
    const auto& row = rows->front();
    const auto id = native_ui::json_i64(native_ui::member(row, "id"));
    // A row whose id cannot be read as an integer counts as no pack, not as an error.
    if (!id) return std::nullopt;
    const auto& number = native_ui::member(row, "number");
    return LastPack{*id, number.is_string() ? number.get<std::string>() : std::string()};
}

}  // namespace

common::Result<std::optional<LastPack>> find_last_pack(const PrintServices& services,
                                                       std::int64_t product_id) {
    return latest_live_pack(*services.station->database(), product_id);
}

common::Result<std::int64_t> delete_last_pack(const PrintServices& services,
                                              std::int64_t product_id,
                                              std::optional<std::int64_t> named) {
    auto operation = services.print->begin_print_operation();
    if (!operation) return std::unexpected(operation.error());
    const auto& db = *services.station->database();
    // The lookup runs even when `named` is given, so a bad product id or a failed read refuses a
    // named deletion too. Its database lock ends with the call, before delete_pack is given the
    // same database.
    auto last = latest_live_pack(db, product_id);
    if (!last) return std::unexpected(last.error());
    if (!named && !*last) return common::fail("в текущем коробе нет упаковок для удаления");
    // `*last` may be empty here only when `named` is set, since the check above has returned
    // otherwise.
    const std::int64_t pack_id = named ? *named : (*last)->id;
    auto deleted = operational::delete_pack(db, pack_id);
    if (!deleted) return std::unexpected(deleted.error());
    services.print->forget_last_print_of(pack_id);
    // No pack of the load on the pan any more: a press on that load records without asking.
    if (const auto pan = services.station->pan()) pan->forget_pack(pack_id);
    return pack_id;
}

}  // namespace native_print
