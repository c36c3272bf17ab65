/*
 * Turns finished results of the transfer and import services into the JSON objects the page
 * receives. The functions keep no state and handle no errors: a caller comes here only once the
 * work has succeeded, so "success" is the constant true. The backup description at the end is the
 * exception and carries no such flag.
 */
#include "webview/commands/transfer_replies.h"

#include "core/transfer/texts.h"

#include <string>
#include <utility>

namespace commands {

json::Json data_export_json(const transfer::DataExport& exported) {
    return json::Json{{"success", true},
                      {"message", "Data exported successfully"},
                      {"path", transfer::display_text(exported.path)},
                      {"printedCount", exported.printed_count},
                      {"deletedCount", exported.deleted_count}};
}

json::Json usb_export_json(const std::filesystem::path& path) {
    return json::Json{{"success", true}, {"path", transfer::display_text(path)}};
}

// The data is taken by value and moved into the reply, so a caller that hands over a large import
// avoids a copy.
json::Json usb_import_json(json::Json data) {
    return json::Json{{"success", true}, {"data", std::move(data)}};
}

// The text and kind come from the import itself; "importedRows" counts its master rows only.
json::Json data_update_json(const processor::ImportSummary& summary) {
    return json::Json{{"success", true},
                      {"message", summary.message},
                      {"type", summary.kind},
                      {"importedRows", summary.master_rows},
                      {"printerConfig", summary.printer_settings}};
}

json::Json identity_import_json(const transfer::IdentityImport& imported) {
    return json::Json{{"success", true},
                      {"identity", imported.identity},
                      {"message", imported.summary.message},
                      {"importedRows", imported.summary.master_rows}};
}

// The count appears in the text and as a number: 3 gives "Imported 3 job(s)" with count 3. Zero is
// still a success.
json::Json print_job_import_json(std::size_t count) {
    return json::Json{{"success", true},
                      {"message", "Imported " + std::to_string(count) + " job(s)"},
                      {"count", count}};
}

json::Json demo_seeded_json(const transfer::DemoSeeded& seeded) {
    return json::Json{{"success", true},
                      {"message", "Демо-данные загружены"},
                      {"importedRows", seeded.imported_rows}};
}

// The flag selects the message and is also sent itself, so the page need not compare texts.
json::Json demo_exit_json(const transfer::DemoExit& exit) {
    return json::Json{{"success", true},
                      {"restored", exit.restored},
                      {"message", exit.restored ? "Реальная идентификация восстановлена"
                                                : "Демо-режим завершён"}};
}

json::Json installer_started_json(const transfer::InstallerStarted& started) {
    return json::Json{{"success", true},
                      {"message", "Установщик запущен. Приложение закроется."},
                      {"backupId", started.backup_id}};
}

// The id is copied into a std::string because a string_view cannot be joined to a literal with +.
json::Json rollback_prepared_json(std::string_view backup_id) {
    return json::Json{{"success", true},
                      {"message", "Откат на бэкап \"" + std::string(backup_id) +
                                      "\" подготовлен. Перезапустите приложение."},
                      {"restartRequired", true}};
}

// Built key by key in an ordered object, so the fields reach the page in the order written here.
json::OrderedJson backup_json(const transfer::BackupInfo& backup) {
    json::OrderedJson j = json::OrderedJson::object();
    j["id"] = backup.id;
    j["version"] = backup.version;
    j["createdAt"] = backup.createdAt;
    j["path"] = backup.path;
    j["sizeBytes"] = backup.sizeBytes;
    return j;
}

}  // namespace commands
