/*
 * Lists the labels still owed on the web road, reads one pack's label data, and records a user's
 * dismissal or a refusal of a pack label. The list takes its order and standings from the owed
 * labels ledger and reads the pack or box itself only for the entries it shows. Packs and their
 * ledger entries are tied together by the key from pack_label_key. Each function takes the shared
 * lock for its whole run, directly or through a write transaction.
 */
#include "core/operational/unlabelled_packs.h"

#include "core/common/text.h"
#include "core/operational/database.h"
#include "core/operational/detail/rows.h"
#include "core/operational/detail/write_transaction.h"
#include "core/operational/due_labels.h"
#include "core/operational/owed_labels.h"

#include <algorithm>

namespace operational {

namespace {

// What the page draws an owed label from: the pack as it was recorded, or the box as it was
// closed with the dates and batch of its newest live pack.
constexpr std::string_view kPackSql =
    "SELECT 'pack' AS kind, p.id, p.number, p.nomenclature_id, n.name AS product_name, "
    "p.weight_netto, p.weight_brutto, p.barcode_value, b.number AS box_number, p.created_at, "
    "p.production_date, p.expiration_date, p.batch FROM pack p LEFT JOIN boxes b ON b.id = "
    "p.box_id LEFT JOIN nomenclature n ON n.id = p.nomenclature_id WHERE p.id = ?1";

// For a box with packs 5, 8 and 9 where 9 is 'Deleted', the dates and batch come from pack 8 and
// packs is 2. The LEFT JOINs keep a box with no live pack: its dates and batch are null and packs
// is 0. "limit" is quoted because LIMIT is an SQL keyword.
constexpr std::string_view kBoxSql =
    "SELECT 'box' AS kind, b.id, b.number, b.nomenclature_id, n.name AS product_name, "
    "COALESCE(b.weight_netto, 0) AS weight_netto, COALESCE(b.weight_brutto, 0) AS "
    "weight_brutto, NULL AS barcode_value, b.number AS box_number, COALESCE(b.updated_at, "
    "b.created_at) AS created_at, lp.production_date, lp.expiration_date, lp.batch, (SELECT "
    "COUNT(*) FROM pack c WHERE c.box_id = b.id AND c.status != 'Deleted') AS packs, "
    "COALESCE(n.close_box_counter, 0) AS \"limit\" FROM boxes b LEFT JOIN nomenclature n ON "
    "n.id = b.nomenclature_id LEFT JOIN pack lp ON lp.id = (SELECT MAX(c.id) FROM pack c WHERE "
    "c.box_id = b.id AND c.status != 'Deleted') WHERE b.id = ?1";

// Presence decides, not the text: an empty text that is present stays an empty string rather than
// null.
json::Json text_or_null(bool present, const std::string& text) {
    return present ? json::Json(text) : json::Json(nullptr);
}

// The ledger's word for what became of a listed label, as the page reads it.
std::string_view standing_text(OwedStanding standing) {
    switch (standing) {
        case OwedStanding::on_its_way:
            return "on_its_way";
        case OwedStanding::not_sent:
            return "not_sent";
        case OwedStanding::refused:
            return "refused";
        case OwedStanding::not_printed:
            return "not_printed";
        case OwedStanding::may_be_on_paper:
            return "may_be_on_paper";
    }
    // Reached only by a value outside the named standings.
    return "not_sent";
}

// Whether the web road lists the owed label: a pack's or a box's, of which the native station
// holds no job (its own queue answers for that one, and the web road's print of it is refused).
bool web_lists(const OwedLabel& label) {
    // Other kinds have no query here, and unlabelled_packs would read them as boxes.
    if (label.kind != "pack" && label.kind != "box") return false;
    return !(label.job && label.job->key.starts_with("native-"));
}

}  // namespace

// Returns {"labels", "total"}, where total also counts the labels beyond the limit: 5 listed
// labels with a limit of 2 give 2 rows and a total of 5. The lock is held from the ledger read to
// the last row, so no other holder of this handle can change the items in between.
common::Result<json::Json> unlabelled_packs(const SharedDatabase& db, std::string_view run,
                                            std::size_t limit) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto& conn = lock->connection();
    // Every owed label of the web road not on its way, newest first; only the shown ones are
    // read whole.
    auto owed = owed_labels(conn, {.origin = LabelOrigin::web});
    if (!owed) return std::unexpected(owed.error());
    json::Json out = json::Json::array();
    std::size_t total = 0;
    for (const auto& label : owed->labels) {
        if (!web_lists(label)) continue;
        ++total;
        // A limit of 0 is treated as 1. The loop goes on past the limit instead of stopping,
        // because total still has to be counted.
        if (out.size() >= std::max<std::size_t>(limit, 1)) continue;
        auto rows =
            query_json_rows(conn, label.kind == "pack" ? kPackSql : kBoxSql, {label.item_id});
        if (!rows) return std::unexpected(rows.error());
        // The ledger entry's pack or box has no row any more, so the label is taken back out of
        // total and uses up none of the limit.
        if (rows->empty()) {
            --total;
            continue;
        }
        json::Json row = std::move(rows->front());
        const auto& job = label.job;
        const bool on_paper = label.standing == OwedStanding::may_be_on_paper;
        // The job's last error goes into just one of two fields: label_uncertain when the label
        // may be on paper, label_failure otherwise. Without a job both are null.
        const std::string cause = job ? job->last_error : std::string();
        row["label_standing"] = standing_text(label.standing);
        row["label_job_state"] = job ? json::Json(job->state) : json::Json(nullptr);
        row["label_refusal"] = label.refusal ? json::Json(*label.refusal) : json::Json(nullptr);
        row["label_failure"] = text_or_null(job && !on_paper, cause);
        row["label_uncertain"] = text_or_null(job && on_paper, cause);
        // Set only for a label of the given run that has neither a job nor a refusal; one left
        // from another run gets null here and false in this_run.
        row["label_unsent"] = text_or_null(!job && !label.refusal && label.run == run, "not-sent");
        row["label_job"] = job ? json::Json(job->job_id) : json::Json(nullptr);
        row["label_key"] = label.label_key;
        row["request_key"] =
            label.request_key ? json::Json(*label.request_key) : json::Json(nullptr);
        row["this_run"] = label.run == run;
        out.push_back(std::move(row));
    }
    return json::Json{{"labels", std::move(out)}, {"total", total}};
}

// An unknown or deleted pack gives an empty optional, not an error; errors are kept for a failed
// lock or query.
common::Result<std::optional<json::Json>> pack_label_row(const SharedDatabase& db,
                                                         std::int64_t pack_id) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto& conn = lock->connection();
    // kPackSql does not look at status, so deleted packs have to be turned away here first.
    auto live = detail::query_row(conn, "SELECT 1 FROM pack WHERE id = ?1 AND status != 'Deleted'",
                                  {pack_id});
    if (!live) return std::unexpected(sql_context_error("read owed labels", live.error()));
    if (!*live) return std::optional<json::Json>{};
    auto rows = query_json_rows(conn, kPackSql, {pack_id});
    if (!rows) return std::unexpected(rows.error());
    if (rows->empty()) return std::optional<json::Json>{};
    json::Json row = std::move(rows->front());
    row["label_key"] = pack_label_key(pack_id);
    return std::optional<json::Json>{std::move(row)};
}

// Writes the dismissal and settles the ledger entry in one transaction, and commits only when both
// statements succeeded, so neither is stored without the other.
common::Status dismiss_unlabelled_pack(const SharedDatabase& db, std::int64_t pack_id) {
    if (pack_id <= 0) return common::fail("packId must be a positive integer");
    auto tx = detail::WriteTransaction::begin(db, "failed to dismiss unlabelled pack");
    if (!tx) return std::unexpected(tx.error());
    // OR IGNORE lets a pack that is already dismissed be dismissed again without an error.
    auto done = detail::execute(
        tx->conn(), "INSERT OR IGNORE INTO pack_label_dismissals (pack_id) VALUES (?1)", {pack_id});
    if (!done) {
        return std::unexpected(
            sql_context_error("failed to dismiss unlabelled pack", done.error()));
    }
    // "settled IS NULL" leaves an entry that is already settled with its first outcome and time.
    // Matching no entry is not an error.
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

// Keeps one refusal per pack: a later one replaces the reason and the time of the earlier. It is a
// single statement, which SQLite runs as a transaction of its own, so no write transaction is
// opened.
common::Status note_pack_label_refusal(const SharedDatabase& db, std::int64_t pack_id,
                                       std::string_view reason) {
    if (pack_id <= 0) return common::fail("packId must be a positive integer");
    if (reason.empty()) return common::fail("reason must not be empty");
    // Bounds the stored text; the empty check above has already run on the full reason.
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
