#include "core/operational/unlabelled_packs.h"

#include "core/common/text.h"
#include "core/operational/database.h"
#include "core/operational/detail/rows.h"
#include "core/operational/detail/write_transaction.h"
#include "core/operational/due_labels.h"

#include <algorithm>
#include <iterator>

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

namespace {

constexpr std::int64_t kListed = 50;

// The newest job under the label's own key (any printer) tells what became of it; a label is
// listed while it has none, or that one failed or may be on paper. Every job lookup is one
// probe of the key index.
constexpr std::string_view kOwedPacksSql =
    "SELECT 'pack' AS kind, p.id, p.number, p.nomenclature_id, n.name AS product_name, "
    "p.weight_netto, p.weight_brutto, p.barcode_value, b.number AS box_number, p.created_at, "
    "p.production_date, p.expiration_date, p.batch, r.reason AS label_refusal, CASE WHEN "
    "f.state = 'failed' THEN COALESCE(f.last_error, '') END AS label_failure, CASE WHEN f.state "
    "= 'uncertain' THEN COALESCE(f.last_error, '') END AS label_uncertain, CASE WHEN f.id IS "
    "NULL AND r.pack_id IS NULL AND d.run = ?1 THEN 'not-sent' END AS label_unsent, "
    "f.job_id AS label_job, d.label_key, d.request_key, d.run = ?1 AS this_run, d.id AS due_id "
    "FROM due_labels d "
    "JOIN pack p ON p.id = d.item_id LEFT JOIN boxes b ON b.id = p.box_id LEFT JOIN "
    "nomenclature n ON n.id = p.nomenclature_id LEFT JOIN pack_label_refusals r ON r.pack_id "
    "= p.id LEFT JOIN printer_delivery_jobs f ON f.id = (SELECT j.id FROM "
    "printer_delivery_jobs j WHERE j.idempotency_key = d.label_key ORDER BY j.id DESC LIMIT 1) "
    "WHERE d.settled IS NULL AND d.kind = 'pack' AND p.status != 'Deleted' AND (f.id IS NULL "
    "OR f.state IN ('failed', 'uncertain')) AND NOT EXISTS (SELECT 1 FROM "
    "printer_delivery_jobs j WHERE j.idempotency_key = 'native-pack:' || p.id) ORDER BY d.id "
    "DESC LIMIT ?2";

// A box's label carries what the box was closed with, and the dates and batch its packs were
// weighed under (those of its newest live pack).
constexpr std::string_view kOwedBoxesSql =
    "SELECT 'box' AS kind, b.id, b.number, b.nomenclature_id, n.name AS product_name, "
    "COALESCE(b.weight_netto, 0) AS weight_netto, COALESCE(b.weight_brutto, 0) AS "
    "weight_brutto, NULL AS barcode_value, b.number AS box_number, COALESCE(b.updated_at, "
    "b.created_at) AS created_at, "
    "lp.production_date, lp.expiration_date, lp.batch, (SELECT COUNT(*) FROM pack c WHERE "
    "c.box_id = b.id AND c.status != 'Deleted') AS packs, COALESCE(n.close_box_counter, 0) AS "
    "\"limit\", d.refusal AS label_refusal, CASE WHEN f.state = 'failed' THEN "
    "COALESCE(f.last_error, '') END AS label_failure, CASE WHEN f.state = 'uncertain' THEN "
    "COALESCE(f.last_error, '') END AS label_uncertain, CASE WHEN f.id IS NULL AND d.refusal "
    "IS NULL AND d.run = ?1 THEN 'not-sent' END AS label_unsent, f.job_id AS label_job, "
    "d.label_key, d.request_key, d.run = ?1 AS this_run, d.id AS due_id FROM due_labels d JOIN "
    "boxes b ON b.id = "
    "d.item_id LEFT JOIN nomenclature n ON n.id = b.nomenclature_id LEFT JOIN pack lp ON lp.id "
    "= (SELECT MAX(c.id) FROM pack c WHERE c.box_id = b.id AND c.status != 'Deleted') LEFT "
    "JOIN printer_delivery_jobs f ON f.id = (SELECT j.id FROM printer_delivery_jobs j WHERE "
    "j.idempotency_key = d.label_key ORDER BY j.id DESC LIMIT 1) WHERE d.settled IS NULL AND "
    "d.kind = 'box' AND b.status != 'Deleted' AND (f.id IS NULL OR f.state IN ('failed', "
    "'uncertain')) ORDER BY d.id DESC LIMIT ?2";

// Packs of the days before the ledger: a pack is left out once any label of it was taken (its
// own job on any printer, or a repeat), while one of its jobs is still under way or may be on
// paper, and when the native station holds its label ("+" keeps the state index, which would
// walk every accepted job, out of the repeats' key range).
constexpr std::string_view kEarlierPacksSql =
    "SELECT 'pack' AS kind, p.id, p.number, p.nomenclature_id, n.name AS product_name, "
    "p.weight_netto, p.weight_brutto, p.barcode_value, b.number AS box_number, p.created_at, "
    "p.production_date, p.expiration_date, p.batch, r.reason AS label_refusal, CASE WHEN f.id "
    "IS NOT NULL THEN COALESCE(f.last_error, '') END AS label_failure, NULL AS "
    "label_uncertain, NULL AS label_unsent, f.job_id AS label_job, 'record-pack:' || p.id AS "
    "label_key, NULL AS "
    "request_key, 0 AS this_run FROM pack p LEFT JOIN boxes b ON b.id = p.box_id LEFT JOIN "
    "nomenclature n ON n.id = p.nomenclature_id LEFT JOIN pack_label_refusals r ON r.pack_id = "
    "p.id LEFT JOIN printer_delivery_jobs f ON f.id = (SELECT j.id FROM printer_delivery_jobs "
    "j WHERE j.idempotency_key = 'record-pack:' || p.id ORDER BY j.id DESC LIMIT 1) WHERE "
    "p.status != 'Deleted' AND p.created_at >= datetime('now', '-1 day') AND NOT EXISTS "
    "(SELECT 1 FROM due_labels d WHERE d.label_key = 'record-pack:' || p.id) AND (f.id IS "
    "NULL OR f.state = 'failed') AND (f.id IS NOT NULL OR r.pack_id IS NOT NULL OR p.id <= "
    "?1) AND NOT EXISTS (SELECT 1 FROM printer_delivery_jobs j WHERE j.idempotency_key IN "
    "('record-pack:' || p.id, 'native-pack:' || p.id) AND (j.state = 'accepted' OR "
    "j.idempotency_key = 'native-pack:' || p.id)) AND NOT EXISTS (SELECT 1 FROM "
    "printer_delivery_jobs j WHERE +j.state = 'accepted' AND ((j.idempotency_key > "
    "'record-repeat:' || p.id || ':' AND j.idempotency_key < 'record-repeat:' || p.id || "
    "';') OR (j.idempotency_key > 'native-repeat:' || p.id || ':' AND j.idempotency_key < "
    "'native-repeat:' || p.id || ';'))) AND NOT EXISTS (SELECT 1 FROM pack_label_dismissals "
    "d WHERE d.pack_id = p.id) ORDER BY p.id DESC LIMIT ?2";

}  // namespace

common::Result<json::Json> unlabelled_packs(const SharedDatabase& db, const RunStart& start,
                                            std::string_view run) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto& conn = lock->connection();
    auto packs = query_json_rows(conn, kOwedPacksSql, {std::string(run), kListed});
    if (!packs) return std::unexpected(packs.error());
    auto boxes = query_json_rows(conn, kOwedBoxesSql, {std::string(run), kListed});
    if (!boxes) return std::unexpected(boxes.error());
    // Owed labels newest first, packs and boxes as they became due.
    std::vector<json::Json> owed;
    owed.reserve(packs->size() + boxes->size());
    std::merge(std::make_move_iterator(packs->begin()), std::make_move_iterator(packs->end()),
               std::make_move_iterator(boxes->begin()), std::make_move_iterator(boxes->end()),
               std::back_inserter(owed), [](const json::Json& a, const json::Json& b) {
                   return a["due_id"].get<std::int64_t>() > b["due_id"].get<std::int64_t>();
               });
    if (owed.size() > static_cast<std::size_t>(kListed)) owed.resize(kListed);
    json::Json out = json::Json::array();
    for (auto& row : owed) {
        row.erase("due_id");
        row["this_run"] = row["this_run"].get<std::int64_t>() != 0;
        out.push_back(std::move(row));
    }
    const auto left = kListed - static_cast<std::int64_t>(out.size());
    if (left <= 0) return out;
    auto earlier = query_json_rows(conn, kEarlierPacksSql, {start.last_pack_id, left});
    if (!earlier) return std::unexpected(earlier.error());
    for (auto& row : *earlier) {
        row["this_run"] = false;
        out.push_back(std::move(row));
    }
    return out;
}

common::Status dismiss_unlabelled_pack(const SharedDatabase& db, std::int64_t pack_id) {
    if (pack_id <= 0) return common::fail("packId must be a positive integer");
    auto tx = detail::WriteTransaction::begin(db, "failed to dismiss unlabelled pack");
    if (!tx) return std::unexpected(tx.error());
    auto done = detail::execute(
        tx->conn(), "INSERT OR IGNORE INTO pack_label_dismissals (pack_id) VALUES (?1)", {pack_id});
    if (!done) {
        return std::unexpected(
            sql_context_error("failed to dismiss unlabelled pack", done.error()));
    }
    auto declined = detail::execute(tx->conn(),
                                    "UPDATE due_labels SET settled = 'declined', settled_at = "
                                    "strftime('%Y-%m-%d %H:%M:%f', 'now') WHERE label_key = ?1 "
                                    "AND settled IS NULL",
                                    {pack_label_key(pack_id)});
    if (!declined) {
        return std::unexpected(
            sql_context_error("failed to dismiss unlabelled pack", declined.error()));
    }
    return tx->commit("failed to dismiss unlabelled pack");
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
