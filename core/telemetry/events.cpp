/*
 * Stores telemetry events as rows of print_errors, with the structured part packed into the
 * message column as JSON. Log lines enter through TelemetryLogSink::log, which gives them to the
 * inner sink first and then to forward_log_to_telemetry, where warnings and errors become events.
 * prune_reported_logs deletes rows from the same table by id, bounded both by what was reported
 * and by how recent the rows are.
 */
#include "core/telemetry/events.h"

#include "core/common/uuid.h"

#include "core/operational/database.h"
#include "core/telemetry/text.h"
#include "core/transfer/texts.h"

namespace telemetry {

std::string event_message(std::string_view component, std::string_view event,
                          const json::Json& fields, std::string_view version) {
    json::Json message = {{"component", sanitize_text(component, 64)},
                          {"event", sanitize_text(event, 96)},
                          {"fields", fields},
                          {"schema", "morvenkast.telemetry.v1"},
                          {"version", sanitize_text(version, 32)}};
    std::string text;
    try {
        text = message.dump();
    } catch (const json::Json::exception&) {
        return "{}";
    }
    if (text.size() <= kMaxEventMessageBytes) return text;
    // originalBytes counts the whole message, not only the fields. The second dump needs no try,
    // since the strings that remain already passed the first.
    message["fields"] = {{"originalBytes", text.size()}, {"truncated", true}};
    return message.dump();
}

common::Status record_telemetry_event(TelemetryState& state, std::string_view level,
                                      std::string_view component, std::string_view event,
                                      const json::Json& fields) {
    auto conn = operational::open_operational_db(state.data_dir());
    if (!conn) return std::unexpected(conn.error());
    std::string message = event_message(component, event, fields, state.options().version);
    auto stmt = conn->prepare(
        "INSERT INTO print_errors (event_uid, level, message, created_at) VALUES (?1, ?2, ?3, ?4)");
    if (!stmt) return common::fail("failed to persist telemetry event", stmt.error());
    auto event_uid = common::new_uuid_v4();
    if (!event_uid) return common::fail("failed to persist telemetry event", event_uid.error());
    const sqlite::Value params[] = {std::move(*event_uid), normalize_level(level), message,
                                    now_timestamp()};
    if (auto done = stmt->execute(params); !done) {
        return common::fail("failed to persist telemetry event", done.error());
    }
    // Counted only after the insert succeeded, so failed events do not show in recordedEvents.
    state.recordedEvents.fetch_add(1);
    return common::ok();
}

void forward_log_to_telemetry(TelemetryState* state, std::string_view target,
                              std::string_view level, std::string_view message) {
    std::string normalized = normalize_level(level);
    if (normalized != "WARNING" && normalized != "ERROR") return;
    if (state == nullptr) return;
    json::Json fields = {{"message", sanitize_text(message, 2000)}};
    // A log line never fails the work that wrote it; a lost event only thins the report.
    (void)record_telemetry_event(*state, level, target,
                                 normalized == "ERROR" ? "subsystem_error" : "subsystem_warning",
                                 fields);
}

common::Status prune_reported_logs(const std::filesystem::path& data_dir,
                                   std::int64_t last_reported_id) {
    // Reported ids this low are left for a later call, which saves opening the database.
    if (last_reported_id <= kKeptEventRows) return common::ok();
    auto conn = operational::open_operational_db(data_dir);
    if (!conn) return std::unexpected(conn.error());
    // Both limits must hold. With K for kKeptEventRows and a highest id of 5K, a report up to 3K
    // deletes ids through 3K, while one up to 5K stops at 4K - 1. An empty table has nothing to
    // match.
    auto stmt = conn->prepare(
        "DELETE FROM print_errors WHERE id <= ?1 AND id < "
        "(SELECT COALESCE(MAX(id), 0) - ?2 FROM print_errors)");
    if (!stmt) return common::fail("failed to prune reported telemetry logs", stmt.error());
    const sqlite::Value params[] = {last_reported_id, kKeptEventRows};
    if (auto done = stmt->execute(params); !done) {
        return common::fail("failed to prune reported telemetry logs", done.error());
    }
    return common::ok();
}

void TelemetryLogSink::attach(std::shared_ptr<TelemetryState> state) {
    std::lock_guard lock(state_lock_);
    state_ = std::move(state);
}

void TelemetryLogSink::log(std::string_view target, std::string_view level,
                           std::string_view message) {
    inner_.log(target, level, message);
    std::shared_ptr<TelemetryState> state;
    {
        // The copied pointer keeps the state alive through the database write, which runs after
        // the lock is released so that attach and other logging threads need not wait for it.
        std::lock_guard lock(state_lock_);
        state = state_;
    }
    forward_log_to_telemetry(state.get(), target, level, message);
}

}  // namespace telemetry
