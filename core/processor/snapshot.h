#pragma once
// The station's data snapshot for programs on its own machine: every column of every row of
// barcodes, labels, container, nomenclature and pack, as one JSON object
// {"barcodes", "containers", "labels", "nomenclature", "packs"}. A raw copy, not a unified
// data document. Reads only, on a connection of its own, without a transaction: a write
// committed between two tables may show in the later one only.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/sqlite/connection.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace processor {

// The opener's error text, or the first table's failure.
common::Result<json::Json> export_full_snapshot(const std::filesystem::path& data_dir);

// "SELECT * FROM <table>" as row objects. `table` is written into the SQL: fixed names only.
// Errors: "failed to prepare <table> export: ...", "failed to query <table>: ...",
// "failed to export <table>: ...".
common::Result<std::vector<json::Json>> export_table_rows(sqlite::Connection& conn,
                                                          std::string_view table);

// The statement's current row as an object keyed by column name.
json::Json row_to_json_object(const sqlite::Statement& stmt);

}  // namespace processor
