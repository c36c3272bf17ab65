#include "core/operational/pack_label_jobs.h"

#include "core/operational/database.h"
#include "core/operational/detail/rows.h"

#include <charconv>

namespace operational {

std::optional<std::int64_t> pack_of_label_key(std::string_view key) {
    if (key.starts_with(kWebPackLabelKey))
        key.remove_prefix(kWebPackLabelKey.size());
    else if (key.starts_with(kNativePackLabelKey))
        key.remove_prefix(kNativePackLabelKey.size());
    else
        return std::nullopt;
    std::int64_t id = 0;
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), id);
    if (ec != std::errc{} || end != key.data() + key.size() || id <= 0) return std::nullopt;
    return id;
}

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
    auto state = detail::text_of((**row)[0]);
    return common::fail("pack " + std::to_string(*pack) +
                        " already has a label job of the native station (" +
                        state.value_or("unknown") + ")");
}

common::Result<std::map<std::int64_t, PackLabelFacts>> pack_label_facts(
    const SharedDatabase& db, const std::vector<std::int64_t>& pack_ids) {
    std::map<std::int64_t, PackLabelFacts> facts;
    if (pack_ids.empty()) return facts;
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    for (const std::int64_t id : pack_ids) {
        if (facts.contains(id)) continue;
        auto row = detail::query_row(lock->connection(),
                                     "SELECT n.name, p.number, p.weight_netto FROM pack p LEFT "
                                     "JOIN nomenclature n ON n.id = p.nomenclature_id WHERE p.id "
                                     "= ?1",
                                     {id});
        if (!row) return std::unexpected(sql_context_error("failed to read the pack", row.error()));
        if (!*row) continue;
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

}  // namespace operational
