// Reloading the workstation when the data files change under the station: the header,
// counters and operator list follow the database, and the printer status and automatic
// printing follow the printer settings.

#include "core/persisted/printer_config.h"
#include "native/native_runtime/frame/runtime.h"
#include "native/native_runtime/frame/settings_notice.h"
#include "native/native_runtime/frame/start_settings.h"
#include "native/native_runtime/frame/ui_feedback.h"
#include "native/native_runtime/production/auto_print.h"
#include "native/native_runtime/production/device_status.h"
#include "native/native_runtime/production/status_header.h"

// After the back end's headers: Qt's keyword macros would clash with their names.
#include "native/native_runtime/frame/calendar.h"

#include <cmath>
#include <utility>

namespace native_runtime {

namespace {

// `show_chip` false leaves the printer chip to the newer answer it shows.
void apply_printer_config(NativeRuntime& runtime, const nlohmann::json& config, bool show_chip) {
    auto& root = runtime.root();
    const bool configured = printer_config_usable(pack_printer_config(config));
    runtime.pack_printer_configured = configured;
    const auto flag = config.is_object() ? config.find("autoPrintOnStable") : config.end();
    const bool automatic =
        config.is_object() && flag != config.end() && flag->is_boolean() ? flag->get<bool>() : true;
    const double weight = screen_weight_kg(root.weight_text());
    auto& state = runtime.auto_print;
    if (automatic != state.enabled) {
        state.enabled = automatic;
        if (automatic) {
            // The load on the scale now was there before printing was switched on.
            state.printed_latch = weight > kEmptyScaleKg;
            state.armed = true;
        } else {
            state.printed_latch = state.in_flight = state.error_latch = false;
            runtime.auto_print_clock.zero_since.reset();
        }
    }
    root.set_auto_print_enabled(automatic);
    if (!automatic) {
        root.set_auto_print_status(QString());
    } else {
        // The line tells what the automatic print will do with the next load, never the weight
        // alone: a pan emptied moments ago still holds the last load's latch. A load waiting on
        // the scale is offered again, and says why it waits if it still cannot print.
        show_auto_print_state(runtime);
        offer_last_reading(runtime);
    }
    if (!show_chip) return;
    root.set_printer_ready(false);
    root.show_text("printer_status_text", configured ? u"printer_chip_connecting_text"
                                                     : unconfigured_printer_text(runtime));
}

}  // namespace

void spawn_workstation_load(NativeRuntime& runtime, bool state, bool printer_config,
                            std::optional<native_ui::DataFilesStatus> files) {
    auto& guard = runtime.guards.workstation_load;
    if (!runtime.services) return;
    if (guard.in_flight) {
        guard.pending_state = guard.pending_state || state;
        guard.pending_printer_config = guard.pending_printer_config || printer_config;
        return;
    }
    guard.in_flight = true;
    const bool started = runtime.spawn(
        [services = *runtime.services, sender = runtime.sender(),
         product = runtime.selected_product_id, state, printer_config, files,
         ticket = printer_config ? runtime.printer_chip.take() : 0] {
            WorkstationLoaded loaded;
            loaded.files = files;
            loaded.printer_chip_ticket = ticket;
            if (state) loaded.state = native_ui::load_workstation_state(services, product);
            if (printer_config && services.station && services.station->persisted()) {
                auto read = persisted::read_printer_config(*services.station->persisted());
                loaded.printer_config = std::move(read.config);
                if (read.problem) loaded.printer_config_problem = std::move(read.problem->cause);
            }
            sender.send(std::move(loaded));
        },
        [&guard] { guard.in_flight = false; });
    if (!started) guard.in_flight = false;
}

void apply_workstation_loaded(NativeRuntime& runtime, WorkstationLoaded& message) {
    auto& guard = runtime.guards.workstation_load;
    guard.in_flight = false;
    const bool again_state = std::exchange(guard.pending_state, false);
    const bool again_printer = std::exchange(guard.pending_printer_config, false);
    if (message.files) runtime.data_files_snapshot = message.files;
    if (message.state) {
        if (*message.state) {
            status_header(runtime, std::move(**message.state), false, local_today());
        } else {
            show_alert(runtime.root(), runtime.root().table_text(
                                           u"data_refresh_failed_text",
                                           {QString::fromStdString(message.state->error().text)}));
        }
    }
    if (message.printer_config) {
        // A file damaged meanwhile is told once; one mended clears the chip's complaint.
        auto& problem = runtime.printer_config_problem;
        if (message.printer_config_problem && message.printer_config_problem != problem)
            show_settings_notice(runtime.root(), {{std::string(persisted::kPrinterConfigFile),
                                                   *message.printer_config_problem}});
        problem = message.printer_config_problem;
        apply_printer_config(runtime, *message.printer_config,
                             runtime.printer_chip.admit(message.printer_chip_ticket));
    }
    if (again_state || again_printer)
        spawn_workstation_load(runtime, again_state, again_printer, std::nullopt);
}

void reload_counters_on_return(NativeRuntime& runtime) {
    auto& root = runtime.root();
    const auto own_counters = [](int page) {
        return page == kFixedWeightPage || page == kPrintTasksPage;
    };
    QObject::connect(&root, &weighing::RootState::current_pageChanged, &root,
                     [&runtime, own_counters, previous = root.current_page()]() mutable {
                         const int page = runtime.root().current_page();
                         const bool left = own_counters(previous) && !own_counters(page);
                         previous = page;
                         if (left) spawn_workstation_load(runtime, true, false, std::nullopt);
                     });
}

void watch_data_files(NativeRuntime& runtime) {
    if (!runtime.services) return;
    auto files = native_ui::data_files_status(*runtime.services);
    if (!files) return;
    if (!runtime.data_files_snapshot) {
        runtime.data_files_snapshot = *files;
        return;
    }
    const auto& seen = *runtime.data_files_snapshot;
    const bool state = (*files)[0] != seen[0] || (*files)[1] != seen[1];
    const bool printer_config = (*files)[2] != seen[2];
    if (state || printer_config) spawn_workstation_load(runtime, state, printer_config, *files);
}

}  // namespace native_runtime
