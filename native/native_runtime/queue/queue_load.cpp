/*
 * Gathers what the print queue screen needs into one QueueLoad, with the job id as the key that
 * ties the maps to the job list. load_print_queue fills the summary and the newest jobs, then
 * read_ledger adds older jobs whose labels still wait and marks how each label stands. The pack,
 * box and pallet readers run last, over the list as read_ledger left it. Errors in the summary,
 * list or ledger end the load, while a failed pack, box or pallet lookup just leaves that job
 * without an entry in the maps.
 */
#include "native/native_runtime/queue/queue_load.h"

#include "core/operational/owed_labels.h"
#include "core/operational/pack_label_jobs.h"
#include "core/printer/durable/rows.h"

#include <fmt/format.h>

#include <charconv>
#include <set>

namespace native_runtime {
namespace {

constexpr std::string_view kPackKeyPrefix = "native-pack:";
constexpr std::string_view kBoxKeyPrefix = "native-box:";
constexpr std::string_view kPalletKeyPrefix = "native-pallet:";

// The whole rest of the key must be a positive number: with the box prefix, "native-box:42" gives
// 42, while "native-box:42x" fails because parsing stops before the end. An empty rest, zero, a
// negative number or one too large for 64 bits gives nothing as well.
std::optional<std::int64_t> id_after(std::string_view key, std::string_view prefix) {
    if (!key.starts_with(prefix)) return std::nullopt;
    key.remove_prefix(prefix.size());
    std::int64_t id = 0;
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), id);
    if (ec != std::errc{} || end != key.data() + key.size() || id <= 0) return std::nullopt;
    return id;
}

void read_pack_facts(printer::durable::DurableStore& store, QueueLoad& load) {
    auto locked = store.lock();
    // The LEFT JOIN keeps a pack whose nomenclature row is gone: its number and weight still
    // arrive, and its product name becomes empty.
    auto stmt = locked.connection.prepare(
        "SELECT n.name, p.number, p.weight_netto FROM pack p "
        "LEFT JOIN nomenclature n ON n.id = p.nomenclature_id WHERE p.id = ?1");
    if (!stmt) return;  // a database without packs: the rows keep their kind captions
    for (const auto& job : load.jobs) {
        // A repeat's own key names its pack: the card says which pack the copy was for.
        const auto pack = operational::pack_of_label_key(job.idempotency_key.value_or(""));
        if (!pack) continue;
        // One prepared statement serves all the jobs, so it is reset before the next id is bound.
        stmt->reset();
        if (!stmt->bind_all({*pack})) continue;
        auto row = stmt->step();
        if (!row || !*row) continue;
        load.packs[job.job_id] = PackLabelFacts{
            .product_name = stmt->column_optional_text(0).value_or(""),
            .number = stmt->column_text(1),
            .net_weight_kg = stmt->column_double(2),
        };
        const auto& pack_facts = load.packs[job.job_id];
        load.labels[job.job_id] = {"pack", pack_facts.number, pack_facts.product_name};
    }
}

// Failed prepares are tolerated here: without the boxes statement box jobs get no label, and
// without the pallets statement a pallet whose key holds its number is still named, since that
// needs no query.
void read_box_and_pallet_facts(printer::durable::DurableStore& store, QueueLoad& load) {
    auto locked = store.lock();
    auto boxes = locked.connection.prepare(
        "SELECT n.name, b.number FROM boxes b "
        "LEFT JOIN nomenclature n ON n.id = b.nomenclature_id WHERE b.id = ?1");
    auto pallets = locked.connection.prepare("SELECT number FROM pallet WHERE id = ?1");
    for (const auto& job : load.jobs) {
        const std::string key = job.idempotency_key.value_or("");
        if (const auto box = box_of_idempotency_key(key); box && boxes) {
            boxes->reset();
            if (!boxes->bind_all({*box})) continue;
            auto row = boxes->step();
            if (!row || !*row) continue;
            load.labels[job.job_id] = {"box", boxes->column_text(1),
                                       boxes->column_optional_text(0).value_or("")};
        } else if (key.starts_with(kPalletKeyPrefix)) {
            // "native-pallet:<number>", or "native-pallet:#<id>" for a pallet without one.
            const std::string_view rest = std::string_view(key).substr(kPalletKeyPrefix.size());
            // "native-pallet:17" is labelled 17 straight from the key; "native-pallet:#5" has its
            // number looked up by id 5.
            if (!rest.starts_with('#')) {
                load.labels[job.job_id] = {"pallet", std::string(rest), {}};
                continue;
            }
            const auto id = id_after(rest, "#");
            if (!id || !pallets) continue;
            pallets->reset();
            if (!pallets->bind_all({*id})) continue;
            auto row = pallets->step();
            if (!row || !*row) continue;
            load.labels[job.job_id] = {"pallet", pallets->column_text(0), {}};
        }
    }
}

// Three outcomes: an error when the read fails, an empty optional when no such job exists, or the
// record. The selected columns come from kRecordColumns because read_record reads them back by
// that same layout.
common::Result<std::optional<printer::durable::DurableJobRecord>> job_record(
    sqlite::Connection& conn, const std::string& job_id) {
    auto stmt =
        conn.prepare_cached(fmt::format("SELECT {} FROM printer_delivery_jobs WHERE job_id = ?1",
                                        printer::durable::detail::kRecordColumns));
    if (!stmt) return common::fail("read the print queue", stmt.error());
    if (auto s = (*stmt)->bind_all({job_id}); !s)
        return common::fail("read the print queue", s.error());
    auto row = (*stmt)->step();
    if (!row) return common::fail("read the print queue", row.error());
    if (!*row) return std::optional<printer::durable::DurableJobRecord>{};
    auto record = printer::durable::detail::read_record(**stmt);
    if (!record) return std::unexpected(record.error());
    return std::optional(std::move(*record));
}

// False covers both a label the ledger does not hold and one it holds unsettled; read_ledger
// treats the two alike.
common::Result<bool> settled_in_ledger(sqlite::Connection& conn, const std::string& label_key) {
    auto stmt = conn.prepare_cached(
        "SELECT 1 FROM due_labels WHERE label_key = ?1 AND settled IS NOT NULL");
    if (!stmt) return common::fail("read the print queue", stmt.error());
    if (auto s = (*stmt)->bind_all({label_key}); !s)
        return common::fail("read the print queue", s.error());
    auto row = (*stmt)->step();
    if (!row) return common::fail("read the print queue", row.error());
    return *row;
}

// Works in two passes: the first counts waiting labels and appends their unlisted jobs, the second
// describes the jobs of the completed list. The order matters, as appended jobs need ledger
// entries too.
common::Status read_ledger(printer::durable::DurableStore& store, QueueLoad& load) {
    auto locked = store.lock();
    auto& conn = locked.connection;
    // Labels on their way and answered ones are asked for as well, though they may not wait. Left
    // out, they would miss by_key, and their jobs would be told by state alone.
    auto owed = operational::owed_labels(conn, {.on_their_way = true, .answered = true});
    if (!owed) return std::unexpected(owed.error());
    std::set<std::string> listed;
    for (const auto& job : load.jobs) listed.insert(job.job_id);
    // The pointers lead into owed->labels, which must stay unchanged while this map is in use.
    std::map<std::string, const operational::OwedLabel*> by_key;
    std::uint64_t waiting = 0;
    for (const auto& label : owed->labels) {
        by_key[label.label_key] = &label;
        // Counted before the check for a listed job, so the total does not depend on how many jobs
        // the list holds.
        if (!label.job || !label.waits_for_operator()) continue;
        ++waiting;
        // However far back it is, an owed label that waits has its row.
        if (listed.contains(label.job->job_id)) continue;
        auto record = job_record(conn, label.job->job_id);
        if (!record) return std::unexpected(record.error());
        if (*record) load.jobs.push_back(std::move(**record));
    }
    for (const auto& job : load.jobs) {
        // A job without a key, or whose key names no label, gets no ledger entry;
        // apply_print_queue then decides by its state whether it waits.
        if (!job.idempotency_key) continue;
        auto key = operational::label_key_of_job(conn, *job.idempotency_key);
        if (!key) return std::unexpected(key.error());
        if (!*key) continue;
        JobLabel label;
        if (const auto found = by_key.find(**key); found != by_key.end()) {
            const auto& owed_label = *found->second;
            label.owed = true;
            // If jobs A and B both belong to one owed label and the ledger names B, A gets newest
            // and waits false, so one row asks the operator. may_be_on_paper is set for both,
            // since it describes the label.
            label.newest = owed_label.job && owed_label.job->job_id == job.job_id;
            label.may_be_on_paper =
                owed_label.standing == operational::OwedStanding::may_be_on_paper;
            label.waits = label.newest && owed_label.waits_for_operator();
        } else {
            auto settled = settled_in_ledger(conn, **key);
            if (!settled) return std::unexpected(settled.error());
            // A label from before the ledger kept it: told by the job's state, as before.
            if (!*settled) continue;
            label.settled = true;
        }
        load.ledger[job.job_id] = label;
    }
    // The second part of the total: with 3 waiting labels and 2 waiting jobs outside the ledger,
    // load.waiting becomes 5.
    auto outside = operational::jobs_outside_ledger_waiting(conn);
    if (!outside) return std::unexpected(outside.error());
    load.waiting = waiting + static_cast<std::uint64_t>(*outside);
    return common::ok();
}

}  // namespace

std::optional<std::int64_t> pack_of_idempotency_key(std::string_view key) {
    return id_after(key, kPackKeyPrefix);
}

std::optional<std::int64_t> box_of_idempotency_key(std::string_view key) {
    return id_after(key, kBoxKeyPrefix);
}

common::Result<QueueLoad> load_print_queue(printer::PrinterTransportState& printers) {
    QueueLoad load;
    auto summary = printer::durable::summarize(printers.store());
    if (!summary) return std::unexpected(summary.error());
    load.summary = *summary;
    auto jobs = printer::durable::list_jobs(printers.store(), std::nullopt, kQueueListedJobs);
    if (!jobs) return std::unexpected(jobs.error());
    load.jobs = std::move(*jobs);
    // Must come before the two fact readers: it appends to load.jobs, and a job added after them
    // would have no pack, box or pallet name.
    if (auto read = read_ledger(printers.store(), load); !read)
        return std::unexpected(read.error());
    read_pack_facts(printers.store(), load);
    read_box_and_pallet_facts(printers.store(), load);
    return load;
}

}  // namespace native_runtime
