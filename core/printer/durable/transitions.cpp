/*
 * Moves print jobs through their states in printer_delivery_jobs: registration inserts a row, the
 * mark functions record each delivery step, cancelling and retrying act on a stored row, and
 * load_job turns a row back into a configuration and an action. The mark and cancel updates name
 * the state they may leave in their WHERE clause, so the count of changed rows tells whether the
 * move was allowed. Functions that take the store hold its mutex until they return; helpers that
 * take a connection leave locking to their caller. An acceptance also clears the printer data of
 * older accepted jobs, guided by the store's KeptPayloads.
 */
#include "core/common/uuid.h"
#include "core/operational/due_labels.h"
#include "core/printer/durable/rows.h"
#include "core/printer/durable/store.h"
#include "core/printer/model/text.h"

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <span>

namespace printer::durable {

namespace {

// How load_job ends the cause of a job whose printer data was dropped.
constexpr std::string_view kDataNotKept = " is no longer kept";

sql::Value text_value(JobState state) {
    return std::string(state_text(state));
}

// An action as its row stores it. `payload` only points into the action it was made from, so that
// action must live until the statement that writes the row has run; `kind` and `json` are copies
// of their own.
struct EncodedAction {
    std::string kind;
    std::string json;
    std::span<const std::uint8_t> payload;
};

// The kind texts written here are the ones decode_action compares with, so a rename on one side
// leaves stored rows that cannot be read back. Raw data has no metadata and stores "{}", which
// decode_action does not read.
common::Result<EncodedAction> encode_action(const PrintAction& action) {
    if (auto* r = std::get_if<RawAction>(&action)) return EncodedAction{"raw", "{}", r->data};
    if (auto* b = std::get_if<DriverBitmapAction>(&action))
        return EncodedAction{"driver-bitmap",
                             bitmap_metadata_to_json(b->width_dots, b->height_dots).dump(),
                             b->rows};
    if (auto* p = std::get_if<DriverPageAction>(&action))
        return EncodedAction{"driver-page", page_metadata_to_json(p->page).dump(), p->rows};
    if (std::holds_alternative<ProbeAction>(action))
        return common::fail("probe jobs are not persisted");
    // Every alternative without a branch above ends here, so a new kind of action is refused with
    // this text until it gets a branch of its own.
    return common::fail("status jobs are not persisted");
}

// Reads the state of one job; nullopt when there is no row.
common::Result<std::optional<std::string>> read_state(sql::Connection& db, std::string_view job_id,
                                                      std::string_view ctx) {
    // Two levels of result: an error when the query itself fails, under the caller's `ctx`, and an
    // empty optional when it ran and found nothing. Callers test both before they use the text.
    auto stmt = db.prepare_cached("SELECT state FROM printer_delivery_jobs WHERE job_id = ?1");
    if (!stmt) return common::fail(ctx, stmt.error());
    if (auto s = (*stmt)->bind_all({std::string(job_id)}); !s) return common::fail(ctx, s.error());
    auto row = (*stmt)->step();
    if (!row) return common::fail(ctx, row.error());
    if (!*row) return std::optional<std::string>{};
    return std::optional<std::string>{(*stmt)->column_text(0)};
}

// For callers that already hold the store's mutex. retry_job must use this overload: the public
// one locks the same mutex, which is not recursive, and would also be outside the steps retry_job
// has already ordered.
common::Result<DurableJob> load_job(sql::Connection& db, std::string_view job_id) {
    auto stmt = db.prepare(
        "SELECT config_json, action_kind, action_json, payload, payload_bytes FROM "
        "printer_delivery_jobs WHERE job_id = ?1");
    if (!stmt) return common::fail("load durable print job", stmt.error());
    if (auto s = stmt->bind_all({std::string(job_id)}); !s)
        return common::fail("load durable print job", s.error());
    auto row = stmt->step();
    if (!row) return common::fail("load durable print job", row.error());
    if (!*row)
        return common::fail("load durable print job", "no row for job " + std::string(job_id));
    // Dropping the data empties `payload` but leaves `payload_bytes`, and the two together tell
    // what happened: 0 bytes beside a stored size of 1200 is a dropped payload, while 0 beside 0
    // is a job registered with no data, which still loads.
    auto payload = stmt->column_blob(3);
    // Only the row of an accepted job beyond the kept ones is left without its data.
    if (payload.bytes.empty() && stmt->column_int64(4) > 0)
        return common::fail(
            "load durable print job",
            "the printer data of job " + std::string(job_id) + std::string(kDataNotKept));
    return detail::decode_job(std::string(job_id), stmt->column_text(0), stmt->column_text(1),
                              stmt->column_text(2), payload.bytes);
}

// The job just accepted joins the kept ones; the oldest beyond kKeptPayloadJobs and
// kKeptPayloadBytes lose their data, kPayloadsDroppedTogether or more at a time, in a commit of
// their own after the acceptance's: the acceptance stands whatever becomes of it.
void drop_payloads_beyond_kept(sql::Connection& db, KeptPayloads& kept, std::string_view job_id) {
    // A failure up to here leaves the job out of the list and its data in the table; the list is
    // built anew from the table when the store is next opened.
    auto found = db.prepare_cached(
        "SELECT id, length(payload) FROM printer_delivery_jobs WHERE job_id = ?1");
    if (!found || !(*found)->bind_all({std::string(job_id)})) return;
    auto row = (*found)->step();
    if (!row || !*row) return;
    // A job without data has nothing to drop later, so it takes no place among the kept ones.
    if (const std::int64_t bytes = (*found)->column_int64(1); bytes > 0) {
        kept.jobs.push_back({(*found)->column_int64(0), bytes});
        kept.bytes += bytes;
    }
    (*found)->reset();
    // Slack applies to the count alone. With a slack of 31, 1,031 jobs are left as they are and
    // the 1,032nd starts a drop; the loop below, with a slack of 0, then takes the 32 oldest and
    // leaves 1,000. One byte over 64 MiB starts a drop whatever the count. The size() > 1 test is
    // what spares the newest job when it alone is over the byte limit.
    const auto over = [&](std::size_t slack) {
        return kept.jobs.size() > 1 &&
               (kept.jobs.size() > kKeptPayloadJobs + slack || kept.bytes > kKeptPayloadBytes);
    };
    if (!over(kPayloadsDroppedTogether - 1)) return;
    // The jobs leave the list before the table is written, so they are held here until the commit
    // shows that the list was right to let them go.
    std::vector<KeptPayloads::Job> dropped;
    while (over(0)) {
        dropped.push_back(kept.jobs.front());
        kept.bytes -= kept.jobs.front().bytes;
        kept.jobs.pop_front();
    }
    // Goes backwards because push_front reverses the order: with A and B dropped and C now in
    // front, pushing B and then A gives A, B, C again, oldest first. The byte total is restored
    // along with them.
    const auto put_back = [&] {
        for (auto it = dropped.rbegin(); it != dropped.rend(); ++it) {
            kept.jobs.push_front(*it);
            kept.bytes += it->bytes;
        }
    };
    // The acceptance's own update has been committed by now, so this is a transaction of its own.
    // All the dropped jobs go in it together: a failure at any of them rolls back the others, and
    // the list put back still matches the table.
    auto transaction = sql::Transaction::begin(db, sql::Begin::Immediate);
    if (!transaction) return put_back();
    // Only a row that is still accepted loses its data; in any other state a retry might have to
    // send it. `payload_bytes` is left alone because load_job needs it to tell dropped data from
    // empty data.
    auto drop = db.prepare_cached(
        "UPDATE printer_delivery_jobs SET payload = zeroblob(0) WHERE id = ?1 AND state = ?2");
    if (!drop) return put_back();
    for (const auto& job : dropped)
        if (!(*drop)->execute({job.row, text_value(JobState::Accepted)})) return put_back();
    if (!transaction->commit()) return put_back();
}

// One step of the walk down the accepted jobs older than the kept ones (KeptPayloads::older),
// newest first by the state index: the data of those of them that still hold it is cleared, but
// for a job accepted in this run, which is one of the kept ones whatever its age. The walk moves
// on only once its step is committed.
void drop_older_payloads(sql::Connection& db, KeptPayloads& kept) {
    // Once the walk has passed the oldest job, this test is all that is left of it for the rest of
    // the run.
    if (!kept.older) return;
    // Continues strictly below the last position in the order (creation time, id), both falling.
    // From the position (5000, 17) it takes rows created at 5000 with an id under 17, then rows
    // created before 5000, so jobs of the same millisecond are neither skipped nor read twice. The
    // first bound on created_at_ms follows from the bracketed condition; it is there as a plain
    // range on the indexed column.
    auto older = db.prepare_cached(
        "SELECT id, created_at_ms, length(payload) FROM printer_delivery_jobs WHERE state = ?1 "
        "AND created_at_ms <= ?2 AND (created_at_ms < ?2 OR id < ?3) ORDER BY created_at_ms "
        "DESC, id DESC LIMIT ?4");
    if (!older || !(*older)->bind_all({text_value(JobState::Accepted), kept.older->created_at_ms,
                                       kept.older->row,
                                       static_cast<std::int64_t>(kOlderJobsLookedAtTogether)}))
        return;
    // The last row looked at, whether its data is cleared or not, so that a stretch of rows
    // without data is walked past and not read again.
    std::optional<KeptPayloads::Position> next;
    std::vector<std::int64_t> held;
    std::int64_t held_bytes = 0;
    std::size_t looked_at = 0;
    // The step ends below the oldest: fewer rows than it asked for.
    bool passed = false;
    // The limits are tested before a row is read, so the row that crosses the byte limit is still
    // taken. Of three rows of 600 KiB the first two go in this step (1,200 KiB) and the third
    // waits for the next; a single row of 5 MiB goes whole, which keeps the walk from sticking at
    // it.
    while (held.size() < kOlderPayloadsDroppedTogether &&
           held_bytes < kOlderPayloadBytesDroppedTogether) {
        auto row = (*older)->step();
        // The position has not moved, so the next acceptance tries the same rows again.
        if (!row) return (void)(*older)->reset();
        if (!*row) {
            // A full read of 256 rows may have more below it, a shorter one has not. With 300
            // older jobs and no data among them, the first step reads 256 and goes on; the second
            // reads 44 and ends the walk. With exactly 256, the second step reads none, which ends
            // it as well.
            passed = looked_at < kOlderJobsLookedAtTogether;
            break;
        }
        ++looked_at;
        const std::int64_t id = (*older)->column_int64(0);
        next = KeptPayloads::Position{(*older)->column_int64(1), id};
        const std::int64_t bytes = (*older)->column_int64(2);
        // A job created long ago but accepted in this run, after a retry for instance, lies below
        // the position by its creation time and is still among the kept ones. Without this test
        // the walk would clear data that the list counts as kept.
        const bool kept_now = std::ranges::any_of(
            kept.jobs, [id](const KeptPayloads::Job& job) { return job.row == id; });
        if (bytes > 0 && !kept_now) {
            held.push_back(id);
            held_bytes += bytes;
        }
    }
    (*older)->reset();
    // When none of the rows held data there is nothing to write, and the position moves on without
    // a transaction.
    if (!held.empty()) {
        // Each early return from here on leaves `kept.older` as it was, so rows whose clearing was
        // rolled back are met again at the next acceptance.
        auto transaction = sql::Transaction::begin(db, sql::Begin::Immediate);
        if (!transaction) return;
        auto drop = db.prepare_cached(
            "UPDATE printer_delivery_jobs SET payload = zeroblob(0) WHERE id = ?1 AND state = ?2");
        if (!drop) return;
        for (const std::int64_t id : held)
            if (!(*drop)->execute({id, text_value(JobState::Accepted)})) return;
        if (!transaction->commit()) return;
    }
    // `next` is empty only when no row was read, and then `passed` is true, so a walk that still
    // has rows below it does not lose its place.
    kept.older = passed ? std::nullopt : next;
}

}  // namespace

namespace detail {

// The numbers 0 to 16 are places in detail::kRecordColumns, the list cancel_job selects with. A
// column added in the middle of that list shifts every number after it here.
common::Result<DurableJobRecord> read_record(const sql::Statement& row) {
    DurableJobRecord r;
    r.job_id = row.column_text(0);
    r.state = row.column_text(1);
    r.printer_id = row.column_text(2);
    r.printer_name = row.column_text(3);
    r.physical_key = row.column_text(4);
    r.protocol = row.column_text(5);
    r.connection = row.column_text(6);
    r.idempotency_key = row.column_optional_text(7);
    r.fingerprint = row.column_text(8);
    r.action_kind = row.column_text(9);
    // A negative number in the row is read as 0; cast as it is, -1 would become
    // 18446744073709551615.
    r.payload_bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(0, row.column_int64(10)));
    r.attempt_count = static_cast<std::uint64_t>(std::max<std::int64_t>(0, row.column_int64(11)));
    r.created_at_ms = row.column_int64(12);
    r.updated_at_ms = row.column_int64(13);
    // SQLite reads NULL as the integer 0, which would look like an acceptance in 1970, so the
    // column's type is asked first.
    if (row.column_type(14) != sql::ColumnType::Null) r.accepted_at_ms = row.column_int64(14);
    r.last_error = row.column_optional_text(15);
    if (auto receipt = row.column_optional_text(16)) {
        auto decoded = PrintReceipt::deserialize(*receipt);
        // A receipt that cannot be read fails the whole record instead of passing for a job
        // without one.
        if (!decoded)
            return common::fail("decode durable receipt for " + r.job_id, decoded.error());
        r.receipt = std::move(*decoded);
    }
    return r;
}

// Turns stored text back into a job. Configuration errors get their context here; those of
// decode_action already name what failed and are passed on unchanged.
common::Result<DurableJob> decode_job(std::string job_id, const std::string& config_json,
                                      std::string_view kind, std::string_view action_json,
                                      std::span<const std::uint8_t> payload) {
    auto value = json::parse(config_json);
    if (!value) return common::fail("decode durable printer config", value.error());
    auto config = parse_device_config_value(*value);
    if (!config) return common::fail("decode durable printer config", config.error());
    auto action = decode_action(kind, action_json, payload);
    if (!action) return std::unexpected(action.error());
    return DurableJob{std::move(job_id), std::move(*config), std::move(*action)};
}

}  // namespace detail

common::Result<PrintAction> decode_action(std::string_view kind, std::string_view action_json,
                                          std::span<const std::uint8_t> payload) {
    // The action owns a copy of the bytes, so it does not depend on the statement or buffer the
    // span refers to.
    Bytes bytes(payload.begin(), payload.end());
    if (kind == "raw") return RawAction{std::move(bytes)};
    if (kind == "driver-page") {
        auto value = json::parse(action_json);
        if (!value) return common::fail("decode driver page metadata", value.error());
        auto page = page_metadata_from_json(*value);
        if (!page) return common::fail("decode driver page metadata", page.error());
        return DriverPageAction{std::move(*page), std::move(bytes)};
    }
    if (kind == "driver-bitmap") {
        auto value = json::parse(action_json);
        if (!value) return common::fail("decode driver bitmap metadata", value.error());
        auto dims = bitmap_metadata_from_json(*value);
        if (!dims) return common::fail("decode driver bitmap metadata", dims.error());
        return DriverBitmapAction{dims->first, dims->second, std::move(bytes)};
    }
    // A kind this code does not know is an error, since its bytes could not be handed to a printer
    // in the right form.
    return common::fail("unsupported durable action kind: " + std::string(kind));
}

namespace {

// A new row for the job, or the receipt of an earlier one under its key; the caller holds the
// transaction. `texts`: the store's kept configuration text, when the store's mutex is held.
common::Result<RegisterOutcome> register_row(sql::Connection& db, const PrinterDeviceConfig& config,
                                             std::string_view physical_key,
                                             std::uint64_t fingerprint, const PrintAction& action,
                                             RecordAs as, ConfigText* texts);

}  // namespace

common::Result<RegisterOutcome> register_job(DurableStore& store, const PrinterDeviceConfig& config,
                                             std::string_view physical_key,
                                             std::uint64_t fingerprint, const PrintAction& action,
                                             RecordAs as) {
    auto locked = store.lock();
    auto& db = locked.connection;
    // The look-up of an earlier job under the key and the new row are one transaction: the
    // log's index is read and its locks taken once, not for a read and then again for the
    // write, and no other connection's row for the key can come between the two. Every way
    // out but the commit rolls it back.
    auto transaction = sql::Transaction::begin(db, sql::Begin::Immediate);
    if (!transaction) return common::fail("begin durable print job", transaction.error());
    // The store's mutex is held here, which is what allows the shared configuration text to be
    // passed along.
    auto outcome =
        register_row(db, config, physical_key, fingerprint, action, as, &locked.config_text);
    // An error or an earlier receipt means that no row was inserted, so there is nothing to commit
    // and the transaction is left to roll back.
    if (!outcome || !outcome->is_new()) return outcome;
    if (auto committed = transaction->commit(); !committed)
        return common::fail("insert durable print job", committed.error());
    return outcome;
}

// Takes neither the mutex nor a transaction. The caller's open transaction is what keeps the
// look-up and the insert together, and the null stands for the store's configuration text, which
// may not be touched without the mutex; the text is made afresh instead.
common::Result<RegisterOutcome> register_job_on(sql::Connection& db,
                                                const PrinterDeviceConfig& config,
                                                std::string_view physical_key,
                                                std::uint64_t fingerprint,
                                                const PrintAction& action, RecordAs as) {
    return register_row(db, config, physical_key, fingerprint, action, as, nullptr);
}

namespace {

// Looks for an earlier job first and inserts second. The insert is reached when the configuration
// has no key, when no row matches, when the matching job was cancelled, or when an item's label
// failed on another printer or with other bytes. In the remaining cases the earlier job answers
// with its receipt or a refusal.
common::Result<RegisterOutcome> register_row(sql::Connection& db, const PrinterDeviceConfig& config,
                                             std::string_view physical_key,
                                             std::uint64_t fingerprint, const PrintAction& action,
                                             RecordAs as, ConfigText* texts) {
    // Fingerprints are stored and compared as text, so a change of this form would make every
    // stored row look like another payload.
    const std::string fp = hex_upper(fingerprint, 16);

    if (config.job_idempotency_key) {
        // The newest row is the one registered last, whatever the wall clock said then. An
        // item's own label is known by its key alone: its newest job on any printer answers.
        const bool item = names_item_label(*config.job_idempotency_key);
        // Both queries select the same columns in the same order, so the code below reads either
        // one. Their parameters differ: ?1 is the key in the first and the printer in the second,
        // and the two bindings below follow that.
        auto stmt = db.prepare_cached(
            item ? "SELECT job_id, fingerprint, state, receipt_json, last_error, physical_key FROM "
                   "printer_delivery_jobs WHERE idempotency_key = ?1 ORDER BY id DESC LIMIT 1"
                 : "SELECT job_id, fingerprint, state, receipt_json, last_error, physical_key FROM "
                   "printer_delivery_jobs WHERE physical_key = ?1 AND idempotency_key = ?2 ORDER "
                   "BY id DESC LIMIT 1");
        if (!stmt) return common::fail("query durable idempotency record", stmt.error());
        auto& lookup = **stmt;
        auto bound =
            item ? lookup.bind_all({*config.job_idempotency_key})
                 : lookup.bind_all({std::string(physical_key), *config.job_idempotency_key});
        if (!bound) return common::fail("query durable idempotency record", bound.error());
        auto row = lookup.step();
        if (!row) return common::fail("query durable idempotency record", row.error());
        if (*row) {
            const std::string job_id = lookup.column_text(0);
            const std::string state = lookup.column_text(2);
            // The same label drawn again, or sent to another printer: the same label all the
            // same, which the job already there answers for.
            const bool same_job =
                lookup.column_text(1) == fp && lookup.column_text(5) == physical_key;
            // For an ordinary key the query has already fixed the printer, so only a different
            // fingerprint leads here. An item's key goes on to the state test instead.
            if (!same_job && !item)
                return common::fail(fmt::format(
                    "DURABLE_IDEMPOTENCY_CONFLICT: key already belongs to another payload ({})",
                    job_id));
            // A state text that cannot be read stops the registration: without knowing what became
            // of the earlier job, a new one might print the label twice.
            const std::optional<JobState> known = parse_state(state);
            if (!known) return common::fail("invalid durable job state in database: " + state);
            switch (*known) {
                case JobState::Queued:
                case JobState::Rendering:
                case JobState::Sending:
                    // may_have_printed recognises this refusal by its leading word, so that word
                    // has to change in both places or in neither.
                    return common::fail(fmt::format(
                        "DURABLE_JOB_IN_PROGRESS: existing job {} is {}", job_id, state));
                case JobState::Failed:
                    // Not one byte of it left the station: another printer, or the label drawn
                    // anew, may print it (a later job then stands for it).
                    if (!same_job) break;
                    [[fallthrough]];
                case JobState::Uncertain:
                    // Failed and uncertain jobs share this message and are told apart by the state
                    // in it: may_have_printed searches for " is uncertain". The wording around the
                    // state is therefore part of the contract.
                    return common::fail(fmt::format(
                        "DURABLE_RETRY_REQUIRED: existing job {} is {}: {}", job_id, state,
                        lookup.column_optional_text(4).value_or("no error details")));
                case JobState::Accepted:
                // A cancelled job does not hold its key: the registration goes on to insert a new
                // row. From then on retry_job refuses the cancelled one, because a newer job has
                // the key.
                case JobState::Cancelled:
                    break;
            }
            if (*known == JobState::Accepted) {
                auto receipt_json = lookup.column_optional_text(3);
                if (!receipt_json)
                    return common::fail("accepted durable job is missing its receipt");
                auto receipt = PrintReceipt::deserialize(*receipt_json);
                if (!receipt) return common::fail("decode durable print receipt", receipt.error());
                // The receipt is handed out under the earlier job's id and marked as deduplicated,
                // so the caller can tell it from a fresh print.
                receipt->durable_job_id = job_id;
                receipt->durable_state = std::string(state_text(JobState::Accepted));
                receipt->deduplicated = true;
                return RegisterOutcome{std::move(*receipt)};
            }
        }
    }

    // No made-up id when the random source fails: the job is refused before anything prints.
    auto new_id = common::new_uuid_v4();
    if (!new_id) return common::fail("register durable print job", new_id.error());
    const std::string job_id = std::move(*new_id);
    // Probe and status actions are turned away here, before any row is written.
    auto encoded = encode_action(action);
    if (!encoded) return std::unexpected(encoded.error());
    const std::string config_json =
        texts ? texts->of(config) : device_config_to_json(config).dump();
    const std::int64_t now = now_ms();
    // A row recorded as sending starts with an attempt count of 1, since mark_sending, which adds
    // the attempt otherwise, is not to be called for it: that function moves queued jobs only and
    // would report an error.
    const bool sending = as == RecordAs::sending;
    // The numbers do not follow the column order: ?15 is the state, ?16 the attempt count, and ?14
    // fills both times. The values below are listed by number, so a new parameter belongs at the
    // end of that list.
    auto stmt = db.prepare_cached(
        "INSERT INTO printer_delivery_jobs ( job_id, state, printer_id, printer_name, "
        "physical_key, protocol, connection, idempotency_key, fingerprint, config_json, "
        "action_kind, action_json, payload, payload_bytes, attempt_count, created_at_ms, "
        "updated_at_ms ) VALUES (?1, ?15, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
        "?13, ?16, ?14, ?14)");
    if (!stmt) return common::fail("insert durable print job", stmt.error());
    // A job without a key stores NULL, not an empty text. The look-ups compare with "=", which
    // NULL does not satisfy, so such a job is not found as a repeat of another.
    const sql::Value idempotency_key =
        config.job_idempotency_key ? sql::Value(*config.job_idempotency_key) : sql::Value(nullptr);
    auto inserted = (*stmt)->execute({job_id, config.id, config.name, std::string(physical_key),
                                      config.protocol, config.connection, idempotency_key, fp,
                                      config_json, encoded->kind, encoded->json,
                                      sql::Blob{{encoded->payload.begin(), encoded->payload.end()}},
                                      static_cast<std::int64_t>(encoded->payload.size()), now,
                                      text_value(sending ? JobState::Sending : JobState::Queued),
                                      std::int64_t{sending ? 1 : 0}});
    if (!inserted) return common::fail("insert durable print job", inserted.error());
    return RegisterOutcome{job_id};
}

}  // namespace

bool names_item_label(std::string_view key) {
    return operational::names_item_label(key);
}

// "DURABLE_RETRY_REQUIRED: existing job X is uncertain: no error details" gives true; the same
// text with "is failed" gives false, as does a key conflict.
bool may_have_printed(const common::Error& refusal) {
    return refusal.has_prefix("DURABLE_JOB_IN_PROGRESS:") ||
           (refusal.has_prefix("DURABLE_RETRY_REQUIRED:") &&
            refusal.text.find(" is uncertain") != std::string::npos);
}

common::Result<bool> mark_sending(DurableStore& store, std::string_view job_id) {
    auto locked = store.lock();
    auto& db = locked.connection;
    // The test for "queued" and the step to "sending" are one statement, so a cancellation from
    // another thread comes wholly before or wholly after it. Two calls for one job cannot both
    // succeed.
    auto stmt = db.prepare_cached(
        "UPDATE printer_delivery_jobs SET state = ?3, updated_at_ms = ?1, attempt_count = "
        "attempt_count + 1 WHERE job_id = ?2 AND state = ?4");
    if (!stmt) return common::fail("mark durable print job sending", stmt.error());
    auto changed = (*stmt)->execute({now_ms(), std::string(job_id), text_value(JobState::Sending),
                                     text_value(JobState::Queued)});
    if (!changed) return common::fail("mark durable print job sending", changed.error());
    if (*changed == 1) return true;
    // Nothing changed, and the count does not say why, so the state is read to choose the answer.
    // The mutex is still held, so no other thread of the store has moved the job in between.
    auto state = read_state(db, job_id, "query durable print start state");
    if (!state) return std::unexpected(state.error());
    if (!*state) return common::fail("durable print job not found: " + std::string(job_id));
    // Cancelling before the worker gets to the job is an ordinary outcome and not an error: the
    // worker simply skips it.
    if (parse_state(**state) == JobState::Cancelled) return false;
    return common::fail(
        fmt::format("durable print job {} cannot start from state {}", job_id, **state));
}

common::Status mark_accepted(DurableStore& store, std::string_view job_id,
                             const PrintReceipt& receipt) {
    // Serialised before the lock is taken, so other threads do not wait for it.
    const std::string receipt_json = receipt.serialize();
    auto locked = store.lock();
    auto& db = locked.connection;
    auto stmt = db.prepare_cached(
        "UPDATE printer_delivery_jobs SET state = ?4, updated_at_ms = ?1, accepted_at_ms "
        "= ?1, last_error = NULL, receipt_json = ?2 WHERE job_id = ?3 AND state = ?5");
    if (!stmt) return common::fail("mark durable print job accepted", stmt.error());
    auto changed =
        (*stmt)->execute({now_ms(), receipt_json, std::string(job_id),
                          text_value(JobState::Accepted), text_value(JobState::Sending)});
    if (!changed) return common::fail("mark durable print job accepted", changed.error());
    // A second acceptance of the same job finds it no longer sending and stops here, which also
    // keeps it from being entered twice in the list of kept payloads.
    if (*changed != 1)
        return common::fail(fmt::format(
            "durable print job {} did not transition from sending to accepted", job_id));
    // This order matters. The job just accepted must be in the kept list before the walk runs, or
    // an old job accepted only now could be taken for a leftover and lose its data at once.
    // Neither call reports a failure, as the acceptance is already stored.
    drop_payloads_beyond_kept(db, locked.kept, job_id);
    drop_older_payloads(db, locked.kept);
    return common::ok();
}

// The row has to be in `source`, but the pair of states is taken as given: whether `source` may
// lead to `target` is for the caller to know.
common::Status mark_terminal(DurableStore& store, std::string_view job_id, JobState source,
                             JobState target, std::string_view error) {
    const std::string cut = utf8_prefix(error, kMaxStoredErrorChars);
    auto locked = store.lock();
    auto& db = locked.connection;
    auto stmt = db.prepare_cached(
        "UPDATE printer_delivery_jobs SET state = ?1, updated_at_ms = ?2, last_error = ?3 WHERE "
        "job_id = ?4 AND state IN (?5)");
    if (!stmt) return common::fail("mark durable print job failed", stmt.error());
    auto changed = (*stmt)->execute(
        {text_value(target), now_ms(), cut, std::string(job_id), text_value(source)});
    if (!changed) return common::fail("mark durable print job failed", changed.error());
    if (*changed != 1)
        return common::fail(fmt::format("durable print job {} did not transition from {} to {}",
                                        job_id, state_text(source), state_text(target)));
    return common::ok();
}

common::Result<DurableJobRecord> cancel_job(DurableStore& store, std::string_view job_id) {
    if (!is_uuid(job_id)) return common::fail("durable print job id must be a UUID");
    auto locked = store.lock();
    auto& db = locked.connection;
    // A job in "sending" is not in the list, because its bytes may already be on their way to the
    // printer. The cancellation replaces whatever error the job had stored.
    auto stmt = db.prepare(
        "UPDATE printer_delivery_jobs SET state = ?3, updated_at_ms = ?1, last_error = "
        "'cancelled by operator' WHERE job_id = ?2 AND state IN (?4, ?5, ?6)");
    if (!stmt) return common::fail("cancel durable print job", stmt.error());
    auto changed = stmt->execute({now_ms(), std::string(job_id), text_value(JobState::Cancelled),
                                  text_value(JobState::Queued), text_value(JobState::Failed),
                                  text_value(JobState::Uncertain)});
    if (!changed) return common::fail("cancel durable print job", changed.error());
    if (*changed == 1) {
        // Read back under the same lock, so the record shows the row as this cancellation left it.
        auto read = db.prepare(fmt::format("SELECT {} FROM printer_delivery_jobs WHERE job_id = ?1",
                                           detail::kRecordColumns));
        if (!read) return common::fail("load durable print record", read.error());
        if (auto s = read->bind_all({std::string(job_id)}); !s)
            return common::fail("load durable print record", s.error());
        auto row = read->step();
        if (!row) return common::fail("load durable print record", row.error());
        if (!*row) return common::fail("load durable print record", "row vanished");
        return detail::read_record(*read);
    }
    auto state = read_state(db, job_id, "query durable cancellation state");
    if (!state) return std::unexpected(state.error());
    if (!*state) return common::fail("durable print job not found: " + std::string(job_id));
    return common::fail(
        fmt::format("durable print job {} cannot be cancelled from state {}", job_id, **state));
}

namespace {

// The row of `job_id` takes the printer and payload of `to`, under the key it was stored with.
common::Status retarget_row(sql::Connection& db, std::string_view job_id,
                            const std::optional<std::string>& key, const Retarget& to) {
    // A copy, because the key in `to` must not win: the job keeps the key it was stored with, or
    // none if it had none. The copy is also what goes into config_json, so the column and the JSON
    // agree.
    PrinterDeviceConfig config = to.config;
    config.job_idempotency_key = key;
    auto encoded = encode_action(to.action);
    if (!encoded) return std::unexpected(encoded.error());
    // The fingerprint and the size are replaced along with the payload. A repeat under the key is
    // then compared with the new bytes, and load_job's test for dropped data sees a matching size.
    // State, attempt count and creation time are left alone.
    auto stmt = db.prepare(
        "UPDATE printer_delivery_jobs SET printer_id = ?2, printer_name = ?3, physical_key = ?4, "
        "protocol = ?5, connection = ?6, fingerprint = ?7, config_json = ?8, action_kind = ?9, "
        "action_json = ?10, payload = ?11, payload_bytes = ?12 WHERE job_id = ?1");
    if (!stmt) return common::fail("move durable retry", stmt.error());
    auto moved = stmt->execute({std::string(job_id), config.id, config.name, physical_key(config),
                                config.protocol, config.connection,
                                hex_upper(job_fingerprint(to.action), 16),
                                device_config_to_json(config).dump(), encoded->kind, encoded->json,
                                sql::Blob{{encoded->payload.begin(), encoded->payload.end()}},
                                static_cast<std::int64_t>(encoded->payload.size())});
    if (!moved) return common::fail("move durable retry", moved.error());
    return {};
}

}  // namespace

common::Result<DurableJob> retry_job(DurableStore& store, std::string_view job_id,
                                     const Retarget* to) {
    if (!is_uuid(job_id)) return common::fail("durable print job id must be a UUID");
    auto locked = store.lock();
    auto& db = locked.connection;
    // Immediate: the retry reads the job and then writes it. A read transaction that another
    // connection wrote behind cannot become a write one, and SQLite refuses that at once, as
    // "database is locked", without waiting; taking the write lock first waits for it.
    auto transaction = sql::Transaction::begin(db, sql::Begin::Immediate);
    if (!transaction) return common::fail("begin durable retry", transaction.error());

    // One closure for all the steps, so that every failure comes out at a single place, before the
    // commit.
    auto attempt = [&]() -> common::Result<DurableJob> {
        auto stmt = db.prepare(
            "SELECT state, id, physical_key, idempotency_key FROM printer_delivery_jobs WHERE "
            "job_id = ?1");
        if (!stmt) return common::fail("query durable retry state", stmt.error());
        if (auto s = stmt->bind_all({std::string(job_id)}); !s)
            return common::fail("query durable retry state", s.error());
        auto row = stmt->step();
        if (!row) return common::fail("query durable retry state", row.error());
        if (!*row) return common::fail("durable print job not found: " + std::string(job_id));
        const std::string state = stmt->column_text(0);
        const std::optional<JobState> known = parse_state(state);
        // A state text that parse_state does not know gives an empty optional, which differs from
        // all three and is refused as well.
        if (known != JobState::Failed && known != JobState::Uncertain &&
            known != JobState::Cancelled)
            return common::fail(
                fmt::format("durable print job {} cannot be retried from state {}", job_id, state));
        if (auto key = stmt->column_optional_text(3)) {
            // A later job under the same key may already have printed this label; sending the
            // older one again would print it twice.
            // An item's own label may have gone on another printer since.
            // A job sent to another printer now meets that printer's jobs of the key too.
            auto newer = db.prepare(
                "SELECT job_id FROM printer_delivery_jobs WHERE (physical_key = ?1 OR "
                "physical_key = ?5 OR ?4) AND idempotency_key = ?2 AND id > ?3 ORDER BY id DESC "
                "LIMIT 1");
            if (!newer) return common::fail("query durable retry state", newer.error());
            const std::string stored_key = stmt->column_text(2);
            // With ?4 at 1, for an item's label, the condition on the printer holds for every row.
            // With 0 only the stored printer and the new one count, and without `to` both are the
            // same. Retrying row 40 is refused if row 55 has the key, whatever the state of row
            // 55; row 30 does not stand in the way.
            if (auto s = newer->bind_all({stored_key, *key, stmt->column_int64(1),
                                          std::int64_t{names_item_label(*key) ? 1 : 0},
                                          to ? physical_key(to->config) : stored_key});
                !s)
                return common::fail("query durable retry state", s.error());
            auto found = newer->step();
            if (!found) return common::fail("query durable retry state", found.error());
            if (*found)
                return common::fail(
                    fmt::format("durable print job {} cannot be retried: newer job {} holds its "
                                "idempotency key",
                                job_id, newer->column_text(0)));
        }
        // Done before the job is loaded below, so what is returned for delivery is already the new
        // printer and the new bytes.
        if (to) {
            if (auto moved = retarget_row(db, job_id, stmt->column_optional_text(3), *to); !moved)
                return std::unexpected(moved.error());
        }
        // The traces of the earlier outcome are wiped, but the attempt count stays, so
        // mark_sending goes on counting from it. The WHERE clause needs no state: it was checked
        // above under the same write lock.
        auto update = db.prepare(
            "UPDATE printer_delivery_jobs SET state = ?3, updated_at_ms = ?1, "
            "accepted_at_ms = NULL, last_error = NULL, receipt_json = NULL WHERE job_id = ?2");
        if (!update) return common::fail("queue durable retry", update.error());
        if (auto s = update->execute({now_ms(), std::string(job_id), text_value(JobState::Queued)});
            !s)
            return common::fail("queue durable retry", s.error());
        // Loading is part of the transaction. If the stored configuration or action cannot be
        // decoded, the job is not left queued with nothing to send but goes back to the state it
        // had.
        return load_job(db, job_id);
    };

    // Any early return leaves the transaction to roll back.
    auto job = attempt();
    if (!job) return job;
    if (auto s = transaction->commit(); !s) return common::fail("commit durable retry", s.error());
    return job;
}

common::Result<DurableJob> load_job(DurableStore& store, std::string_view job_id) {
    if (!is_uuid(job_id)) return common::fail("durable print job id must be a UUID");
    auto locked = store.lock();
    return load_job(locked.connection, job_id);
}

// Recognises the message by its start and its end, with the job id in between. The start is
// spelled out here a second time, so rewording it in load_job without changing it here would make
// this answer false.
bool printer_data_dropped(const common::Error& error) {
    return error.text.starts_with("load durable print job: the printer data of job ") &&
           error.text.ends_with(kDataNotKept);
}

common::Result<JobState> job_state(DurableStore& store, std::string_view job_id) {
    auto locked = store.lock();
    auto state = read_state(locked.connection, job_id, "query durable job state");
    if (!state) return std::unexpected(state.error());
    // An unknown job is an error here, since a JobState has no value that could stand for "no such
    // row".
    if (!*state) return common::fail("durable print job not found: " + std::string(job_id));
    auto known = parse_state(**state);
    if (!known) return common::fail("invalid durable job state in database: " + **state);
    return *known;
}

}  // namespace printer::durable
