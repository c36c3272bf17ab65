#include "native/native_print/pack/owed_labels.h"

#include "core/operational/pack_label_jobs.h"
#include "core/printer/durable/store.h"
#include "core/printer/durable_recovery.h"
#include "core/printer/events.h"
#include "core/printer/submission.h"
#include "core/printer/transport_state.h"
#include "native/native_print/pack/printer_now.h"
#include "native/native_print/pack/reprint.h"

#include <charconv>
#include <string_view>

namespace native_print {
namespace {

constexpr std::int64_t kOwedForMs = 24LL * 60 * 60 * 1000;

std::optional<std::int64_t> row_id(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
    return value;
}

// One step of a read that fails with `context`.
common::Result<bool> step(sqlite::Statement& stmt, const char* context) {
    auto row = stmt.step();
    if (!row) return common::fail(context, row.error());
    return *row;
}

// Whether a repeat of the label under keys starting `prefix` was accepted.
common::Result<bool> repeat_accepted(sqlite::Connection& conn, const std::string& prefix) {
    // A key range, so the key index answers it; ';' follows ':' in every collation SQLite uses.
    std::string end = prefix;
    end.back() = ';';
    auto stmt = conn.prepare_cached(
        "SELECT 1 FROM printer_delivery_jobs WHERE idempotency_key > ?1 AND idempotency_key < ?2 "
        "AND +state = 'accepted' LIMIT 1");
    if (!stmt) return common::fail("read owed labels", stmt.error());
    if (auto s = (*stmt)->bind_all({prefix, end}); !s)
        return common::fail("read owed labels", s.error());
    return step(**stmt, "read owed labels");
}

// The label the job of `key` is, if it is still owed: its item live, and no later label of it
// given. None for any other key, or a label owed no more.
common::Result<std::optional<OwedLabel>> owed_of(sqlite::Connection& conn,
                                                 const std::string& job_id, std::string_view key) {
    OwedLabel label{.job_id = job_id};
    auto item = [&](const char* sql, std::int64_t id) -> common::Result<bool> {
        auto stmt = conn.prepare_cached(sql);
        if (!stmt) return common::fail("read owed labels", stmt.error());
        if (auto s = (*stmt)->bind_all({id}); !s)
            return common::fail("read owed labels", s.error());
        auto found = step(**stmt, "read owed labels");
        if (!found || !*found) return found;
        label.number = (*stmt)->column_text(0);
        label.product_name = (*stmt)->column_optional_text(1).value_or("");
        return true;
    };
    if (key.starts_with(operational::kNativePackLabelKey)) {
        const auto id = row_id(key.substr(operational::kNativePackLabelKey.size()));
        if (!id) return std::nullopt;
        label.kind = "pack";
        auto live = item(
            "SELECT p.number, n.name FROM pack p LEFT JOIN nomenclature n ON n.id = "
            "p.nomenclature_id WHERE p.id = ?1 AND p.status != 'Deleted'",
            *id);
        if (!live) return std::unexpected(live.error());
        if (!*live) return std::nullopt;
        auto later = operational::later_pack_label(conn, job_id);
        if (!later) return std::unexpected(later.error());
        if (*later) return std::nullopt;
        return label;
    }
    const bool box = key.starts_with("native-box:");
    if (!box && !key.starts_with("native-pallet:")) return std::nullopt;
    label.kind = box ? "box" : "pallet";
    if (box) {
        const auto id = row_id(key.substr(std::string_view("native-box:").size()));
        if (!id) return std::nullopt;
        auto live = item(
            "SELECT b.number, n.name FROM boxes b LEFT JOIN nomenclature n ON n.id = "
            "b.nomenclature_id WHERE b.id = ?1 AND b.status != 'Deleted'",
            *id);
        if (!live) return std::unexpected(live.error());
        if (!*live) return std::nullopt;
    } else {
        const auto rest = key.substr(std::string_view("native-pallet:").size());
        label.number = rest.starts_with('#') ? "pallet" : std::string(rest);
    }
    auto again = repeat_accepted(conn, repeat_key_prefix(key, std::nullopt));
    if (!again) return std::unexpected(again.error());
    if (*again) return std::nullopt;
    return label;
}

// The job `job_id` and what it still owes, read afresh.
common::Result<std::optional<OwedLabel>> still_owed(printer::durable::DurableStore& store,
                                                    const OwedLabel& label) {
    auto locked = store.lock();
    auto& conn = locked.connection;
    auto stmt = conn.prepare_cached(
        "SELECT idempotency_key, state FROM printer_delivery_jobs WHERE job_id = ?1");
    if (!stmt) return common::fail("read owed labels", stmt.error());
    if (auto s = (*stmt)->bind_all({label.job_id}); !s)
        return common::fail("read owed labels", s.error());
    auto found = step(**stmt, "read owed labels");
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::nullopt;
    const std::string key = (*stmt)->column_text(0);
    const std::string state = (*stmt)->column_text(1);
    (*stmt)->reset();
    if (state != (label.cut ? "uncertain" : "failed")) return std::nullopt;
    auto owed = owed_of(conn, label.job_id, key);
    if (!owed || !*owed) return owed;
    (*owed)->cut = label.cut;
    return owed;
}

StoredLabelName name_of(const OwedLabel& label) {
    return StoredLabelName{.key = "job " + label.job_id,
                           .kind = label.kind,
                           .number = label.number,
                           .product_name = label.product_name,
                           .first_uncertain = label.cut};
}

}  // namespace

common::Result<std::vector<OwedLabel>> owed_labels(const PrintServices& services) {
    auto& store = services.station->printers()->store();
    const auto& cut = store.startup_uncertain_jobs();
    std::vector<OwedLabel> out;
    auto locked = store.lock();
    auto& conn = locked.connection;
    // The station's own labels only, by the key index's three ranges.
    auto stmt = conn.prepare(
        "SELECT job_id, idempotency_key, state, COALESCE(last_error, '') FROM "
        "printer_delivery_jobs WHERE ((idempotency_key > 'native-pack:' AND idempotency_key < "
        "'native-pack;') OR (idempotency_key > 'native-box:' AND idempotency_key < 'native-box;') "
        "OR (idempotency_key > 'native-pallet:' AND idempotency_key < 'native-pallet;')) AND "
        "((state = 'uncertain' AND job_id IN (SELECT value FROM json_each(?1))) OR (state = "
        "'failed' AND created_at_ms >= ?2)) ORDER BY id");
    if (!stmt) return common::fail("read owed labels", stmt.error());
    if (auto s = stmt->bind_all({json::Json(cut).dump(), printer::durable::now_ms() - kOwedForMs});
        !s)
        return common::fail("read owed labels", s.error());
    struct Row {
        std::string job_id, key, state, error;
    };
    std::vector<Row> rows;
    for (;;) {
        auto found = step(*stmt, "read owed labels");
        if (!found) return std::unexpected(found.error());
        if (!*found) break;
        rows.push_back({stmt->column_text(0), stmt->column_text(1), stmt->column_text(2),
                        stmt->column_text(3)});
    }
    for (const auto& row : rows) {
        if (out.size() == kMaxOwedLabels) break;
        auto owed = owed_of(conn, row.job_id, row.key);
        if (!owed) return std::unexpected(owed.error());
        if (!*owed) continue;
        (*owed)->cut = row.state == "uncertain";
        (*owed)->cause = row.error;
        out.push_back(std::move(**owed));
    }
    return out;
}

common::Result<NativePrintOutcome> print_owed_label(const PrintServices& services,
                                                    const OwedLabel& label) {
    auto claim = services.print->repeats->claim("job " + label.job_id);
    if (!claim)
        return NativePrintOutcome{.kind = "repeat",
                                  .number = label.number,
                                  .repeated = name_of(label),
                                  .alreadySent = true};
    auto sent = [&]() -> common::Result<NativePrintOutcome> {
        auto operation = services.print->begin_print_operation();
        if (!operation) return std::unexpected(operation.error());
        auto& printers = *services.station->printers();
        auto owed = still_owed(printers.store(), label);
        if (!owed) return std::unexpected(owed.error());
        if (!*owed) return common::fail(std::string(kNoLongerOwed));
        // At the printer its role names now, drawn again for it where the run still holds
        // the label's document and data.
        const auto last = services.print->last_print();
        const StoredPrint* source = last && last->job_id == label.job_id ? &*last : nullptr;
        auto receipt = retry_at_printer_now(services, label.job_id, source);
        if (!receipt && !printer::delivery_uncertain(receipt))
            return std::unexpected(receipt.error());
        return repeat_outcome(std::move(receipt), std::nullopt, label.number, name_of(label));
    }();
    if (!sent) claim->nothing_sent();
    return sent;
}

common::Status decline_owed_label(const PrintServices& services, const OwedLabel& label) {
    auto& printers = *services.station->printers();
    auto cancelled = printer::durable::cancel_job(printers.store(), label.job_id);
    if (!cancelled) return std::unexpected(cancelled.error());
    printer::emit_durable_job_update(*services.station->events(), cancelled->job_id,
                                     printer::durable::JobState::Cancelled, cancelled->last_error);
    return {};
}

}  // namespace native_print
