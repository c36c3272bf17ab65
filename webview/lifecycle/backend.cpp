#include "webview/lifecycle/backend.h"

#include "core/generator/json_writers.h"
#include "core/generator/native.h"
#include "core/ingress/ingress.h"
#include "core/network/network.h"
#include "core/operational/shared_database.h"
#include "core/persisted/scale_config.h"
#include "core/persisted/state.h"
#include "core/printer/durable/list.h"
#include "core/printer/durable/recovery.h"
#include "core/printer/transport_state.h"
#include "core/scale/json_forms.h"
#include "core/scale/state.h"
#include "core/scale/worker.h"
#include "core/session/session.h"
#include "core/telemetry/events.h"
#include "core/telemetry/state.h"
#include "core/telemetry/summaries.h"
#include "core/telemetry/worker.h"
#include "core/transfer/rollback.h"
#include "webview/lifecycle/event_sink.h"
#include "webview/lifecycle/test_overrides.h"

#include <memory>

namespace lifecycle::backend {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgramVersion = "2.0.4";

// The core's sink: the station's own sink (events to the page, log lines to the runtime log)
// wrapped so that every warning and error line is also kept as a telemetry event.
std::shared_ptr<telemetry::TelemetryLogSink> telemetry_sink(shell::App& app) {
    if (auto sink = app.plugins().state<telemetry::TelemetryLogSink>()) return sink;
    auto station = std::make_shared<StationEventSink>(app, app.state<RuntimeState>());
    app.plugins().manage(station);
    auto sink = std::make_shared<telemetry::TelemetryLogSink>(*station);
    app.plugins().manage(sink);
    return sink;
}

telemetry::TelemetryOptions telemetry_options(shell::App& app, RuntimeState& runtime) {
    telemetry::TelemetryOptions options;
    options.version = kProgramVersion;
    options.runtime_log = [&runtime](std::string_view level, std::string_view message) {
        (void)write_runtime_log(runtime, level, message);
    };
    // The workers' states are looked up when a report is built: network and ingress are
    // registered after telemetry, and every one of them outlives the telemetry worker.
    options.server_connected = [&app] {
        auto network = app.state<network::NetworkState>();
        return network && !network::server_status(*network);
    };
    options.network_summary = [&app] {
        auto network = app.state<network::NetworkState>();
        return network ? telemetry::serialize_network_summary(network::network_summary(*network))
                       : json::OrderedJson(nullptr);
    };
    options.ingress_summary = [&app] {
        auto ingress = app.state<ingress::IngressState>();
        return ingress ? telemetry::serialize_ingress_summary(ingress::ingress_summary(*ingress))
                       : json::OrderedJson(nullptr);
    };
    options.scale_summary = [&app] {
        auto scale = app.state<scale::ScaleState>();
        return scale ? scale::summary_json(scale->summary()) : json::OrderedJson(nullptr);
    };
    options.printer_transport_summary = [&app] {
        auto printers = app.state<printer::PrinterTransportState>();
        return printers ? printer::transport_summary(*printers) : json::OrderedJson(nullptr);
    };
    options.durable_summary = [&app]() -> common::Result<json::OrderedJson> {
        auto printers = app.state<printer::PrinterTransportState>();
        if (!printers) return json::OrderedJson(nullptr);
        auto summary = printer::durable::summarize(printers->store());
        if (!summary) return std::unexpected(summary.error());
        return summary->to_json();
    };
    options.generator_summary = [&app] {
        auto generator = app.state<generator::GeneratorState>();
        return generator
                   ? generator::generator_summary_json(generator::generator_summary(*generator))
                   : json::OrderedJson(nullptr);
    };
    return options;
}

}  // namespace

common::Result<fs::path> resolve_data_dir() {
    auto state = persisted::resolve_data_dir();
    if (!state) return std::unexpected(state.error());
    return state->data_dir();
}

std::shared_ptr<common::RuntimeEventSink> core_sink(shell::App& app) {
    return telemetry_sink(app);
}

common::Result<std::optional<std::string>> apply_pending_rollback(const fs::path& data_dir) {
    return transfer::apply_pending_rollback(data_dir);
}

common::Status open_and_register_stores(shell::App& app, const fs::path& data_dir) {
    auto sink = core_sink(app);
    app.states().manage(std::make_shared<persisted::PersistedState>(data_dir, sink.get()));
    auto db = operational::open_shared_database(data_dir);
    if (!db) return std::unexpected(db.error());
    app.states().manage(std::make_shared<operational::SharedDatabase>(std::move(*db)));
    app.states().manage(std::make_shared<session::OperatorSessionStore>(data_dir));
    app.states().manage(scale::ScaleState::create());
    auto printers = printer::init_transport_state(
        data_dir / "client_data.db",
        read_test_overrides().printer_fail_fast_hold.value_or(printer::kBreaker));
    if (!printers) return std::unexpected(printers.error());
    app.states().manage(*printers);
    app.states().manage(std::make_shared<generator::GeneratorState>());
    return common::ok();
}

common::Status start_workers(shell::App& app, RuntimeState& runtime, const fs::path&) {
    auto sink = telemetry_sink(app);
    auto persisted_state = app.state<persisted::PersistedState>();

    auto telemetry_state = std::make_shared<telemetry::TelemetryState>(
        *persisted_state, telemetry_options(app, runtime));
    app.states().manage(telemetry_state);
    sink->attach(telemetry_state);

    if (auto printers = app.state<printer::PrinterTransportState>()) {
        auto scheduled = printer::durable::start_recovery_worker(printers, sink);
        if (!scheduled) return std::unexpected(scheduled.error());
        if (*scheduled > 0) {
            auto w = write_runtime_log(
                runtime, "INFO",
                "scheduled " + std::to_string(*scheduled) + " durable print jobs for recovery");
            if (!w) return w;
        }
    }

    const auto overrides = read_test_overrides();
    network::NetworkConfig network_config;
    if (overrides.discovery_port) network_config.discovery_port = *overrides.discovery_port;
    if (overrides.discovery_targets) network_config.announce_targets = *overrides.discovery_targets;
    if (overrides.ingress_port) network_config.ingress_port = *overrides.ingress_port;
    auto network_state = std::make_shared<network::NetworkState>(network_config);
    network::NetworkHost host;
    host.persisted = persisted_state;
    host.events = sink;
    host.program_version = kProgramVersion;
    if (auto started = network::start_network_worker(*network_state, std::move(host)); !started) {
        return started;
    }
    app.states().manage(network_state);

    ingress::IngressConfig ingress_config;
    if (overrides.ingress_port) ingress_config.port = *overrides.ingress_port;
    auto ingress_state = std::make_shared<ingress::IngressState>(ingress_config);
    app.states().manage(ingress_state);
    ingress::IngressContext context;
    context.client_version = kProgramVersion;
    context.persisted = persisted_state;
    context.events = sink;
    // A pushed synchronisation makes the network worker ping the server at once.
    context.on_sync = [network_state] { network_state->request_ping(); };
    if (auto started = ingress::start_ingress_worker(*ingress_state, std::move(context));
        !started) {
        return started;
    }

    if (auto scale_state = app.state<scale::ScaleState>()) {
        auto config = persisted::load_scale_config(*persisted_state);
        if (auto started = scale::start_scale_worker(*scale_state, sink, config); !started) {
            (void)write_runtime_log(runtime, "ERROR",
                                    "scale auto-connect failed: " + started.error().text);
        }
    }

    return telemetry::start_telemetry_worker(*telemetry_state);
}

void stop_ingress(shell::App& app) {
    if (auto ingress = app.state<ingress::IngressState>()) ingress::wake_listener(*ingress);
}

void stop_telemetry(shell::App& app) {
    if (auto telemetry_state = app.state<telemetry::TelemetryState>()) {
        telemetry::stop_telemetry(*telemetry_state);
    }
}

void stop_network(shell::App& app) {
    if (auto network = app.state<network::NetworkState>()) network::stop_network_worker(*network);
}

void stop_scale(shell::App& app) {
    if (auto state = app.state<scale::ScaleState>())
        scale::disconnect_scale(*state, *core_sink(app));
}

void stop_printers(shell::App& app) {
    if (auto printers = app.state<printer::PrinterTransportState>()) {
        printer::stop_all_workers(*printers);
    }
}

}  // namespace lifecycle::backend
