#include "native/native_runtime/queue/queue_load.h"

#include "core/operational/pack_label_jobs.h"

#include <charconv>

namespace native_runtime {
namespace {

constexpr std::string_view kPackKeyPrefix = "native-pack:";
constexpr std::string_view kBoxKeyPrefix = "native-box:";
constexpr std::string_view kPalletKeyPrefix = "native-pallet:";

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
    auto stmt = locked.connection.prepare(
        "SELECT n.name, p.number, p.weight_netto FROM pack p "
        "LEFT JOIN nomenclature n ON n.id = p.nomenclature_id WHERE p.id = ?1");
    if (!stmt) return;  // a database without packs: the rows keep their kind captions
    for (const auto& job : load.jobs) {
        // A repeat's own key names its pack: the card says which pack the copy was for.
        const auto pack = operational::pack_of_label_key(job.idempotency_key.value_or(""));
        if (!pack) continue;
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
    read_pack_facts(printers.store(), load);
    read_box_and_pallet_facts(printers.store(), load);
    return load;
}

}  // namespace native_runtime
