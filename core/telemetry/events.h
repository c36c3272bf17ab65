#pragma once
// Telemetry events: small JSON records kept as rows of `print_errors`, the station's event
// log for the server. Every row reaches the server in the next production report; reported
// rows are pruned later, keeping the newest 10,000.
//
// Row: event_uid (random UUID), level ("INFO", "WARNING", "ERROR"), message (compact JSON
// {"component", "event", "fields", "schema": "morvenkast.telemetry.v1", "version"}),
// created_at (RFC 3339 UTC). A message above 16,384 bytes carries
// {"originalBytes": N, "truncated": true} as its fields instead.
//
// Each call opens its own connection; the database's locking serialises the inserts, so any
// thread may record.

#include "core/common/event_sink.h"
#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/telemetry/state.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace telemetry {

inline constexpr std::size_t kMaxEventMessageBytes = 16384;
inline constexpr std::int64_t kKeptEventRows = 10000;

// The message text of an event, the size rule applied ("{}" when it cannot be written).
std::string event_message(std::string_view component, std::string_view event,
                          const json::Json& fields, std::string_view version);

// Stores one event and counts it in recordedEvents. Errors: the database open error
// unchanged, "failed to persist telemetry event: ...".
common::Status record_telemetry_event(TelemetryState& state, std::string_view level,
                                      std::string_view component, std::string_view event,
                                      const json::Json& fields);

// A warning or error log line as the event "subsystem_warning" / "subsystem_error" of the
// target, fields {"message": <message, at most 2,000 characters>}. Other levels, a missing
// state and failures are ignored: the line is already in the runtime log.
void forward_log_to_telemetry(TelemetryState* state, std::string_view target,
                              std::string_view level, std::string_view message);

// Deletes reported rows (id <= last_reported_id) except the newest 10,000 of the table; a
// last id of at most 10,000 changes nothing. Errors: the open error, "failed to prune
// reported telemetry logs: ...".
common::Status prune_reported_logs(const std::filesystem::path& data_dir,
                                   std::int64_t last_reported_id);

// The event sink of the web-view station: passes everything to the sink it wraps (which
// writes the runtime log and forwards events to the front end), then stores warnings and
// errors as telemetry events once a TelemetryState is attached.
class TelemetryLogSink final : public common::RuntimeEventSink {
  public:
    explicit TelemetryLogSink(common::RuntimeEventSink& inner) : inner_(inner) {}
    void attach(std::shared_ptr<TelemetryState> state);
    void emit(const common::RuntimeEvent& event) override { inner_.emit(event); }
    void log(std::string_view target, std::string_view level, std::string_view message) override;

  private:
    common::RuntimeEventSink& inner_;
    std::mutex state_lock_;
    std::shared_ptr<TelemetryState> state_;
};

}  // namespace telemetry
