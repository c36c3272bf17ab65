// Exchange files and station-data maintenance. These commands answer their own failures with
// the failure object ({message, success: false}) and a dialog closed without a choice with the
// cancelled object; the page reads `success`.

#include "core/operational/catalogue.h"
#include "core/operational/database.h"
#include "core/operational/reset.h"
#include "core/pan/pan_load.h"
#include "core/persisted/identity.h"
#include "core/persisted/scale_config.h"
#include "core/persisted/state.h"
#include "core/printer/transport_state.h"
#include "core/scale/state.h"
#include "core/scale/worker.h"
#include "core/session/session.h"
#include "core/station/saved_scale.h"
#include "core/telemetry/id_floor.h"
#include "core/transfer/data_export.h"
#include "core/transfer/demo.h"
#include "core/transfer/exchange_file.h"
#include "core/transfer/file_imports.h"
#include "core/transfer/local_files.h"
#include "platform/fs/fs.h"
#include "webview/commands/commands.h"
#include "webview/commands/file_choice.h"
#include "webview/commands/main_thread.h"
#include "webview/commands/maintenance_guard.h"
#include "webview/commands/table.h"
#include "webview/commands/transfer_replies.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace commands {

namespace {

using operational::SharedDatabase;
using persisted::PersistedState;
using shell::FileDialogOutcome;
using shell::FileDialogRequest;

Reply failure_or(common::Result<json::Json> result) {
    if (!result) return error_reply(result.error().text);
    return json::OrderedJson(std::move(*result));
}

// A result in its reply form.
template <class T, class Form>
common::Result<json::Json> reply_form(common::Result<T> result, Form form) {
    if (!result) return std::unexpected(result.error());
    return form(std::move(*result));
}

FileDialogRequest open_dialog(std::string title, std::string filter, std::string extension) {
    return {FileDialogRequest::Kind::open,
            std::move(title),
            {},
            std::move(filter),
            {std::move(extension)}};
}

Reply exit_demo(Call& call);

// Real data ends the demonstration, and ends it as the exit does: the station's own records
// come back first, so the import lands on them and no kept copy is left behind without an exit
// that offers it back. An exit that fails stops the import with its reason.
std::optional<Reply> leave_demo_first(Call& call, const PersistedState& state) {
    if (!transfer::demo_mode_on(state)) return std::nullopt;
    auto left = exit_demo(call);
    if (!left || left->value("success", false) != true) return left;
    return std::nullopt;
}

// The import commands: choose the file and read it off the main thread (a stick may be slow or
// never answer, and every other page command is answered meanwhile), then import its bytes on
// the main thread, where the station's data commands run one at a time; announce `event` after
// a success. Imports of station data (`Demo::ends`) end a demonstration first, once the file
// was read: a file that cannot be read leaves the demonstration as it was.
using Import = std::function<common::Result<json::Json>(const PersistedState&, std::string_view)>;
enum class Demo { ends, stays };
Body import_command(FileDialogRequest dialog, transfer::ImportKind kind, const char* event,
                    Demo demo, Import import) {
    return [dialog = std::move(dialog), kind, event, demo,
            import = std::move(import)](Call& call) -> Reply {
        auto payload = call.optional_value();
        if (!payload) return std::unexpected(payload.error());
        const auto chosen = choose_file_from_worker(call.app(), *payload, dialog);
        if (auto refused = unchosen_reply(chosen)) return *refused;
        auto text = transfer::read_import_file(chosen.path, kind, stopping_of(call.app()));
        if (!text) return error_reply(text.error().text);
        return on_main_thread(call.app(),
                              [name = call.name(), text = std::move(*text), event, demo,
                               import](shell::App& app) -> Reply {
                                  const json::Json no_args = json::Json::object();
                                  Call main_call(app, name, no_args);
                                  auto state = main_call.state<PersistedState>("persisted");
                                  if (!state) return std::unexpected(state.error());
                                  if (demo == Demo::ends) {
                                      if (auto refused = leave_demo_first(main_call, **state))
                                          return *refused;
                                  }
                                  auto imported = import(**state, text);
                                  if (!imported) return error_reply(imported.error().text);
                                  app.emit(event);
                                  return json::OrderedJson(std::move(*imported));
                              });
    };
}

// What the main thread builds for a command that runs off it (the station's records, read
// where the data commands run one at a time), or the reply that ends the command: the failure
// object, or the one that says the station is stopping.
template <class T>
std::expected<T, Reply> built_on_main_thread(
    shell::App& app, std::function<common::Result<T>(const PersistedState&)> build) {
    auto built = std::make_shared<std::optional<T>>();
    auto reply = on_main_thread(app, [built, build = std::move(build)](shell::App& app) -> Reply {
        auto state = app.state<PersistedState>();
        if (!state) return error_reply("the station's settings are not set up");
        auto value = build(*state);
        if (!value) return error_reply(value.error().text);
        *built = std::move(*value);
        return json::OrderedJson(nullptr);
    });
    // Only a task that ran to its end answers null; any other answer leaves `built` alone.
    if (!reply || !reply->is_null()) return std::unexpected(std::move(reply));
    return std::move(**built);
}

// Off the main thread, like the imports: the file goes to a stick, which may be slow or stop
// answering, and every other page command is answered meanwhile. The records are read on the
// main thread; only the write waits for the stick.
Reply offline_export(Call& call) {
    auto payload = call.optional_value();
    if (!payload) return std::unexpected(payload.error());
    shell::App& app = call.app();
    FileDialogOutcome chosen{FileDialogOutcome::Kind::chosen, payload_path(*payload).value_or("")};
    if (chosen.path.empty()) {
        auto name = built_on_main_thread<std::string>(
            app, [](const PersistedState& state) -> common::Result<std::string> {
                return transfer::default_export_file_name(persisted::load_identity(state),
                                                          std::chrono::system_clock::now());
            });
        if (!name) return name.error();
        chosen = choose_file_from_worker(
            app, std::nullopt,
            {FileDialogRequest::Kind::save, "Экспорт данных", *name, "Morvenkast Report", {"mkr"}});
    }
    if (auto refused = unchosen_reply(chosen)) return *refused;
    const std::filesystem::path path = chosen.path;
    if (auto ext = transfer::check_file_extension(path, {"mkr"}); !ext) {
        return error_reply(ext.error().text);
    }
    auto built = built_on_main_thread<transfer::DataExportText>(app, transfer::data_export_text);
    if (!built) return built.error();
    return failure_or(
        reply_form(transfer::write_data_export(*built, path, stopping_of(app)), data_export_json));
}

// Off the main thread: the envelope goes to a stick and needs nothing of the station.
Reply usb_export(Call& call) {
    auto payload = call.value();
    if (!payload) return std::unexpected(payload.error());
    auto path = payload_path(*payload);
    const bool has_data = payload->is_object() && payload->contains("data");
    if (!path || !has_data) return error_reply("USB export requires path and data");
    if (auto written =
            transfer::export_usb_file(*path, (*payload)["data"], stopping_of(call.app()));
        !written) {
        return error_reply(written.error().text);
    }
    return json::OrderedJson(usb_export_json(*path));
}

Reply usb_import(Call& call) {
    auto payload = call.value();
    if (!payload) return std::unexpected(payload.error());
    auto path = payload_path(*payload);
    if (!path) return error_reply("USB import requires a path");
    // Off the main thread: the envelope comes from a stick and changes nothing of the station.
    return failure_or(
        reply_form(transfer::import_usb_file(*path, stopping_of(call.app())), usb_import_json));
}

// The printer workers must not deliver jobs of the durable queue while the reset empties it.
operational::StopPrintDelivery stop_delivery(shell::App& app) {
    return [&app]() -> common::Status {
        if (auto printers = app.state<printer::PrinterTransportState>()) {
            printer::stop_all_workers(*printers);
        }
        return common::ok();
    };
}

// After the records were emptied or swapped: a cached print key, and the pack the pan knows
// for its load, name a pack of the records before.
void forget_printed_keys(shell::App& app) {
    if (auto printers = app.state<printer::PrinterTransportState>()) {
        printer::forget_idempotency(*printers);
    }
    if (auto pan = app.state<pan::PanLoad>()) pan->forget();
}

// Empties the database, then runs `then` with the reset's copy of what it emptied; all of it or
// nothing. Answers the reply of `then` (after "data-updated") or the failure object.
using AfterReset = std::function<common::Result<json::Json>(const PersistedState&,
                                                            const std::filesystem::path& snapshot)>;
Reply reset_then(Call& call, const AfterReset& then) {
    auto db = call.state<SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    auto state = call.state<PersistedState>("persisted");
    if (!state) return std::unexpected(state.error());
    auto done = all_or_nothing(
        **db, **state, [&](const std::filesystem::path& snapshot) -> common::Result<json::Json> {
            if (auto reset =
                    operational::reset_operational_data(**db, stop_delivery(call.app()), snapshot);
                !reset) {
                return std::unexpected(reset.error());
            }
            // The emptied database would number packs and events from 1 again, under ids the
            // server already holds or the report cursor has passed.
            if (auto floor = telemetry::keep_ids_above_report_cursor((*state)->data_dir());
                !floor) {
                return std::unexpected(floor.error());
            }
            return then(**state, snapshot);
        });
    forget_printed_keys(call.app());
    if (!done) return error_reply(done.error().text);
    call.app().emit("data-updated");
    return json::OrderedJson(std::move(*done));
}

Reply reset_database(Call& call) {
    return reset_then(
        call,
        [](const PersistedState& state,
           const std::filesystem::path&) -> common::Result<json::Json> {
            if (auto removed = transfer::remove_local_data_files(state.data_dir()); !removed) {
                return std::unexpected(removed.error());
            }
            return json::Json{{"message", "Database reset successfully"}, {"success", true}};
        });
}

// A disk too full for the copy of the station's records, in SQLite's words or the file
// system's.
bool disk_full(std::string_view cause) {
    return cause.find("database or disk is full") != std::string_view::npos ||
           cause.find("No space left on device") != std::string_view::npos;
}

// About the room the copy of the records takes: the size of their database (with its
// write-ahead log), which the copy of its rows does not pass.
std::uintmax_t records_bytes(const PersistedState& state) {
    std::uintmax_t total = 0;
    for (const auto& name : {std::string(operational::kDatabaseFileName),
                             std::string(operational::kDatabaseFileName) + "-wal"}) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(state.file(name), ec);
        if (!ec) total += size;
    }
    return total;
}

// The station's records stay kept through the demo and come back with the exit; a stop or a
// full disk at any instant of either leaves the station as it was or the demo with them kept.
// A full disk says so as fields of the reply ("diskFull", and "neededBytes" the copy takes),
// so the page tells it in the operator's language.
Reply seed_demo_data(Call& call) {
    const std::string version(call.app().config().version);
    auto db = call.state<SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    auto state = call.state<PersistedState>("persisted");
    if (!state) return std::unexpected(state.error());
    auto entered = transfer::enter_demo_mode(
        **state, version, **db, stop_delivery(call.app()),
        [&] { return telemetry::keep_ids_above_report_cursor((*state)->data_dir()); });
    forget_printed_keys(call.app());
    if (!entered) {
        json::OrderedJson reply = error_reply(entered.error().text);
        if (disk_full(entered.error().text)) {
            reply["diskFull"] = true;
            reply["neededBytes"] = records_bytes(**state);
        }
        return reply;
    }
    call.app().emit("data-updated");
    return json::OrderedJson(demo_seeded_json(*entered));
}

// An operator logged in whom the database no longer holds as active (the demo's, or one the
// records brought back without) is logged out, so the rail shows nobody rather than them.
void log_out_unknown_operator(Call& call, const SharedDatabase& db) {
    auto store = call.state<session::OperatorSessionStore>("session");
    if (!store) return;
    auto current = session::current_operator(**store);
    if (!current) return;
    auto operators = operational::list_operators(db);
    // Unreadable: the session stays as it was rather than on a guess.
    if (!operators) return;
    for (const auto& op : *operators) {
        if (op.uuid == current->uuid) return;
    }
    if (session::clear_operator_session(**store)) call.app().emit("session-changed");
}

// The scale settings file as it stands (none when it cannot be read).
std::optional<std::string> scale_file(const PersistedState& state) {
    auto bytes = platform::fs::read_file(state.file(persisted::kScaleConfigFile));
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

// A scale saved during the demo keeps weighing on the demo's connection until it is started
// again: once the station's own settings are back, the worker starts on them, as at a start.
void restart_scale_on_station_settings(Call& call, const PersistedState& state,
                                       const std::optional<std::string>& demo_scale) {
    if (scale_file(state) == demo_scale) return;
    auto scale_state = call.state<scale::ScaleState>("scale");
    if (!scale_state) return;
    const auto sink = station_sink(call.app());
    const station::SavedScale saved = station::saved_scale_config(state);
    if (!saved.config) {
        // The demo's scale goes: a damaged settings file leaves the station without one.
        scale::disconnect_scale(**scale_state, *sink);
        sink->log("scale", "ERROR",
                  "scale auto-connect failed: " + station::scale_file_unusable(*saved.problem));
        return;
    }
    if (auto started = scale::start_scale_worker(**scale_state, sink, *saved.config); !started)
        sink->log("scale", "ERROR", "scale auto-connect failed: " + started.error().text);
}

Reply exit_demo(Call& call) {
    const std::string version(call.app().config().version);
    auto db = call.state<SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    auto state = call.state<PersistedState>("persisted");
    if (!state) return std::unexpected(state.error());
    const std::optional<std::string> demo_scale = scale_file(**state);
    auto left = transfer::leave_demo_mode(**state, version, **db, stop_delivery(call.app()));
    forget_printed_keys(call.app());
    if (!left) return error_reply(left.error().text);
    restart_scale_on_station_settings(call, **state, demo_scale);
    log_out_unknown_operator(call, **db);
    call.app().emit("data-updated");
    return json::OrderedJson(demo_exit_json(*left));
}

Reply demo_status(Call& call) {
    auto state = call.state<PersistedState>("persisted");
    if (!state) return std::unexpected(state.error());
    return json::OrderedJson{{"isDemo", transfer::demo_mode_on(**state)}};
}

}  // namespace

void register_exchange(shell::App& app) {
    const std::string version(app.config().version);
    add_async(app, "desktop_offline_export", "offline export task failed: ", offline_export);
    add_async(app, "desktop_offline_import", "offline import task failed: ",
              import_command(
                  open_dialog("Выберите файл обновления данных", "Morvenkast Update", "mks"),
                  transfer::ImportKind::data_update, "data-updated", Demo::ends,
                  [version](const PersistedState& state, std::string_view text) {
                      return reply_form(transfer::import_data_update_text(state, version, text),
                                        data_update_json);
                  }));
    add_async(app, "desktop_import_identity_file", "identity import task failed: ",
              import_command(
                  open_dialog("Выберите файл идентификации станции", "Morvenkast Identity", "mki"),
                  transfer::ImportKind::identity, "data-updated", Demo::ends,
                  [version](const PersistedState& state, std::string_view text) {
                      return reply_form(transfer::import_identity_text(state, version, text),
                                        identity_import_json);
                  }));
    add_async(app, "desktop_import_print_job_file", "print job import task failed: ",
              import_command(open_dialog("Выберите файл задания", "Morvenkast Print Job", "mkj"),
                             transfer::ImportKind::print_job, "print-jobs-updated", Demo::stays,
                             [](const PersistedState& state, std::string_view text) {
                                 return reply_form(transfer::import_print_job_text(state, text),
                                                   print_job_import_json);
                             }));
    add_async(app, "desktop_usb_export", "USB export task failed: ", usb_export);
    add_async(app, "desktop_usb_import", "USB import task failed: ", usb_import);
    add_sync(app, "desktop_reset_database", reset_database);
    add_sync(app, "desktop_seed_demo_data", seed_demo_data);
    add_sync(app, "desktop_exit_demo", exit_demo);
    add_sync(app, "desktop_demo_status", demo_status);
}

}  // namespace commands
