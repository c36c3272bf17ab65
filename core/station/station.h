#pragma once
// One station's back end, brought up and shut down the same way by every host: the web-view
// shell and the native Qt station each make one Station and drive it through this header.
// There is no global instance; a host may make a second Station on another data folder (the
// tests do).
//
// What it owns, created by open() in this order:
//   PersistedState          the data folder and its settings files ("identity.json", ...)
//   SharedDatabase          the operational database "client_data.db"
//   OperatorSessionStore    the operator session ("last-operator.json")
//   ScaleState              the scale runtime (no worker until start_scale)
//   PrinterTransportState   printer workers, idempotency cache, the durable print store in
//                           "client_data.db" (table printer_delivery_jobs)
//   GeneratorState          the label generator's counters
//   PanLoad                 what is known of the load on the scale's pan (table pan_load),
//                           fed by the core sink with every scale reading and status
// and, created by the worker starts, the worker states TelemetryState, NetworkState and
// IngressState. Every state is handed out as a shared_ptr: a host may register it with its
// own command layer, and the state lives as long as its last holder.
//
// The core's event sink (events()) is the host's sink wrapped so that every warning and error
// log line is also kept as a telemetry event once telemetry is prepared. Every worker and
// store reports through it.
//
// Order of a host's bring-up: resolve the data folder, apply_pending_rollback (before anything
// opens the data files), open, then the worker starts (start_workers for the whole set, or the
// single starts in the order the host needs). Shutdown: shutdown(), or stop() stage by stage
// in kShutdownOrder: ingress, telemetry, network, scale, printers. A stage whose worker was
// never started does nothing. Destroying a Station without shutdown() still ends every worker
// through its state's destructor, but writes no closing telemetry report.
//
// Threads: open and the starts on the host's set-up thread, the stops on its shutdown thread,
// one at a time; the accessors from any thread.

#include "core/common/event_sink.h"
#include "core/common/result.h"
#include "core/generator/native.h"
#include "core/ingress/ingress.h"
#include "core/json/strict.h"
#include "core/network/network.h"
#include "core/operational/shared_database.h"
#include "core/operational/wal_checkpoint.h"
#include "core/pan/pan_load.h"
#include "core/persisted/state.h"
#include "core/printer/transport_state.h"
#include "core/scale/state.h"
#include "core/session/session.h"
#include "core/telemetry/state.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace telemetry {
class TelemetryLogSink;
}

namespace station {

struct StationOptions {
    std::filesystem::path data_dir;
    // The host's sink: events for its user interface, log lines for its runtime log. Required.
    std::shared_ptr<common::RuntimeEventSink> events;
    // Carried by telemetry events, sent in server pings and ingress replies.
    std::string program_version;
    network::NetworkConfig network;
    ingress::IngressConfig ingress;
    // Whether the host's main window is visible (the network worker pings less often when it is
    // not); empty when the host has no such notion.
    std::function<std::optional<bool>()> main_window_visible;
    // How long a printer is refused after a failed send; tests shorten or lengthen it.
    std::chrono::milliseconds printer_fail_fast_hold = printer::kBreaker;
};

// The host's runtime log as start_workers writes to it; a failed write may abort the start.
using HostLog = std::function<common::Status(std::string_view level, std::string_view message)>;

enum class Stage { ingress, telemetry, network, scale, printers };
inline constexpr std::array kShutdownOrder = {Stage::ingress, Stage::telemetry, Stage::network,
                                              Stage::scale, Stage::printers};
// "ingress", "telemetry", "network", "scale", "printers".
std::string_view stage_name(Stage stage);

// The data folder: MORVENKAST_DATA_DIR when set and not empty, else "morvenkast-desktop" in
// the per-user application-data folder. Creates nothing.
common::Result<std::filesystem::path> resolve_data_dir();

// Restores a backup whose restore was asked for while the station last ran; answers the
// restored backup's id, or nothing when none was asked for. Call before open().
common::Result<std::optional<std::string>> apply_pending_rollback(
    const std::filesystem::path& data_dir);

class Station : public std::enable_shared_from_this<Station> {
  public:
    // Opens the stores on options.data_dir. Errors: the database's and the durable store's
    // open errors.
    static common::Result<std::shared_ptr<Station>> open(StationOptions options);

    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;
    ~Station();

    const std::filesystem::path& data_dir() const { return options_.data_dir; }
    const std::string& program_version() const { return options_.program_version; }
    // The sink every core module of this station reports through.
    std::shared_ptr<common::RuntimeEventSink> events() const { return events_; }

    std::shared_ptr<persisted::PersistedState> persisted() const { return persisted_; }
    std::shared_ptr<operational::SharedDatabase> database() const { return database_; }
    std::shared_ptr<session::OperatorSessionStore> session() const { return session_; }
    std::shared_ptr<scale::ScaleState> scale() const { return scale_; }
    std::shared_ptr<printer::PrinterTransportState> printers() const { return printers_; }
    std::shared_ptr<generator::GeneratorState> generator() const { return generator_; }
    // The load on the pan, shared by every screen of the host.
    std::shared_ptr<pan::PanLoad> pan() const;
    // Null until the matching start (prepare_telemetry for telemetry).
    std::shared_ptr<telemetry::TelemetryState> telemetry() const;
    std::shared_ptr<network::NetworkState> network() const;
    std::shared_ptr<ingress::IngressState> ingress() const;

    // The web-view station's whole start, in this order: prepare telemetry, durable print
    // recovery (logs "scheduled N durable print jobs for recovery" when N > 0), network and
    // discovery, ingress listener, scale with the saved configuration (a failure is logged as
    // "scale auto-connect failed: <error>" at ERROR and tolerated), telemetry worker. Any other
    // failure, or a failed write of the recovery line, stops the start with its error; what
    // was started keeps running.
    common::Status start_workers(const HostLog& log);

    // Creates the telemetry state (once) and lets the core sink forward warnings and errors to
    // it. Starts no thread.
    std::shared_ptr<telemetry::TelemetryState> prepare_telemetry();
    // Hands the queued durable print jobs to their printers on the recovery thread; answers how
    // many were scheduled.
    common::Result<std::size_t> start_recovery();
    common::Status start_network();
    // A pushed synchronisation makes a running network worker ping the server at once.
    common::Status start_ingress();
    // `config` none: the saved scale configuration (saved_scale.h); a damaged file outside the
    // demonstration starts no worker and fails with scale_file_unusable.
    common::Status start_scale(const std::optional<json::Json>& config = std::nullopt);
    // Prepares telemetry when that was not done yet, then starts its worker.
    common::Status start_telemetry();

    // Stops one stage's worker and waits for it; the scale stage also reports "disconnected".
    void stop(Stage stage);
    // Every stage in kShutdownOrder; `after_stage` is called after each.
    void shutdown(const std::function<void(Stage)>& after_stage = {});

  private:
    struct Sinks;
    explicit Station(StationOptions options);
    telemetry::TelemetryOptions telemetry_options();

    StationOptions options_;
    std::shared_ptr<Sinks> sinks_;
    std::shared_ptr<common::RuntimeEventSink> events_;
    std::shared_ptr<persisted::PersistedState> persisted_;
    std::shared_ptr<operational::SharedDatabase> database_;
    std::shared_ptr<session::OperatorSessionStore> session_;
    std::shared_ptr<scale::ScaleState> scale_;
    std::shared_ptr<printer::PrinterTransportState> printers_;
    std::shared_ptr<generator::GeneratorState> generator_;
    std::unique_ptr<operational::WalCheckpointer> checkpointer_;  // open to the printers stop

    mutable std::mutex workers_mutex_;  // guards the three worker states below
    std::shared_ptr<telemetry::TelemetryState> telemetry_;
    std::shared_ptr<network::NetworkState> network_;
    std::shared_ptr<ingress::IngressState> ingress_;
};

}  // namespace station
