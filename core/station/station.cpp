#include "core/station/station.h"

#include "core/generator/json_writers.h"
#include "core/persisted/scale_config.h"
#include "core/printer/durable/list.h"
#include "core/printer/durable_recovery.h"
#include "core/scale/json_forms.h"
#include "core/scale/worker.h"
#include "core/station/saved_scale.h"
#include "core/telemetry/events.h"
#include "core/telemetry/id_floor.h"
#include "core/telemetry/summaries.h"
#include "core/telemetry/worker.h"
#include "core/transfer/demo.h"
#include "core/transfer/rollback.h"
#include "platform/fs/fs.h"

#include <utility>

namespace station {

namespace fs = std::filesystem;

// The host's sink and the telemetry wrapper around it live together, so the wrapper's
// reference to the host's sink stays valid for as long as any worker holds the core sink.
// The pan watches the readings before the host sees them, so a host that asks about the load
// on a reading is answered with that reading.
struct Station::Sinks {
    explicit Sinks(std::shared_ptr<common::RuntimeEventSink> host_sink)
        : host(std::move(host_sink)),
          pan(pan::PanLoad::create(host)),
          watching(pan, *host),
          core(watching) {}
    std::shared_ptr<common::RuntimeEventSink> host;
    std::shared_ptr<pan::PanLoad> pan;
    pan::PanLoad::WatchingSink watching;
    telemetry::TelemetryLogSink core;
};

std::string_view stage_name(Stage stage) {
    switch (stage) {
        case Stage::ingress:
            return "ingress";
        case Stage::telemetry:
            return "telemetry";
        case Stage::network:
            return "network";
        case Stage::scale:
            return "scale";
        case Stage::printers:
            return "printers";
    }
    return "";
}

common::Result<fs::path> resolve_data_dir() {
    auto state = persisted::resolve_data_dir();
    if (!state) return std::unexpected(state.error());
    return state->data_dir();
}

common::Result<std::optional<std::string>> apply_pending_rollback(const fs::path& data_dir) {
    auto restored = transfer::apply_pending_rollback(data_dir);
    if (!restored || !*restored) return restored;
    // The backup's database numbers from its own last pack; the server has seen more.
    if (auto s = telemetry::keep_ids_above_report_cursor(data_dir); !s) {
        return std::unexpected(s.error());
    }
    return restored;
}

Station::Station(StationOptions options)
    : options_(std::move(options)), sinks_(std::make_shared<Sinks>(options_.events)) {
    events_ = std::shared_ptr<common::RuntimeEventSink>(sinks_, &sinks_->core);
}

Station::~Station() = default;

common::Result<std::shared_ptr<Station>> Station::open(StationOptions options) {
    if (!options.events) return common::fail("station needs an event sink");
    std::shared_ptr<Station> station(new Station(std::move(options)));
    const auto& dir = station->options_.data_dir;
    // The folder holds the operators' PIN hashes (the database, its copies and backups): no
    // other user of the machine may read it, whatever the umask the program was started with.
    // A folder whose mode cannot be changed (another owner, a file system without modes) is
    // used as it is, and said so.
    if (auto restricted = platform::fs::make_private_dir(dir); !restricted) {
        station->events_->log("station", "WARN",
                              "data directory left readable by others: " + restricted.error().text);
    }
    station->persisted_ = std::make_shared<persisted::PersistedState>(dir, station->events_.get());
    auto db = operational::open_shared_database(dir);
    if (!db) return std::unexpected(db.error());
    station->database_ = std::make_shared<operational::SharedDatabase>(std::move(*db));
    // Before any worker reads the records: a demo entry or exit that a stop cut short leaves
    // the station as it was before the entry.
    if (auto settled = transfer::settle_demo_switch(*station->persisted_, *station->database_);
        !settled) {
        return std::unexpected(settled.error());
    }
    if (auto attached = station->pan()->attach(station->database_, dir); !attached)
        return std::unexpected(attached.error());
    station->session_ = std::make_shared<session::OperatorSessionStore>(dir);
    station->scale_ = scale::ScaleState::create();
    auto printers = printer::init_transport_state(dir / "client_data.db",
                                                  station->options_.printer_fail_fast_hold);
    if (!printers) return std::unexpected(printers.error());
    station->printers_ = std::move(*printers);
    station->generator_ = std::make_shared<generator::GeneratorState>();
    auto checkpointer = operational::WalCheckpointer::start(dir / "client_data.db");
    if (!checkpointer) return std::unexpected(checkpointer.error());
    station->checkpointer_ = std::move(*checkpointer);
    return station;
}

std::shared_ptr<pan::PanLoad> Station::pan() const {
    return sinks_->pan;
}

std::shared_ptr<telemetry::TelemetryState> Station::telemetry() const {
    std::lock_guard lock(workers_mutex_);
    return telemetry_;
}

std::shared_ptr<network::NetworkState> Station::network() const {
    std::lock_guard lock(workers_mutex_);
    return network_;
}

std::shared_ptr<ingress::IngressState> Station::ingress() const {
    std::lock_guard lock(workers_mutex_);
    return ingress_;
}

// The summaries are taken when a report is built, on the telemetry worker; the worker states
// they read may be started after telemetry, and the station may be gone before the telemetry
// state is, so every hook holds the station weakly.
telemetry::TelemetryOptions Station::telemetry_options() {
    telemetry::TelemetryOptions options;
    options.version = options_.program_version;
    // Never the core sink: a line logged there would come back as a telemetry event.
    options.runtime_log = [host = sinks_->host](std::string_view level, std::string_view message) {
        host->log("telemetry", level, message);
    };
    std::weak_ptr<Station> self = weak_from_this();
    options.server_connected = [self] {
        auto station = self.lock();
        auto network = station ? station->network() : nullptr;
        return network && !network::server_status(*network);
    };
    options.network_summary = [self] {
        auto station = self.lock();
        auto network = station ? station->network() : nullptr;
        return network ? telemetry::serialize_network_summary(network::network_summary(*network))
                       : json::OrderedJson(nullptr);
    };
    options.ingress_summary = [self] {
        auto station = self.lock();
        auto ingress = station ? station->ingress() : nullptr;
        return ingress ? telemetry::serialize_ingress_summary(ingress::ingress_summary(*ingress))
                       : json::OrderedJson(nullptr);
    };
    options.scale_summary = [self] {
        auto station = self.lock();
        return station ? scale::summary_json(station->scale_->summary())
                       : json::OrderedJson(nullptr);
    };
    options.printer_transport_summary = [self] {
        auto station = self.lock();
        return station ? printer::transport_summary_json(
                             printer::transport_summary(*station->printers_))
                       : json::OrderedJson(nullptr);
    };
    options.durable_summary = [self]() -> common::Result<json::OrderedJson> {
        auto station = self.lock();
        if (!station) return json::OrderedJson(nullptr);
        auto summary = printer::durable::summarize(station->printers_->store());
        if (!summary) return std::unexpected(summary.error());
        return summary->to_json();
    };
    options.generator_summary = [self] {
        auto station = self.lock();
        return station ? generator::generator_summary_json(
                             generator::generator_summary(*station->generator_))
                       : json::OrderedJson(nullptr);
    };
    return options;
}

std::shared_ptr<telemetry::TelemetryState> Station::prepare_telemetry() {
    std::lock_guard lock(workers_mutex_);
    if (!telemetry_) {
        telemetry_ = std::make_shared<telemetry::TelemetryState>(*persisted_, telemetry_options());
        sinks_->core.attach(telemetry_);
    }
    return telemetry_;
}

common::Result<std::size_t> Station::start_recovery() {
    return printer::start_recovery_worker(printers_, events_);
}

namespace {

// The worker state in `slot`, created from `config` on first use; the caller holds the lock
// that guards the slot.
template <class State, class Config>
std::shared_ptr<State> state_in(std::shared_ptr<State>& slot, const Config& config) {
    if (!slot) slot = std::make_shared<State>(config);
    return slot;
}

}  // namespace

common::Status Station::start_network() {
    std::shared_ptr<network::NetworkState> state;
    {
        std::lock_guard lock(workers_mutex_);
        state = state_in(network_, options_.network);
    }
    network::NetworkHost host;
    host.persisted = persisted_;
    host.events = events_;
    host.program_version = options_.program_version;
    host.main_window_visible = options_.main_window_visible;
    return network::start_network_worker(*state, std::move(host));
}

common::Status Station::start_ingress() {
    std::shared_ptr<ingress::IngressState> state;
    {
        std::lock_guard lock(workers_mutex_);
        state = state_in(ingress_, options_.ingress);
    }
    ingress::IngressContext context;
    context.client_version = options_.program_version;
    context.persisted = persisted_;
    context.events = events_;
    context.on_sync = [network = network()] {
        if (network) network->request_ping();
    };
    return ingress::start_ingress_worker(*state, std::move(context));
}

common::Status Station::start_scale(const std::optional<json::Json>& config) {
    if (config) return scale::start_scale_worker(*scale_, events_, *config);
    SavedScale saved = saved_scale_config(*persisted_);
    if (!saved.config) return common::fail(scale_file_unusable(*saved.problem));
    return scale::start_scale_worker(*scale_, events_, *saved.config);
}

common::Status Station::start_telemetry() {
    return telemetry::start_telemetry_worker(*prepare_telemetry());
}

common::Status Station::start_workers(const HostLog& log) {
    prepare_telemetry();
    auto scheduled = start_recovery();
    if (!scheduled) return std::unexpected(scheduled.error());
    if (*scheduled > 0) {
        auto written = log(
            "INFO", "scheduled " + std::to_string(*scheduled) + " durable print jobs for recovery");
        if (!written) return written;
    }
    if (auto started = start_network(); !started) return started;
    if (auto started = start_ingress(); !started) return started;
    if (auto started = start_scale(); !started) {
        (void)log("ERROR", "scale auto-connect failed: " + started.error().text);
    }
    return start_telemetry();
}

void Station::stop(Stage stage) {
    switch (stage) {
        case Stage::ingress:
            if (auto state = ingress()) ingress::wake_listener(*state);
            return;
        case Stage::telemetry:
            if (auto state = telemetry()) telemetry::stop_telemetry(*state);
            return;
        case Stage::network:
            if (auto state = network()) network::stop_network_worker(*state);
            return;
        case Stage::scale:
            scale::disconnect_scale(*scale_, *events_);
            return;
        case Stage::printers:
            printer::stop_all_workers(*printers_);
            checkpointer_.reset();
            return;
    }
}

void Station::shutdown(const std::function<void(Stage)>& after_stage) {
    for (auto stage : kShutdownOrder) {
        stop(stage);
        if (after_stage) after_stage(stage);
    }
}

}  // namespace station
