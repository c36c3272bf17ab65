#pragma once
// Real SQLite database files for tests: a small operational database in WAL mode, and a way
// to damage one page of a database file.

#include <filesystem>
#include <string>
#include <string_view>

namespace support {

// Creates `path` with a table "packs" of `rows` rows. With `keep_wal` the files are taken
// while the connection is still open, so the committed rows live only in "<path>-wal".
void create_sqlite_db(const std::filesystem::path& path, int rows, bool keep_wal = false);

// Number of rows in the test table, or -1 when the database cannot be read.
int count_sqlite_rows(const std::filesystem::path& path);

// Every row of the operational tables a station records, table by table in rowid order, each
// value with its storage class ("i:7", "t:Cheese", "b:<hex>", "r:1.5", "null"): two stations
// hold the same records exactly when the texts are equal. A table that cannot be read says so
// in the text.
std::string station_records(const std::filesystem::path& db);

// The same for the named tables only.
std::string table_rows(const std::filesystem::path& db,
                       std::initializer_list<std::string_view> tables);

// Overwrites the middle of page `page` (1-based, 4096-byte pages) with garbage.
void damage_sqlite_page(const std::filesystem::path& path, int page);

}  // namespace support
