// The header's printer chip: the pack printer is asked for its status every few seconds, so a
// printer that stops or comes back shows so soon.

#include "core/persisted/printer_config.h"
#include "core/printer/model/device_config.h"
#include "core/printer/transport_state.h"
#include "native/native_runtime/frame/runtime.h"
#include "native/native_runtime/frame/settings_notice.h"
#include "native/native_runtime/frame/start_settings.h"
#include "native/native_ui/printer_override.h"

// After the back end's headers: Qt's keyword macros would clash with their names.
#include "native/native_runtime/printer_settings/printer_form_rules.h"
#include "native/native_runtime/production/device_status.h"

namespace native_runtime {

namespace {

common::Result<PackPrinterState> query_pack_printer(const native_ui::ProductionServices& services) {
    if (!services.station || !services.station->persisted())
        return common::fail("production persisted state is not configured");
    const auto settings = persisted::load_printer_config(*services.station->persisted());
    const auto probe = native_ui::printer_probe_config(settings, "packPrinter");
    if (!probe || !printer_config_usable(*probe)) return PackPrinterState{"unconfigured", false};
    auto config = printer::parse_device_config(*probe);
    if (!config) return std::unexpected(config.error());
    // Through the station's printers, so the workers learn whether this printer answers its
    // status: then a label counts as read only once the printer answered a query behind it.
    auto printers = services.station->printers();
    if (!printers) return common::fail("production printers are not configured");
    auto report = printer::query_printer_status(*printers, services.station->events(), *config);
    if (!report) return common::fail("pack printer status", report.error().text);
    return PackPrinterState{report->status, report->reachable};
}

}  // namespace

bool pack_printer_status_due(int counter, bool configured) {
    return configured || counter == 0;
}

void spawn_pack_printer_status(NativeRuntime& runtime) {
    if (!runtime.services) return;
    runtime.spawn_refresh(runtime.guards.pack_printer_status,
                          [services = *runtime.services, sender = runtime.sender(),
                           ticket = runtime.printer_chip.take()] {
                              sender.send(PackPrinterStatus{query_pack_printer(services), ticket});
                          });
}

void apply_pack_printer_status(NativeRuntime& runtime, PackPrinterStatus& message) {
    const bool again = NativeRuntime::finish_refresh(runtime.guards.pack_printer_status);
    auto& root = runtime.root();
    runtime.pack_printer_answered = true;
    if (message.result) runtime.pack_printer_configured = message.result->status != "unconfigured";
    // A load kept from printing by itself beside the stopped printer is offered once the printer
    // answers that it can print.
    const bool was_stopped = printer_chip_stopped(root);
    // An answer to a query asked before the one the chip shows is not shown.
    if (runtime.printer_chip.admit(message.printer_chip_ticket)) {
        if (message.result) {
            apply_printer_status(root, message.result->status, message.result->reachable);
            if (!runtime.pack_printer_configured)
                root.show_text("printer_status_text", unconfigured_printer_text(runtime));
        } else {
            root.set_printer_ready(false);
            root.show_text("printer_status_text", runtime.pack_printer_configured
                                                      ? u"printer_unavailable_text"
                                                      : unconfigured_printer_text(runtime));
            show_printer_role_state(
                root, "pack", runtime.pack_printer_configured ? "unreachable" : "unconfigured");
        }
    }
    if (was_stopped && !printer_chip_stopped(root)) offer_last_reading(runtime);
    if (again) spawn_pack_printer_status(runtime);
}

void start_printer_readiness(NativeRuntime& runtime) {
    if (!runtime.services) return;
    auto& root = runtime.root();
    if (runtime.pack_printer_configured) {
        root.set_printer_ready(false);
        root.show_text("printer_status_text", u"printer_chip_connecting_text");
    }
    runtime.spawn_refresh(
        runtime.guards.printer_readiness, [services = *runtime.services, sender = runtime.sender(),
                                           ticket = runtime.printer_chip.take()] {
            sender.send(UiUpdate{[readiness = native_ui::printer_readiness(services),
                                  ticket](NativeRuntime& runtime) {
                NativeRuntime::finish_refresh(runtime.guards.printer_readiness);
                if (!runtime.pack_printer_answered && runtime.printer_chip.admit(ticket))
                    printer_readiness_text(runtime.root(), readiness);
            }});
        });
}

}  // namespace native_runtime
