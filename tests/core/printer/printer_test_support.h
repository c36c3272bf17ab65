#pragma once
// Helpers shared by the printer tests: configurations for the test peers, a "client_data.db"
// in WAL mode as the operational schema leaves it, and direct SQL on that file to look at or
// age rows behind the store's back.

#include "core/printer/model/device_config.h"
#include "core/printer/model/text.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace printer_test {

inline printer::Bytes bytes(std::string_view s) {
    return printer::Bytes(s.begin(), s.end());
}

inline printer::PrinterDeviceConfig config(const json::Json& j) {
    auto c = printer::parse_device_config(j);
    EXPECT_TRUE(c) << (c ? "" : c.error().text);
    return c ? *c : printer::PrinterDeviceConfig{};
}

inline json::Json tcp_json(std::uint16_t port, const char* id = "p1") {
    return {{"id", id}, {"connection", "tcp"}, {"ip", "127.0.0.1"}, {"port", port}};
}

inline void exec_sql(const std::filesystem::path& db, const std::string& sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    sqlite3_busy_timeout(h, 5000);
    char* err = nullptr;
    const int rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "") << " in " << sql;
    sqlite3_free(err);
    sqlite3_close(h);
}

// The first column of the first row as text ("" when there is no row or it is NULL).
inline std::string query_text(const std::filesystem::path& db, const std::string& sql) {
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        return {};
    }
    sqlite3_busy_timeout(h, 5000);
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

// The operational schema sets WAL before the durable store opens the file.
inline std::filesystem::path wal_database(const std::filesystem::path& dir) {
    auto db = dir / "client_data.db";
    exec_sql(db, "PRAGMA journal_mode = WAL;");
    return db;
}

}  // namespace printer_test

namespace printer_test {

// One installed printer of the spool-folder spooler, with its attributes.
inline std::filesystem::path spool_printer(const std::filesystem::path& root,
                                           const std::string& name, const json::Json& attributes) {
    const auto folder = root / name;
    std::filesystem::create_directories(folder);
    FILE* f = std::fopen((folder / "printer.json").c_str(), "w");
    const std::string text = attributes.dump();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return folder;
}

// The documents the spooler finished for one printer, oldest first, by file name.
inline std::vector<std::filesystem::path> spooled_documents(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename() != "printer.json" && e.path().filename().string()[0] != '.')
            out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace printer_test
