/*
 * Tells which labels are still owed and how each stands. An open row of due_labels is joined by
 * read_label with its live item and the newest print job among the item's keys, and standing_of
 * draws the standing from these. The list and the single look-up both go through read_label, so
 * they agree on what is no longer owed. Functions that take a connection run under the caller's
 * lock or transaction; those that take a SharedDatabase lock it themselves. Only answer_no_copy
 * writes.
 */
#include "core/operational/owed_labels.h"

#include "core/operational/database.h"
#include "core/operational/detail/rows.h"
#include "core/operational/due_labels.h"
#include "core/operational/due_labels_schema.h"

#include <charconv>
#include <utility>

namespace operational {
namespace {

constexpr std::string_view kRead = "read owed labels";

common::Error read_error(const common::Error& cause) {
    return sql_context_error(std::string(kRead), cause);
}

// The keys that carry the label of one item: its own label under either station's key, and the
// repeats of it (a key range each; ';' follows ':' in every collation SQLite uses).
struct LabelKeys {
    std::string own_a, own_b;
    // Prefixes that end in ':', the lower ends of the key ranges.
    std::string repeats_a, repeats_b;
};

// Gives the open upper end of a prefix's range; the prefix must end in ':'. From
// "record-repeat:12:" to "record-repeat:12;" lies "record-repeat:12:3" but not
// "record-repeat:120:1", since '0' sorts before ':'.
std::string after(std::string prefix) {
    prefix.back() = ';';
    return prefix;
}

// Any kind but "pack" and "box" is taken as a pallet. A pallet's jobs may be keyed by its number
// or by '#' and its id, so both forms are given: number A7 with id 4 has "native-pallet:A7" and
// "native-pallet:#4".
LabelKeys keys_of(std::string_view kind, std::int64_t id, const std::string& pallet_number) {
    const std::string n = std::to_string(id);
    if (kind == "pack")
        return {"record-pack:" + n, "native-pack:" + n, "record-repeat:" + n + ":",
                "native-repeat:" + n + ":"};
    if (kind == "box")
        return {"record-box:" + n, "native-box:" + n, "record-box-repeat:" + n + ":",
                "native-repeat:box:" + n + ":"};
    return {"native-pallet:" + pallet_number, "native-pallet:#" + n,
            "native-repeat:pallet:" + pallet_number + ":", "native-repeat:pallet:#" + n + ":"};
}

// Two keys and two key ranges of the key index; the newest by registration first.
constexpr std::string_view kLabelJobsSql =
    "SELECT job_id, idempotency_key, state, COALESCE(last_error, ''), connection FROM "
    "printer_delivery_jobs WHERE (idempotency_key IN (?1, ?2) OR (idempotency_key > ?3 AND "
    "idempotency_key < ?4) OR (idempotency_key > ?5 AND idempotency_key < ?6))";

// With `accepted_only` any accepted job will do, so no order is asked for. The unary plus in
// `+state` keeps SQLite from choosing an index on the state, and the search stays on the few keys
// of the item.
common::Result<std::optional<LabelJob>> newest_job(sqlite::Connection& conn, const LabelKeys& keys,
                                                   bool accepted_only = false) {
    auto stmt = conn.prepare_cached(
        std::string(kLabelJobsSql) +
        (accepted_only ? " AND +state = 'accepted' LIMIT 1" : " ORDER BY id DESC LIMIT 1"));
    if (!stmt) return std::unexpected(read_error(stmt.error()));
    // The order follows ?1 to ?6: the two own keys, then the lower and upper end of each repeat
    // range.
    if (auto s = (*stmt)->bind_all({keys.own_a, keys.own_b, keys.repeats_a, after(keys.repeats_a),
                                    keys.repeats_b, after(keys.repeats_b)});
        !s)
        return std::unexpected(read_error(s.error()));
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(read_error(row.error()));
    if (!*row) return std::optional<LabelJob>{};
    return std::optional<LabelJob>{LabelJob{(*stmt)->column_text(0), (*stmt)->column_text(1),
                                            (*stmt)->column_text(2), (*stmt)->column_text(3),
                                            (*stmt)->column_text(4)}};
}

// The item's number and product while it is live; none once deleted or gone.
struct ItemFacts {
    std::string number;
    std::string product_name;
    std::optional<std::string> refusal;  // a pack's stored refusal
};

// A pack or box marked 'Deleted' gives none though its row remains; a pallet is gone only with its
// row. The product name is empty for a pallet and for a product missing from the catalogue.
common::Result<std::optional<ItemFacts>> item_facts(sqlite::Connection& conn, std::string_view kind,
                                                    std::int64_t id) {
    const char* sql =
        kind == "pack"
            ? "SELECT p.number, COALESCE(n.name, ''), r.reason FROM pack p LEFT JOIN nomenclature "
              "n ON n.id = p.nomenclature_id LEFT JOIN pack_label_refusals r ON r.pack_id = p.id "
              "WHERE p.id = ?1 AND p.status != 'Deleted'"
        : kind == "box"
            ? "SELECT b.number, COALESCE(n.name, ''), NULL FROM boxes b LEFT JOIN nomenclature n "
              "ON n.id = b.nomenclature_id WHERE b.id = ?1 AND b.status != 'Deleted'"
            : "SELECT number, '', NULL FROM pallet WHERE id = ?1";
    auto stmt = conn.prepare_cached(sql);
    if (!stmt) return std::unexpected(read_error(stmt.error()));
    if (auto s = (*stmt)->bind_all({id}); !s) return std::unexpected(read_error(s.error()));
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(read_error(row.error()));
    if (!*row) return std::optional<ItemFacts>{};
    return std::optional<ItemFacts>{ItemFacts{(*stmt)->column_text(0), (*stmt)->column_text(1),
                                              (*stmt)->column_optional_text(2)}};
}

bool on_its_way(const LabelJob& job) {
    return job.state == "queued" || job.state == "rendering" || job.state == "sending";
}

// The order of the tests decides. A job on its way comes before the paper mark, and the mark
// before the newest job's failure: if one job ended uncertain and a repeat then failed, the label
// may still be on paper. The job, refusal and mark must be filled in before the call.
OwedStanding standing_of(const OwedLabel& label) {
    if (!label.job) return label.refusal ? OwedStanding::refused : OwedStanding::not_sent;
    if (on_its_way(*label.job)) return OwedStanding::on_its_way;
    if (label.may_be_on_paper || label.job->state == "uncertain")
        return OwedStanding::may_be_on_paper;
    return OwedStanding::not_printed;
}

// read_label takes these columns by position, so both change together. The trailing space lets a
// WHERE clause be appended.
constexpr std::string_view kColumns =
    "SELECT id, label_key, kind, item_id, origin, request_key, run, created_at, refusal, "
    "may_be_on_paper, answer IS NOT NULL FROM due_labels ";

// The owed label of one ledger row read by kColumns, with its item and newest job; none when its
// item is gone.
common::Result<std::optional<OwedLabel>> read_label(sqlite::Connection& conn,
                                                    const detail::Row& row) {
    detail::RowReader in(row);
    OwedLabel label;
    label.due_id = in.integer();
    label.label_key = in.text();
    label.kind = in.text();
    label.item_id = in.integer();
    // Any origin other than "native" is read as web.
    label.origin = in.text() == "native" ? LabelOrigin::native : LabelOrigin::web;
    label.request_key = in.optional_text();
    label.run = in.text();
    label.created_at = in.text();
    label.refusal = in.optional_text();
    label.may_be_on_paper = in.integer() != 0;
    label.answered = in.integer() != 0;
    if (in.error()) return std::unexpected(read_error(*in.error()));
    auto facts = item_facts(conn, label.kind, label.item_id);
    if (!facts) return std::unexpected(facts.error());
    // None here means not owed, not an error; callers skip the row.
    if (!*facts) return std::optional<OwedLabel>{};
    label.number = std::move((*facts)->number);
    label.product_name = std::move((*facts)->product_name);
    // The reason in the ledger goes first; the one stored with a pack only fills a gap.
    if (!label.refusal) label.refusal = std::move((*facts)->refusal);
    // The number must be set by now, because a pallet's keys are built from it.
    auto job = newest_job(conn, keys_of(label.kind, label.item_id, label.number));
    if (!job) return std::unexpected(job.error());
    // Printed before its row was written (a label owed from before the ledger): owed no more.
    if (*job && (*job)->state == "accepted") return std::optional<OwedLabel>{};
    label.job = std::move(*job);
    label.standing = standing_of(label);
    return std::optional<OwedLabel>{std::move(label)};
}

// The rest of the key must be a positive decimal id and nothing more: "record-pack:12" gives pack
// 12, while "record-pack:12:3", "record-pack:0" and an id too large for 64 bits are refused. On
// false, `kind` and `id` are left untouched.
bool kind_of_key(std::string_view key, std::string_view& kind, std::int64_t& id) {
    for (const auto& [prefix, name] :
         {std::pair{std::string_view("record-pack:"), std::string_view("pack")},
          std::pair{std::string_view("record-box:"), std::string_view("box")},
          std::pair{kPalletLabelKey, std::string_view("pallet")}}) {
        if (!key.starts_with(prefix)) continue;
        const auto rest = key.substr(prefix.size());
        std::int64_t value = 0;
        const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        if (ec != std::errc{} || end != rest.data() + rest.size() || value <= 0) return false;
        kind = name;
        id = value;
        return true;
    }
    return false;
}

}  // namespace

std::string pallet_label_key(std::int64_t pallet_id) {
    return std::string(kPalletLabelKey) + std::to_string(pallet_id);
}

// These are the words stored in the `origin` column; the filter of owed_labels compares with them
// and read_label reads them back.
std::string_view origin_text(LabelOrigin origin) {
    return origin == LabelOrigin::native ? "native" : "web";
}

// `total` counts each label that passes the filters, also those beyond the limit: five labels
// under a limit of 2 give total 5 and two entries. A limit of 0 means no limit. An error on one
// label fails the whole list.
common::Result<OwedLabels> owed_labels(sqlite::Connection& conn, const OwedQuery& query) {
    // The open rows alone, by the index that holds only them.
    std::string sql(kColumns);
    sql += "WHERE settled IS NULL";
    if (query.origin) sql += " AND origin = ?1";
    sql += query.oldest_first ? " ORDER BY id" : " ORDER BY id DESC";
    // The parameter is bound only when the text above holds ?1.
    auto rows = query.origin
                    ? detail::query_rows(conn, sql, {std::string(origin_text(*query.origin))})
                    : detail::query_rows(conn, sql);
    if (!rows) return std::unexpected(read_error(rows.error()));
    OwedLabels out;
    for (const auto& row : *rows) {
        auto label = read_label(conn, row);
        if (!label) return std::unexpected(label.error());
        // Labels whose item is gone or whose newest job was accepted are left out of the total
        // too.
        if (!*label) continue;
        if (!query.on_their_way && (*label)->standing == OwedStanding::on_its_way) continue;
        if (!query.answered && (*label)->answered) continue;
        ++out.total;
        if (query.limit == 0 || out.labels.size() < query.limit)
            out.labels.push_back(std::move(**label));
    }
    return out;
}

common::Result<OwedLabels> owed_labels(const SharedDatabase& db, const OwedQuery& query) {
    // Held until the list is complete, so the rows and the look-ups for each label run under one
    // lock.
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    return owed_labels(lock->connection(), query);
}

// None for a key with no open row, and also for an open row that read_label finds no longer owed.
// The backfill in due_labels_schema.cpp deletes the row it has written on such an answer, so a new
// ground for none would remove rows there as well.
common::Result<std::optional<OwedLabel>> owed_label(sqlite::Connection& conn,
                                                    std::string_view label_key) {
    auto row =
        detail::query_row(conn, std::string(kColumns) + "WHERE label_key = ?1 AND settled IS NULL",
                          {std::string(label_key)});
    if (!row) return std::unexpected(read_error(row.error()));
    if (!*row) return std::optional<OwedLabel>{};
    return read_label(conn, **row);
}

// Evaluates the very expression the ledger's triggers settle by, so both name the same label for a
// job: "native-repeat:box:7:2" gives "record-box:7". The connection is needed because a pallet's
// number is looked up in the pallet table.
common::Result<std::optional<std::string>> label_key_of_job(sqlite::Connection& conn,
                                                            std::string_view job_key) {
    auto stmt = conn.prepare_cached("SELECT " + due_label_key_sql("?1"));
    if (!stmt) return std::unexpected(read_error(stmt.error()));
    if (auto s = (*stmt)->bind_all({std::string(job_key)}); !s)
        return std::unexpected(read_error(s.error()));
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(read_error(row.error()));
    if (!*row) return std::optional<std::string>{};
    return (*stmt)->column_optional_text(0);
}

common::Result<std::optional<LabelJob>> newest_job_of_label(sqlite::Connection& conn,
                                                            std::string_view kind,
                                                            std::int64_t item_id) {
    std::string number;
    // Only a pallet's keys need the number, so packs and boxes skip the look-up. For a pallet that
    // is gone the number stays empty, and the keys with '#' and its id remain to find its jobs by.
    if (kind == "pallet") {
        auto facts = item_facts(conn, kind, item_id);
        if (!facts) return std::unexpected(facts.error());
        if (*facts) number = (*facts)->number;
    }
    return newest_job(conn, keys_of(kind, item_id, number));
}

// Asks whether any job of the item was accepted, not how the newest one stands: an accepted label
// followed by a failed repeat still answers true. The backfill relies on this to pass over labels
// already given.
common::Result<bool> label_accepted(sqlite::Connection& conn, std::string_view kind,
                                    std::int64_t item_id) {
    auto facts = item_facts(conn, kind, item_id);
    if (!facts) return std::unexpected(facts.error());
    auto job = newest_job(conn, keys_of(kind, item_id, *facts ? (*facts)->number : ""), true);
    if (!job) return std::unexpected(job.error());
    return job->has_value();
}

// A job whose key names no item has a NULL ledger key, which equals nothing, so it is counted. A
// settled row still counts as being in the ledger, so its jobs are not.
common::Result<std::int64_t> jobs_outside_ledger_waiting(sqlite::Connection& conn) {
    // By the state index: the jobs that wait are few, however many were accepted.
    auto row = detail::query_row(
        conn,
        "SELECT COUNT(*) FROM printer_delivery_jobs j WHERE j.state IN ('failed', "
        "'uncertain') AND NOT EXISTS (SELECT 1 FROM due_labels d WHERE d.label_key = " +
            due_label_key_sql("j.idempotency_key") + ")");
    if (!row) return std::unexpected(read_error(row.error()));
    // COUNT always yields one row, so the row is read without a test for none.
    auto n = detail::int_of((**row)[0]);
    if (!n) return std::unexpected(read_error(n.error()));
    return *n;
}

// Keeps the operator's answer without settling the label: it stays owed, and owed_labels shows it
// only when the query asks for answered ones. The trigger on uncertain jobs clears the answer
// again, so a later doubtful print raises the question anew. A well-formed key with no open row
// changes nothing and still succeeds.
common::Status answer_no_copy(const SharedDatabase& db, std::string_view label_key) {
    std::string_view kind;
    std::int64_t id = 0;
    // Only the form of the key is checked, before the lock is taken; the parsed kind and id are
    // not used further.
    if (!kind_of_key(label_key, kind, id))
        return common::fail("labelKey must name a pack's, a box's or a pallet's label");
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto done = detail::execute(lock->connection(),
                                "UPDATE due_labels SET answer = 'no-copy', answered_at = "
                                "strftime('%Y-%m-%d %H:%M:%f', 'now') WHERE label_key = ?1 AND "
                                "settled IS NULL",
                                {std::string(label_key)});
    if (!done) return std::unexpected(sql_context_error("failed to keep the answer", done.error()));
    return common::ok();
}

}  // namespace operational
