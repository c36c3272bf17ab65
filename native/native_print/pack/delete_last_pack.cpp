#include "native/native_print/pack/delete_last_pack.h"

#include "core/operational/boxes.h"
#include "core/operational/database.h"
#include "native/native_ui/json_values.h"

namespace native_print {
namespace {

common::Result<std::optional<std::int64_t>> latest_live_pack(const operational::SharedDatabase& db,
                                                             std::int64_t product_id) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto rows = operational::query_json_rows(
        **lock,
        "SELECT p.id FROM pack p JOIN boxes b ON b.id = p.box_id WHERE p.nomenclature_id = ?1 "
        "AND p.status != 'Deleted' AND b.status = 'Open' ORDER BY p.id DESC LIMIT 1",
        {product_id});
    if (!rows) return common::fail("read latest active pack", rows.error());
    if (rows->empty()) return std::nullopt;
    return native_ui::json_i64(native_ui::member(rows->front(), "id"));
}

}  // namespace

common::Result<std::int64_t> delete_last_pack(const PrintServices& services,
                                              std::int64_t product_id) {
    auto operation = services.print->begin_print_operation();
    if (!operation) return std::unexpected(operation.error());
    if (product_id < 1) return common::fail("nomenclatureId must be a positive integer");
    const auto& db = *services.station->database();
    auto pack_id = latest_live_pack(db, product_id);
    if (!pack_id) return std::unexpected(pack_id.error());
    if (!*pack_id) return common::fail("в текущем коробе нет упаковок для удаления");
    auto deleted = operational::delete_pack(db, **pack_id);
    if (!deleted) return std::unexpected(deleted.error());
    services.print->forget_last_print_of(**pack_id);
    return **pack_id;
}

}  // namespace native_print
