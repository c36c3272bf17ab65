#pragma once
// The JSON forms in which the page receives the results of exchange files, imports and the
// demo data. Objects of json::Json keep their keys sorted, as the page has always seen them.

#include "core/json/strict.h"
#include "core/processor/import.h"
#include "core/transfer/data_export.h"
#include "core/transfer/demo.h"
#include "core/transfer/file_imports.h"

#include <cstddef>
#include <filesystem>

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

}  // namespace commands
