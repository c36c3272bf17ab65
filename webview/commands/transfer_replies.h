#pragma once
// The JSON forms in which the page receives the results of exchange files, imports and the
// demo data. Objects of json::Json keep their keys sorted, as the page has always seen them.

#include "core/json/strict.h"
#include "core/processor/import.h"
#include "core/transfer/backup.h"
#include "core/transfer/data_export.h"
#include "core/transfer/demo.h"
#include "core/transfer/file_imports.h"
#include "core/transfer/offline_installer.h"

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace commands {

// {"deletedCount","message":"Data exported successfully","path","printedCount","success":true}
json::Json data_export_json(const transfer::DataExport& exported);
// {"path","success":true}
json::Json usb_export_json(const std::filesystem::path& path);
// {"data","success":true}
json::Json usb_import_json(json::Json data);
// {"importedRows","message","printerConfig","success":true,"type"}
json::Json data_update_json(const processor::ImportSummary& summary);
// {"identity","importedRows","message","success":true}
json::Json identity_import_json(const transfer::IdentityImport& imported);
// {"count","message":"Imported <n> job(s)","success":true}
json::Json print_job_import_json(std::size_t count);
// {"importedRows","message":"Демо-данные загружены","success":true}
json::Json demo_seeded_json(const transfer::DemoSeeded& seeded);
// {"message":"Реальная идентификация восстановлена"|"Демо-режим завершён","restored",
//  "success":true}
json::Json demo_exit_json(const transfer::DemoExit& exit);

// {"backupId","message":"Установщик запущен. Приложение закроется.","success":true}
json::Json installer_started_json(const transfer::InstallerStarted& started);
// {"message":"Откат на бэкап "<id>" подготовлен. Перезапустите приложение.",
//  "restartRequired":true,"success":true}
json::Json rollback_prepared_json(std::string_view backup_id);
// {"id","version","createdAt","path","sizeBytes"} in this order.
json::OrderedJson backup_json(const transfer::BackupInfo& backup);

}  // namespace commands
