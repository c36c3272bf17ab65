#include "native/native_runtime/queue/queue_load.h"

#include <charconv>

namespace native_runtime {
namespace {

constexpr std::string_view kPackKeyPrefix = "native-pack:";

void read_pack_facts(printer::durable::DurableStore& store, QueueLoad& load) {
    auto locked = store.lock();
    auto stmt = locked.connection.prepare(
        "SELECT n.name, p.number, p.weight_netto FROM pack p "
        "LEFT JOIN nomenclature n ON n.id = p.nomenclature_id WHERE p.id = ?1");
    if (!stmt) return;  // a database without packs: the rows keep their kind captions
    for (const auto& job : load.jobs) {
        const auto pack = pack_of_idempotency_key(job.idempotency_key.value_or(""));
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
    }
}

}  // namespace

std::optional<std::int64_t> pack_of_idempotency_key(std::string_view key) {
    if (!key.starts_with(kPackKeyPrefix)) return std::nullopt;
    key.remove_prefix(kPackKeyPrefix.size());
    std::int64_t id = 0;
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), id);
    if (ec != std::errc{} || end != key.data() + key.size() || id <= 0) return std::nullopt;
    return id;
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
    return load;
}

}  // namespace native_runtime
