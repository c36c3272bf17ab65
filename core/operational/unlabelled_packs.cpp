#include "core/operational/unlabelled_packs.h"

#include "core/common/text.h"
#include "core/operational/database.h"
#include "core/operational/detail/rows.h"

namespace operational {

common::Result<RunStart> read_run_start(const SharedDatabase& db) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto row = detail::query_row(lock->connection(), "SELECT COALESCE(MAX(id), 0) FROM pack");
    if (!row)
        return std::unexpected(sql_context_error("failed to read the last pack", row.error()));
    if (!*row || (*row)->empty()) return RunStart{};
    auto id = detail::int_of((**row)[0]);
    if (!id) return std::unexpected(id.error());
    return RunStart{*id};
}

common::Result<json::Json> unlabelled_packs(const SharedDatabase& db, const RunStart& run,
                                            const UnsentLabels& unsent) {
    // Each list of packs as one JSON array, which the query reads with json_each.
    const std::string page_closed = json::Json(unsent.page_closed).dump();
    const std::string overdue = json::Json(unsent.overdue).dump();
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    // The newest web-road label job of each pack (f) tells whether its label went out; a pack
    // is left out once any label of it was taken (its own job on any printer, or a repeat),
    // while one of its jobs is still under way or may be on paper, and when the native station
    // holds its label (that station's queue answers for it). Every job lookup is one probe of
    // the key index: equal keys, and a key range for the repeats ("+" keeps the state index,
    // which would walk every accepted job, out of it).
    auto rows = query_json_rows(
        lock->connection(),
        "SELECT p.id, p.number, p.nomenclature_id, n.name AS product_name, p.weight_netto, "
        "p.weight_brutto, p.barcode_value, b.number AS box_number, p.created_at, "
        "p.production_date, p.expiration_date, p.batch, r.reason AS label_refusal, CASE WHEN "
        "f.id IS NOT NULL THEN COALESCE(f.last_error, '') END AS label_failure, CASE WHEN f.id "
        "IS NULL AND r.pack_id IS NULL AND p.id > ?1 THEN CASE WHEN p.id IN (SELECT value FROM "
        "json_each(?2)) THEN 'page-closed' WHEN p.id IN (SELECT value FROM json_each(?3)) THEN "
        "'overdue' END END AS label_unsent FROM pack p "
        "LEFT JOIN boxes b ON b.id = p.box_id LEFT JOIN nomenclature n ON n.id = "
        "p.nomenclature_id LEFT JOIN pack_label_refusals r ON r.pack_id = p.id LEFT JOIN "
        "printer_delivery_jobs f ON f.id = (SELECT j.id FROM printer_delivery_jobs j WHERE "
        "j.idempotency_key = 'record-pack:' || p.id ORDER BY j.id DESC LIMIT 1) WHERE "
        "p.status != 'Deleted' AND p.created_at >= datetime('now', '-1 day') AND (f.id IS NULL "
        "OR f.state = 'failed') AND (f.id IS NOT NULL OR r.pack_id IS NOT NULL OR p.id <= ?1 OR "
        "p.id IN (SELECT value FROM json_each(?2)) OR p.id IN (SELECT value FROM json_each(?3))) "
        "AND NOT EXISTS (SELECT 1 FROM printer_delivery_jobs j WHERE j.idempotency_key IN "
        "('record-pack:' || p.id, 'native-pack:' || p.id) AND (j.state = 'accepted' OR "
        "j.idempotency_key = 'native-pack:' || p.id)) AND NOT EXISTS (SELECT 1 FROM "
        "printer_delivery_jobs j WHERE +j.state = 'accepted' AND ((j.idempotency_key > "
        "'record-repeat:' || p.id || ':' AND j.idempotency_key < 'record-repeat:' || p.id || "
        "';') OR (j.idempotency_key > 'native-repeat:' || p.id || ':' AND j.idempotency_key < "
        "'native-repeat:' || p.id || ';'))) AND NOT EXISTS (SELECT 1 FROM pack_label_dismissals "
        "d WHERE d.pack_id = p.id) ORDER BY p.id DESC LIMIT 50",
        {run.last_pack_id, page_closed, overdue});
    if (!rows) return std::unexpected(rows.error());
    return json::Json(std::move(*rows));
}

common::Status dismiss_unlabelled_pack(const SharedDatabase& db, std::int64_t pack_id) {
    if (pack_id <= 0) return common::fail("packId must be a positive integer");
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto done = detail::execute(lock->connection(),
                                "INSERT OR IGNORE INTO pack_label_dismissals (pack_id) VALUES (?1)",
                                {pack_id});
    if (!done) {
        return std::unexpected(
            sql_context_error("failed to dismiss unlabelled pack", done.error()));
    }
    return common::ok();
}

common::Status note_pack_label_refusal(const SharedDatabase& db, std::int64_t pack_id,
                                       std::string_view reason) {
    if (pack_id <= 0) return common::fail("packId must be a positive integer");
    if (reason.empty()) return common::fail("reason must not be empty");
    reason = common::first_bytes(reason, kMaxLabelRefusalBytes);
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto done = detail::execute(lock->connection(),
                                "INSERT INTO pack_label_refusals (pack_id, reason) VALUES (?1, ?2) "
                                "ON CONFLICT(pack_id) DO UPDATE SET reason = excluded.reason, "
                                "refused_at = CURRENT_TIMESTAMP",
                                {pack_id, std::string(reason)});
    if (!done) {
        return std::unexpected(
            sql_context_error("failed to store the label refusal", done.error()));
    }
    return common::ok();
}

}  // namespace operational
