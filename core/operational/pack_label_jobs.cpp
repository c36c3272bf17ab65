/*
 * Ties print queue rows to packs and boxes through the text of their idempotency keys, and reads
 * from them which label is newest, which failed and which has since been replaced by a later one.
 * The key parser is shared by the lookups that start from a job or a web key, while the SQL builds
 * or matches the same prefixes itself, so a change to a key's form has to be made in both places.
 * Everything here only selects, and a larger row id means a later registration. Functions given
 * the SharedDatabase take its lock themselves and hold it until they return; the one given a
 * connection leaves locking to its caller. A failed query comes back as an error, a missing row as
 * an ordinary answer.
 */
#include "core/operational/pack_label_jobs.h"

#include "core/operational/database.h"
#include "core/operational/detail/rows.h"
#include "core/operational/due_labels.h"

#include <charconv>

namespace operational {

// Strips whichever known prefix matches and parses the rest strictly, so a key with anything
// unexpected in it yields none rather than a wrong pack. For example "native-repeat:12:x" gives
// 12, while "record-pack:12:x" and "record-repeat:12:" give none.
std::optional<std::int64_t> pack_of_label_key(std::string_view key) {
    bool repeat = false;
    if (key.starts_with(kWebPackLabelKey))
        key.remove_prefix(kWebPackLabelKey.size());
    else if (key.starts_with(kNativePackLabelKey))
        key.remove_prefix(kNativePackLabelKey.size());
    else if (key.starts_with(kWebPackRepeatKey))
        key.remove_prefix(kWebPackRepeatKey.size()), repeat = true;
    else if (key.starts_with(kNativePackRepeatKey))
        key.remove_prefix(kNativePackRepeatKey.size()), repeat = true;
    else
        return std::nullopt;
    std::int64_t id = 0;
    const char* last = key.data() + key.size();
    // from_chars skips no blanks, takes no plus sign and reports overflow through ec, so an empty,
    // blank-led or oversized id is refused below. It does read a minus sign, which is why the id
    // is also tested for being positive.
    const auto [end, ec] = std::from_chars(key.data(), last, id);
    if (ec != std::errc{} || id <= 0) return std::nullopt;
    // A repeat's id is followed by ":<n>"; a pack's own label key ends with its id.
    if (repeat ? (last - end < 2 || *end != ':') : end != last) return std::nullopt;
    return id;
}

// Works in two steps: the job's key is turned into a pack or box id, then the queue is searched
// for a newer accepted job under the keys of that same item. The state of the job asked about is
// not looked at, so judging whether it needed replacing is left to the caller.
common::Result<std::optional<std::string>> later_pack_label(sqlite::Connection& conn,
                                                            std::string_view job_id) {
    auto job = detail::query_row(
        conn, "SELECT id, idempotency_key FROM printer_delivery_jobs WHERE job_id = ?1",
        {std::string(job_id)});
    if (!job)
        return std::unexpected(sql_context_error("failed to read the label job", job.error()));
    // An unknown job id is no error: it reads as having no later label, as does a job without a
    // key.
    if (!*job) return std::nullopt;
    const auto row_id = detail::int_of((**job)[0]);
    if (!row_id) return std::unexpected(row_id.error());
    const auto key = detail::optional_text_of((**job)[1]);
    if (!key) return std::unexpected(key.error());
    const auto pack = *key ? pack_of_label_key(**key) : std::nullopt;
    const auto box = *key && !pack ? box_of_label_key(**key) : std::nullopt;
    if (!pack && !box) return std::nullopt;
    const std::string id = std::to_string(pack ? *pack : *box);
    // A box's labels: the web road's own and its repeats, and the native station's box label.
    const std::string own = std::string(pack ? kWebPackLabelKey : kWebBoxLabelKey) + id;
    const std::string native = std::string(pack ? kNativePackLabelKey : "native-box:") + id;
    // The closing colon keeps ids apart in the prefix match: "record-repeat:1:" does not match
    // "record-repeat:12:3", which a bare "record-repeat:1" would.
    const std::string repeat = std::string(pack ? kWebPackRepeatKey : kWebBoxRepeatKey) + id + ":";
    // For a box this is the same prefix again, so that one statement with five parameters serves
    // both kinds of item.
    const std::string native_repeat = pack ? std::string(kNativePackRepeatKey) + id + ":" : repeat;
    // Own keys are compared whole and repeats by prefix, since a repeat's ending differs from
    // press to press. The id bound leaves out the job itself and older ones: if job 5 failed and
    // jobs 3 and 8 were accepted, the answer is 8, and with only 3 accepted there is none.
    auto later = detail::query_row(
        conn,
        "SELECT job_id FROM printer_delivery_jobs WHERE id > ?1 AND state = 'accepted' AND "
        "(idempotency_key IN (?2, ?3) OR substr(idempotency_key, 1, length(?4)) = ?4 OR "
        "substr(idempotency_key, 1, length(?5)) = ?5) ORDER BY id DESC LIMIT 1",
        {*row_id, own, native, repeat, native_repeat});
    if (!later)
        return std::unexpected(
            sql_context_error("failed to look for a later label", later.error()));
    if (!*later) return std::nullopt;
    auto later_id = detail::text_of((**later)[0]);
    if (!later_id) return std::unexpected(later_id.error());
    return std::optional<std::string>(std::move(*later_id));
}

common::Result<std::optional<std::string>> later_pack_label(const SharedDatabase& db,
                                                            std::string_view job_id) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    return later_pack_label(lock->connection(), job_id);
}

// Picks the newest job first and looks at its pack afterwards. The order matters: joining the pack
// into the first query would let an older label step forward when the newest one's pack is
// deleted.
common::Result<std::optional<NewestPackLabel>> newest_pack_label(const SharedDatabase& db) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto& conn = lock->connection();
    auto job = detail::query_row(
        conn,
        "SELECT job_id, idempotency_key, state, last_error, created_at_ms FROM "
        "printer_delivery_jobs WHERE substr(idempotency_key, 1, length(?1)) = ?1 OR "
        "substr(idempotency_key, 1, length(?2)) = ?2 ORDER BY id DESC LIMIT 1",
        {std::string(kWebPackLabelKey), std::string(kNativePackLabelKey)});
    if (!job)
        return std::unexpected(sql_context_error("failed to read the last label", job.error()));
    if (!*job) return std::nullopt;
    const auto& row = **job;
    NewestPackLabel label;
    auto job_id = detail::text_of(row[0]);
    auto key = detail::text_of(row[1]);
    auto state = detail::text_of(row[2]);
    auto last_error = detail::optional_text_of(row[3]);
    auto created = detail::int_of(row[4]);
    if (!job_id || !key || !state || !last_error || !created)
        return common::fail("failed to read the last label: a stored job row is malformed");
    // The SQL matched the prefix alone, so a key whose remainder is no valid id can still get this
    // far; it ends the search with none.
    const auto pack = pack_of_label_key(*key);
    if (!pack) return std::nullopt;
    auto found = detail::query_row(conn, "SELECT number, status FROM pack WHERE id = ?1", {*pack});
    if (!found)
        return std::unexpected(
            sql_context_error("failed to read the last label's pack", found.error()));
    if (!*found) return std::nullopt;
    auto number = detail::text_of((**found)[0]);
    auto status = detail::optional_text_of((**found)[1]);
    if (!number || !status)
        return common::fail("failed to read the last label's pack: its row is malformed");
    // A null status compares unequal to the text, so a pack without a status counts as live.
    if (*status == "Deleted") return std::nullopt;
    label.job_id = std::move(*job_id);
    label.pack_id = *pack;
    label.number = std::move(*number);
    label.state = std::move(*state);
    label.last_error = std::move(*last_error);
    label.created_at_ms = *created;
    return label;
}

// Keys other than a web pack's own label pass before the lock is taken, repeats among them,
// because their prefix differs. The native job blocks in whatever state it is, failed and
// cancelled included; a native repeat alone does not, as only the station's own label key is
// looked up.
common::Status check_no_native_label_job(const SharedDatabase& db, std::string_view key) {
    if (!key.starts_with(kWebPackLabelKey)) return common::ok();
    const auto pack = pack_of_label_key(key);
    if (!pack) return common::ok();
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto row = detail::query_row(
        lock->connection(),
        "SELECT state FROM printer_delivery_jobs WHERE idempotency_key = ?1 ORDER BY id DESC "
        "LIMIT 1",
        {std::string(kNativePackLabelKey) + std::to_string(*pack)});
    if (!row)
        return std::unexpected(
            sql_context_error("failed to look for the native label job", row.error()));
    if (!*row) return common::ok();
    // An unreadable state still refuses the label and is merely worded as "unknown", because the
    // row's existence is what decides.
    auto state = detail::text_of((**row)[0]);
    return common::fail("pack " + std::to_string(*pack) +
                        " already has a label job of the native station (" +
                        state.value_or("unknown") + ")");
}

// Runs one query for each id under a single lock. One row that cannot be read fails the whole
// call, so a caller gets no partial map.
common::Result<std::map<std::int64_t, PackLabelFacts>> pack_label_facts(
    const SharedDatabase& db, const std::vector<std::int64_t>& pack_ids) {
    std::map<std::int64_t, PackLabelFacts> facts;
    if (pack_ids.empty()) return facts;
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    for (const std::int64_t id : pack_ids) {
        // A repeated id whose facts were already read costs no second query.
        if (facts.contains(id)) continue;
        // The left join keeps a pack whose product row is gone; its name then arrives as null and
        // becomes an empty string.
        auto row = detail::query_row(lock->connection(),
                                     "SELECT n.name, p.number, p.weight_netto FROM pack p LEFT "
                                     "JOIN nomenclature n ON n.id = p.nomenclature_id WHERE p.id "
                                     "= ?1",
                                     {id});
        if (!row) return std::unexpected(sql_context_error("failed to read the pack", row.error()));
        if (!*row) continue;
        // The reader is called in the order of the selected columns, so the two must be changed
        // together. Its error is tested once after the last column, before anything enters the
        // map.
        detail::RowReader in(**row);
        PackLabelFacts pack;
        pack.product_name = in.optional_text().value_or("");
        pack.number = in.text();
        pack.net_weight_kg = in.real();
        if (in.error()) return std::unexpected(*in.error());
        facts.emplace(id, std::move(pack));
    }
    return facts;
}

// Matches the whole key without regard to printer or state, so repeats, which have keys of their
// own, are not found through the pack's label key.
common::Result<std::optional<std::string>> newest_label_job(const SharedDatabase& db,
                                                            std::string_view key) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto row = detail::query_row(lock->connection(),
                                 "SELECT job_id FROM printer_delivery_jobs WHERE idempotency_key = "
                                 "?1 ORDER BY id DESC LIMIT 1",
                                 {std::string(key)});
    if (!row)
        return std::unexpected(sql_context_error("failed to read the label job", row.error()));
    if (!*row) return std::nullopt;
    auto job_id = detail::text_of((**row)[0]);
    if (!job_id) return std::unexpected(job_id.error());
    return std::optional<std::string>(std::move(*job_id));
}

// Takes the newest job under this printer and key, and only then asks whether it failed.
common::Result<std::optional<std::string>> failed_label_job(const SharedDatabase& db,
                                                            std::string_view physical_key,
                                                            std::string_view key) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto row = detail::query_row(lock->connection(),
                                 "SELECT job_id, state FROM printer_delivery_jobs WHERE "
                                 "physical_key = ?1 AND idempotency_key = ?2 ORDER BY id DESC "
                                 "LIMIT 1",
                                 {std::string(physical_key), std::string(key)});
    if (!row)
        return std::unexpected(sql_context_error("failed to read the label job", row.error()));
    if (!*row) return std::nullopt;
    auto state = detail::text_of((**row)[1]);
    if (!state) return std::unexpected(state.error());
    // The state is tested here and not in the WHERE clause, so a newer job hides an older failure:
    // with job 5 failed and job 9 queued the answer is none, whereas filtering in SQL would return
    // 5 and invite sending it again beside 9.
    if (*state != "failed") return std::nullopt;
    auto job_id = detail::text_of((**row)[0]);
    if (!job_id) return std::unexpected(job_id.error());
    return std::optional<std::string>(std::move(*job_id));
}

}  // namespace operational
