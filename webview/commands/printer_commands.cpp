// Printer settings, the installed printers, status queries, warm-up, and the summaries of the
// printer transport.

#include "core/common/text.h"
#include "core/diagnostic/report.h"
#include "core/network/network.h"
#include "core/operational/payload_reader.h"
#include "core/persisted/printer_config.h"
#include "core/persisted/state.h"
#include "core/printer/model/device_config.h"
#include "core/printer/submission.h"
#include "core/printer/transport_state.h"
#include "core/transfer/texts.h"
#include "platform/spooler/spooler.h"
#include "webview/commands/commands.h"
#include "webview/commands/file_choice.h"
#include "webview/commands/main_thread.h"
#include "webview/commands/table.h"
#include "webview/lifecycle/runtime_log.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

namespace commands {

namespace {

using printer::PrinterTransportState;

Reply printer_config(Call& call) {
    auto state = call.state<persisted::PersistedState>("state");
    if (!state) return std::unexpected(state.error());
    return json::OrderedJson(persisted::load_printer_config(**state));
}

Reply save_printer_config(Call& call) {
    auto state = call.state<persisted::PersistedState>("state");
    if (!state) return std::unexpected(state.error());
    auto runtime = call.state<lifecycle::RuntimeState>("runtime");
    if (!runtime) return std::unexpected(runtime.error());
    auto printers = call.state<PrinterTransportState>("printer");
    if (!printers) return std::unexpected(printers.error());
    auto settings = call.value();
    if (!settings) return std::unexpected(settings.error());
    if (auto saved = persisted::save_printer_config(**state, *settings); !saved) {
        return std::unexpected(saved.error());
    }
    // Workers of printers the settings no longer name would keep their connections open.
    printer::retain_configured_workers(**printers, *settings);
    // The network worker reads the server address from these settings on its next pass.
    if (auto network_state = call.app().state<network::NetworkState>()) {
        network_state->request_ping();
    }
    call.app().emit("printer-config-updated", *settings);
    // The setting is stored; a log line that cannot be written does not undo that.
    (void)lifecycle::write_runtime_log(**runtime, "INFO",
                                       "printer config persisted by Backend runtime");
    return nullptr;
}

// Printer names compare without regard to letter case: Latin, Latin-1 and Cyrillic capitals
// are lowered, the rest is compared as it stands.
std::string lowered(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        if (b0 < 0x80) {
            out.push_back(static_cast<char>(b0 >= 'A' && b0 <= 'Z' ? b0 + 32 : b0));
            ++i;
            continue;
        }
        if ((b0 & 0xE0) == 0xC0 && i + 1 < text.size()) {
            std::uint32_t cp =
                ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            if ((cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) || (cp >= 0x410 && cp <= 0x42F)) {
                cp += 0x20;
            } else if (cp >= 0x400 && cp <= 0x40F) {
                cp += 0x50;
            }
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            i += 2;
            continue;
        }
        out.push_back(static_cast<char>(b0));
        ++i;
    }
    return out;
}

// The page's language lives in the printer settings; only that key is written, so a language
// switch never undoes a save the page has not seen yet.
Reply set_language(Call& call) {
    auto state = call.state<persisted::PersistedState>("state");
    if (!state) return std::unexpected(state.error());
    auto payload = call.value();
    if (!payload) return std::unexpected(payload.error());
    const json::Json language =
        payload->is_object() ? payload->value("language", json::Json()) : json::Json();
    auto stored = persisted::store_language(**state, language);
    if (!stored) return std::unexpected(stored.error());
    call.app().emit("printer-config-updated", *stored);
    return nullptr;
}

Reply installed_printers(Call&) {
    auto listed = platform::spooler::list_printers();
    if (!listed) {
        return common::fail("Windows spooler " + listed.error().step + ": " + listed.error().text);
    }
    const auto default_name = platform::spooler::default_printer();
    struct Entry {
        std::string name;
        bool is_default;
    };
    std::vector<Entry> entries;
    for (const auto& p : *listed) {
        if (p.name.empty()) continue;
        entries.push_back({p.name, default_name && *default_name == p.name});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.is_default != b.is_default) return a.is_default;
        return lowered(a.name) < lowered(b.name);
    });
    json::OrderedJson list = json::OrderedJson::array();
    for (const auto& e : entries) {
        json::OrderedJson entry;
        entry["name"] = e.name;
        entry["displayName"] = e.name;
        entry["description"] = "";
        entry["status"] = 0;
        entry["isDefault"] = e.is_default;
        list.push_back(std::move(entry));
    }
    return list;
}

Reply query_status(Call& call) {
    auto printers = call.state<PrinterTransportState>("printer");
    if (!printers) return std::unexpected(printers.error());
    auto payload = call.value();
    if (!payload) return std::unexpected(payload.error());
    auto config = printer::parse_device_config(*payload);
    if (!config) return std::unexpected(config.error());
    // The page asks as a screen opens or its printer settings change, before the printer's
    // first label: a printer that answers late is still shown as what it answered.
    auto report = printer::query_printer_status(**printers, station_sink(call.app()), *config,
                                                printer::StatusWait::before_label);
    if (!report) return std::unexpected(report.error());
    // Beside the report, the hold its state puts a label in ("ribbon_out", ...; null for a state
    // that holds nothing), from the station's one table of such states: the page's chip and
    // its automatic print read it instead of telling the states apart themselves.
    json::OrderedJson reply = report->to_json();
    const auto hold = printer::hold_of_status(report->status);
    reply["held"] = hold == printer::PrinterHold::none
                        ? json::OrderedJson()
                        : json::OrderedJson(std::string(printer::hold_name(hold)));
    return reply;
}

Reply warmup(Call& call) {
    auto printers = call.state<PrinterTransportState>("printer");
    if (!printers) return std::unexpected(printers.error());
    auto payload = call.value();
    if (!payload) return std::unexpected(payload.error());
    auto receipt = printer::submit_probe(**printers, station_sink(call.app()), *payload);
    if (!receipt) return std::unexpected(receipt.error());
    return receipt->to_json();
}

Reply disconnect_all(Call& call) {
    auto printers = call.state<PrinterTransportState>("printer");
    if (!printers) return std::unexpected(printers.error());
    printer::stop_all_workers(**printers);
    return nullptr;
}

Reply transport_summary(Call& call) {
    auto printers = call.state<PrinterTransportState>("printer");
    if (!printers) return std::unexpected(printers.error());
    return printer::transport_summary_json(printer::transport_summary(**printers));
}

struct DiagnosticExportPayload {
    json::Json report;
    std::optional<std::string> path;
    std::optional<std::string> format;
};

common::Result<DiagnosticExportPayload> read_diagnostic_payload(const json::Json& value) {
    static constexpr std::array<std::string_view, 3> kFields{"report", "path", "format"};
    operational::PayloadReader in(value, kFields);
    if (auto s = in.check_shape(); !s) return std::unexpected(s.error());
    const json::Json* report = in.member("report");
    if (report == nullptr) return common::fail("missing field `report`");
    auto path = in.nullable_string("path");
    if (!path) return std::unexpected(path.error());
    auto format = in.nullable_string("format");
    if (!format) return std::unexpected(format.error());
    return DiagnosticExportPayload{*report, std::move(*path), std::move(*format)};
}

std::int64_t unix_millis_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// Off the main thread: the report goes to a file the operator chose, often on a stick, which may
// be slow or stop answering, and every other page command is answered meanwhile. The report
// comes whole with the call; nothing of the station is read.
Reply export_diagnostic(Call& call) {
    auto payload = call.record<DiagnosticExportPayload>("PrinterDiagnosticExportPayload",
                                                        read_diagnostic_payload);
    if (!payload) return std::unexpected(payload.error());
    const std::string format =
        common::ascii_lower(common::trim_unicode_space(payload->format.value_or("zip")));
    if (format != "zip" && format != "json") {
        return common::fail("diagnostic export format must be zip or json");
    }
    std::optional<json::Json> given;
    if (payload->path) {
        given = std::string(common::trim_unicode_space(*payload->path));
    }
    const auto chosen = choose_file_from_worker(
        call.app(), given,
        {shell::FileDialogRequest::Kind::save,
         "Экспорт диагностики принтеров",
         "morvenkast-printer-diagnostic-" + std::to_string(unix_millis_now()) + "." + format,
         "Morvenkast Diagnostic",
         {format}});
    if (chosen.kind == shell::FileDialogOutcome::Kind::cancelled) return nullptr;
    if (chosen.kind == shell::FileDialogOutcome::Kind::not_local) {
        return common::fail(not_local_text(chosen));
    }
    auto written =
        diagnostic::build_diagnostic_report(chosen.path, payload->report, stopping_of(call.app()));
    if (!written) return std::unexpected(written.error());
    json::OrderedJson reply;
    reply["success"] = true;
    reply["path"] = transfer::display_text(written->path);
    reply["format"] = written->format;
    reply["bytes"] = written->bytes;
    reply["sha256"] = written->sha256;
    reply["reportSha256"] = written->report_sha256;
    return reply;
}

}  // namespace

void register_printer(shell::App& app) {
    add_sync(app, "desktop_get_printer_config", printer_config);
    add_sync(app, "desktop_save_printer_config", save_printer_config);
    add_sync(app, "desktop_set_language", set_language);
    add_sync(app, "desktop_get_printers", installed_printers);
    add_async(app, "desktop_printer_query_status", "printer status task failed: ", query_status);
    add_async(app, "desktop_printer_warmup_raw", "raw printer warmup task failed: ", warmup);
    add_sync(app, "desktop_printer_disconnect_all", disconnect_all);
    add_sync(app, "desktop_printer_transport_summary", transport_summary);
    add_async(app, "desktop_printer_export_diagnostic",
              "diagnostic export task failed: ", export_diagnostic);
}

}  // namespace commands
