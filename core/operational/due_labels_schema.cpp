#include "core/operational/due_labels_schema.h"

#include "core/operational/detail/rows.h"
#include "core/operational/owed_labels.h"
#include "core/operational/schema.h"

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>

namespace operational {
namespace {

constexpr std::string_view kContext = "failed to bring the owed labels up to date";

common::Status failed(const common::Error& cause) {
    return common::fail(std::string(kContext), cause);
}

// The part of `key` after `at` characters, up to the next ':'.
std::string id_between(std::string_view key, int from) {
    return fmt::format("substr({0}, {1}, instr(substr({0}, {1}), ':') - 1)", key, from);
}

// The ledger key of the pallet a sheet's key names by `part`: "#<id>", or the pallet's number.
std::string pallet_key_sql(const std::string& part) {
    return fmt::format(
        "CASE WHEN substr({0}, 1, 1) = '#' THEN 'record-pallet:' || substr({0}, 2) ELSE (SELECT "
        "'record-pallet:' || p.id FROM pallet p WHERE p.number = {0}) END",
        part);
}

// The ledger's own triggers, kept in one place with the key they settle by. The first form of
// the printed trigger knew neither the native station's box repeats nor pallet sheets.
std::string triggers_sql() {
    const std::string key = due_label_key_sql("NEW.idempotency_key");
    return fmt::format(R"sql(
BEGIN IMMEDIATE;
DROP TRIGGER IF EXISTS due_labels_printed;
CREATE TRIGGER IF NOT EXISTS due_labels_settled_printed
AFTER UPDATE OF state ON printer_delivery_jobs
WHEN NEW.state = 'accepted' AND NEW.idempotency_key IS NOT NULL
BEGIN
    UPDATE due_labels SET settled = 'printed', settled_at = strftime('%Y-%m-%d %H:%M:%f', 'now')
    WHERE settled IS NULL AND label_key = {0};
END;
CREATE TRIGGER IF NOT EXISTS due_labels_may_be_on_paper
AFTER UPDATE OF state ON printer_delivery_jobs
WHEN NEW.state = 'uncertain' AND NEW.idempotency_key IS NOT NULL
BEGIN
    UPDATE due_labels SET may_be_on_paper = 1, answer = NULL, answered_at = NULL
    WHERE settled IS NULL AND label_key = {0};
END;
COMMIT;
)sql",
                       key);
}

common::Status in_transaction(sqlite::Connection& conn,
                              const std::function<common::Status()>& steps) {
    auto tx = sqlite::Transaction::begin(conn, sqlite::Begin::Immediate);
    if (!tx) return failed(tx.error());
    if (auto s = steps(); !s) return s;
    if (auto s = tx->commit(); !s) return failed(s.error());
    return common::ok();
}

common::Status exec(sqlite::Connection& conn, std::string_view sql) {
    if (auto s = conn.exec(sql); !s) return failed(s.error());
    return common::ok();
}

// A ledger of an earlier form is made again in this version's form with every row it holds: the
// first form checks its kinds without pallets and has no origin; the second checks its kinds
// and settlements by IN lists, which SQLite checks with a temporary b-tree at every insert,
// where this form's OR chains of the same meaning are a few comparisons.
common::Status widen(sqlite::Connection& conn) {
    return in_transaction(conn, [&]() -> common::Status {
        auto row = detail::query_row(
            conn, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'due_labels'");
        if (!row) return failed(row.error());
        if (!*row) return common::ok();
        auto sql = detail::text_of((**row)[0]);
        if (!sql) return failed(sql.error());
        if (sql->find("kind = 'pack' OR") != std::string::npos) return common::ok();
        const bool first_form = sql->find("'pallet'") == std::string::npos;
        // The old table's triggers on other tables name it; the ledger's triggers are made
        // again after this step, the deletion ones by the totals script.
        for (std::string_view step : {"DROP TRIGGER IF EXISTS due_labels_printed",
                                      "DROP TRIGGER IF EXISTS due_labels_settled_printed",
                                      "DROP TRIGGER IF EXISTS due_labels_may_be_on_paper",
                                      "DROP TRIGGER IF EXISTS due_labels_pack_deleted",
                                      "DROP TRIGGER IF EXISTS due_labels_box_deleted",
                                      "ALTER TABLE due_labels RENAME TO due_labels_earlier_form"}) {
            if (auto s = exec(conn, step); !s) return s;
        }
        if (auto s = exec(conn, kDueLabelsTableSql); !s) return s;
        const std::string_view copy =
            first_form
                ? "INSERT INTO due_labels (id, label_key, kind, item_id, request_key, run, "
                  "refusal, created_at, settled, settled_at) SELECT id, label_key, kind, item_id, "
                  "request_key, run, refusal, created_at, settled, settled_at FROM "
                  "due_labels_earlier_form"
                : "INSERT INTO due_labels (id, label_key, kind, item_id, request_key, run, "
                  "refusal, created_at, settled, settled_at, origin, may_be_on_paper, answer, "
                  "answered_at) SELECT id, label_key, kind, item_id, request_key, run, refusal, "
                  "created_at, settled, settled_at, origin, may_be_on_paper, answer, answered_at "
                  "FROM due_labels_earlier_form";
        // An id once given is never given again, though its row is gone.
        for (std::string_view step : std::initializer_list<std::string_view>{
                 copy,
                 "INSERT INTO sqlite_sequence (name, seq) SELECT 'due_labels', seq FROM "
                 "sqlite_sequence WHERE name = 'due_labels_earlier_form' AND NOT EXISTS (SELECT 1 "
                 "FROM sqlite_sequence WHERE name = 'due_labels')",
                 "UPDATE sqlite_sequence SET seq = max(seq, (SELECT seq FROM sqlite_sequence WHERE "
                 "name = 'due_labels_earlier_form')) WHERE name = 'due_labels'",
                 "DELETE FROM sqlite_sequence WHERE name = 'due_labels_earlier_form'",
                 "DROP TABLE due_labels_earlier_form",
                 "CREATE INDEX IF NOT EXISTS idx_due_labels_open ON due_labels (id) WHERE settled "
                 "IS NULL"}) {
            if (auto s = exec(conn, step); !s) return s;
        }
        return common::ok();
    });
}

// What owed a label before the ledger did, for the last day: the web road's packs with no label
// taken, and the native station's own label jobs that did not reach paper for sure.
constexpr std::string_view kWebPacksSql =
    "INSERT OR IGNORE INTO due_labels (label_key, kind, item_id, origin) SELECT 'record-pack:' || "
    "p.id, 'pack', p.id, 'web' FROM pack p WHERE p.id >= ?1 AND p.status != 'Deleted' AND "
    "p.created_at >= datetime('now', '-1 day') AND NOT EXISTS (SELECT 1 FROM "
    "pack_label_dismissals d WHERE d.pack_id = p.id) AND NOT EXISTS (SELECT 1 FROM "
    "printer_delivery_jobs j WHERE j.idempotency_key = 'native-pack:' || p.id) AND NOT EXISTS "
    "(SELECT 1 FROM printer_delivery_jobs j WHERE (j.idempotency_key = 'record-pack:' || p.id OR "
    "(j.idempotency_key > 'record-repeat:' || p.id || ':' AND j.idempotency_key < "
    "'record-repeat:' || p.id || ';')) AND (j.state = 'accepted' OR j.state IN ('queued', "
    "'rendering', 'sending', 'uncertain')))";

constexpr std::string_view kNativeJobsSql =
    "SELECT j.idempotency_key, j.state FROM printer_delivery_jobs j WHERE j.state IN ('failed', "
    "'uncertain', 'queued', 'rendering', 'sending') AND j.created_at_ms >= ?1 AND "
    "((j.idempotency_key > 'native-pack:' AND j.idempotency_key < 'native-pack;') OR "
    "(j.idempotency_key > 'native-box:' AND j.idempotency_key < 'native-box;') OR "
    "(j.idempotency_key > 'native-pallet:' AND j.idempotency_key < 'native-pallet;')) ORDER BY "
    "j.id";

// The first pack of the last day: the newest pack older than that is found walking back from
// the newest, so the look-up reads the day's packs and ends there however long the table is.
common::Result<std::int64_t> first_pack_of_the_day(sqlite::Connection& conn) {
    auto older = detail::query_row(
        conn,
        "SELECT id FROM pack WHERE created_at < datetime('now', '-1 day') ORDER BY id DESC "
        "LIMIT 1");
    if (!older) return std::unexpected(older.error());
    if (!*older) return std::int64_t{1};
    auto id = detail::int_of((**older)[0]);
    if (!id) return std::unexpected(id.error());
    return *id + 1;
}

// The ledger's kind and item of a native label job's key; none for a key of no item.
struct NativeItem {
    std::string label_key;
    std::string kind;
    std::int64_t id = 0;
};

common::Result<std::optional<NativeItem>> native_item(sqlite::Connection& conn,
                                                      std::string_view key) {
    auto label = label_key_of_job(conn, key);
    if (!label) return std::unexpected(label.error());
    if (!*label) return std::optional<NativeItem>{};
    const auto colon = (*label)->find(':');
    const std::string kind = (*label)->substr(0, colon) == "record-pack"  ? "pack"
                             : (*label)->substr(0, colon) == "record-box" ? "box"
                                                                          : "pallet";
    std::int64_t id = 0;
    const std::string_view rest = std::string_view(**label).substr(colon + 1);
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), id);
    if (ec != std::errc{} || end != rest.data() + rest.size() || id <= 0)
        return std::optional<NativeItem>{};
    return std::optional<NativeItem>{NativeItem{**label, kind, id}};
}

common::Status backfill(sqlite::Connection& conn) {
    return in_transaction(conn, [&]() -> common::Status {
        auto done = detail::query_row(conn, "SELECT 1 FROM due_labels_backfill WHERE id = 1");
        if (!done) return failed(done.error());
        if (*done) return common::ok();
        auto first = first_pack_of_the_day(conn);
        if (!first) return failed(first.error());
        if (auto s = detail::execute(conn, kWebPacksSql, {*first}); !s) return failed(s.error());
        const std::int64_t day_ago =
            std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch() - std::chrono::hours(24))
                .count();
        auto jobs = detail::query_rows(conn, kNativeJobsSql, {day_ago});
        if (!jobs) return failed(jobs.error());
        for (const auto& job : *jobs) {
            auto key = detail::text_of(job[0]);
            auto state = detail::text_of(job[1]);
            if (!key || !state) return failed(key ? state.error() : key.error());
            auto item = native_item(conn, *key);
            if (!item) return failed(item.error());
            if (!*item) continue;
            // A label given since (a repeat of it, on any printer) is owed no more.
            auto printed = label_accepted(conn, (*item)->kind, (*item)->id);
            if (!printed) return failed(printed.error());
            if (*printed) continue;
            auto owed = detail::execute(
                conn,
                "INSERT INTO due_labels (label_key, kind, item_id, origin, may_be_on_paper) "
                "VALUES (?1, ?2, ?3, 'native', ?4) ON CONFLICT(label_key) DO UPDATE SET "
                "may_be_on_paper = max(may_be_on_paper, excluded.may_be_on_paper) WHERE "
                "settled IS NULL AND origin = 'native'",
                {(*item)->label_key, (*item)->kind, (*item)->id,
                 std::int64_t{*state == "failed" || *state == "queued" ? 0 : 1}});
            if (!owed) return failed(owed.error());
            // Its item gone since: not owed after all.
            auto live = owed_label(conn, (*item)->label_key);
            if (!live) return failed(live.error());
            if (!*live) {
                auto gone = detail::execute(
                    conn, "DELETE FROM due_labels WHERE label_key = ?1 AND settled IS NULL",
                    {(*item)->label_key});
                if (!gone) return failed(gone.error());
            }
        }
        if (auto s = detail::execute(conn, "INSERT INTO due_labels_backfill (id) VALUES (1)"); !s)
            return failed(s.error());
        return common::ok();
    });
}

}  // namespace

std::string due_label_key_sql(std::string_view key) {
    const std::string k(key);
    return fmt::format(
        "CASE WHEN substr({0}, 1, 12) = 'record-pack:' THEN {0} "
        "WHEN substr({0}, 1, 11) = 'record-box:' THEN {0} "
        "WHEN substr({0}, 1, 12) = 'native-pack:' THEN 'record-pack:' || substr({0}, 13) "
        "WHEN substr({0}, 1, 11) = 'native-box:' THEN 'record-box:' || substr({0}, 12) "
        "WHEN substr({0}, 1, 14) = 'native-pallet:' THEN {1} "
        "WHEN substr({0}, 1, 18) = 'native-repeat:box:' THEN 'record-box:' || {2} "
        "WHEN substr({0}, 1, 21) = 'native-repeat:pallet:' THEN {3} "
        "WHEN substr({0}, 1, 14) IN ('record-repeat:', 'native-repeat:') THEN 'record-pack:' || "
        "{4} "
        "WHEN substr({0}, 1, 18) = 'record-box-repeat:' THEN 'record-box:' || {2} END",
        k, pallet_key_sql(fmt::format("substr({}, 15)", k)), id_between(k, 19),
        pallet_key_sql(id_between(k, 22)), id_between(k, 15));
}

common::Status migrate_due_labels(sqlite::Connection& conn) {
    if (auto s = widen(conn); !s) return s;
    if (auto s = conn.exec(triggers_sql()); !s) {
        if (conn.in_transaction()) (void)conn.exec("ROLLBACK");
        return failed(s.error());
    }
    return backfill(conn);
}

}  // namespace operational
