/*
 * Ties one Station to the shell app. The station itself is kept with the app's plugins, and the
 * other functions find it again through station_of, so opening must succeed before workers can
 * start. The stores are registered as soon as the station is open, while the telemetry, network
 * and ingress states are looked up only after the attempt to start the workers.
 */
#include "webview/lifecycle/backend.h"

#include "core/printer/repeat_window.h"
#include "core/station/test_overrides.h"
#include "core/update/version.h"
#include "webview/lifecycle/event_sink.h"

#include <utility>

namespace lifecycle::backend {

namespace fs = std::filesystem;

std::shared_ptr<station::Station> station_of(shell::App& app) {
    return app.plugins().state<station::Station>();
}

std::shared_ptr<common::RuntimeEventSink> core_sink(shell::App& app) {
    auto station = station_of(app);
    return station ? station->events() : nullptr;
}

common::Status open_and_register_stores(shell::App& app, const fs::path& data_dir) {
    station::StationOptions options;
    options.data_dir = data_dir;
    // The sink takes RuntimeState from the app, so that state must be managed before this function
    // is called.
    options.events = std::make_shared<StationEventSink>(app, app.state<RuntimeState>());
    options.program_version = std::string(update::program_version());
    // Comes after the options above are filled in, so that it works on their final values; the
    // next step moves them away.
    station::apply_test_overrides(options);
    auto opened = station::Station::open(std::move(options));
    if (!opened) return std::unexpected(opened.error());
    auto station = std::move(*opened);
    app.plugins().manage(station);
    app.states().manage(station->persisted());
    app.states().manage(station->database());
    app.states().manage(station->session());
    app.states().manage(station->scale());
    app.states().manage(station->printers());
    app.states().manage(station->generator());
    app.states().manage(station->pan());
    app.states().manage(std::make_shared<printer::RepeatWindow>());
    return common::ok();
}

common::Status start_workers(shell::App& app, RuntimeState& runtime) {
    auto station = station_of(app);
    if (!station) return common::fail("station is not open");
    // The callback keeps a plain reference, not a shared pointer, so `runtime` must outlive every
    // worker that may still log.
    auto started =
        station->start_workers([&runtime](std::string_view level, std::string_view message) {
            return write_runtime_log(runtime, level, message);
        });
    // Registered even after a failed start: a state that exists is one a command may ask for.
    if (auto telemetry = station->telemetry()) app.states().manage(telemetry);
    if (auto network = station->network()) app.states().manage(network);
    if (auto ingress = station->ingress()) app.states().manage(ingress);
    return started;
}

void stop_stage(shell::App& app, station::Stage stage) {
    if (auto station = station_of(app)) station->stop(stage);
}

}  // namespace lifecycle::backend
