/*
 * Builds, damages and reads back SQLite files through the C API. Creation can leave either one
 * self-contained file or a database whose committed rows still sit in the write-ahead log. The
 * readers open the file read-only and report trouble in their result, as -1 or as text, while
 * creation throws. The text dump marks each value with its storage class, so an integer 1 and a
 * text "1" differ.
 */
#include "tests/support/sqlite_file.h"

#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace support {
namespace {

void exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        // The message belongs to SQLite, so it is copied before being freed and then thrown.
        std::string text = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error("sqlite: " + text);
    }
}

}  // namespace

void create_sqlite_db(const std::filesystem::path& path, int rows, bool keep_wal) {
    std::filesystem::create_directories(path.parent_path());
    // A leftover log or shared-memory file must not be paired with the new database.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite open");
    // The page size is set before WAL mode, after which it can no longer change;
    // damage_sqlite_page() counts on 4096. Autocheckpointing is off so that no commit moves rows
    // out of the log.
    exec(db, "PRAGMA page_size=4096; PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
    exec(db, "CREATE TABLE packs(id INTEGER PRIMARY KEY, label TEXT)");
    // One transaction around all inserts avoids a separate commit for each row.
    exec(db, "BEGIN");
    for (int i = 0; i < rows; ++i) {
        exec(db, "INSERT INTO packs(label) VALUES('pack-" + std::to_string(i) +
                     "-padding-padding-padding-padding')");
    }
    exec(db, "COMMIT");
    // The checkpoint moves the log's content into the main file, and leaving WAL mode does away
    // with the side files, so the database is complete in one file.
    if (!keep_wal) exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE;");
    // Closing the last connection would checkpoint the log; a copy of the files taken while
    // it is open keeps the committed rows in "-wal" only.
    if (keep_wal) {
        std::filesystem::path dir = path.parent_path();
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::copy_file(path.string() + suffix,
                                       dir / ("wal-copy" + std::string(suffix)),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
    // The close may checkpoint and delete the log, so the copies are renamed over the originals
    // only afterwards; put back earlier, they would be touched by it too.
    sqlite3_close(db);
    if (keep_wal) {
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::rename(path.parent_path() / ("wal-copy" + std::string(suffix)),
                                    path.string() + suffix);
        }
    }
}

int count_sqlite_rows(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    // Stays -1 unless open, prepare and step all succeed, so an unreadable database is distinct
    // from an empty table, which gives 0.
    int count = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM packs", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            count = sqlite3_column_int(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    // SQLite can hand out a handle even when opening fails, so the close is outside the success
    // branch.
    sqlite3_close(db);
    return count;
}

void damage_sqlite_page(const std::filesystem::path& path, int page) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    // Page 3 starts at 8192, so writing begins at 8200 and covers 600 bytes, up to 8799. On a leaf
    // page other than the first, the 8 bytes skipped are the b-tree header; the cell pointers
    // behind it are hit.
    f.seekp(static_cast<std::streamoff>(page - 1) * 4096 + 8);
    std::string garbage(600, '\xA5');
    f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

std::string table_rows(const std::filesystem::path& db,
                       std::initializer_list<std::string_view> tables) {
    sqlite3* conn = nullptr;
    if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(conn);
        return "cannot open " + db.string();
    }
    // Waits up to 10 seconds for a lock held by another connection instead of failing at once.
    sqlite3_busy_timeout(conn, 10'000);
    std::string out;
    for (std::string_view table : tables) {
        out += std::string(table) + ":\n";
        // Without the order SQLite promises no row sequence, and equal tables could give different
        // texts.
        const std::string sql = "SELECT * FROM \"" + std::string(table) + "\" ORDER BY rowid";
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(conn, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            // A table that cannot be prepared is noted and the others are still dumped; the failed
            // prepare left no statement to finalize.
            out += std::string("  unreadable: ") + sqlite3_errmsg(conn) + "\n";
            continue;
        }
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            out += " ";
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                out += " ";
                // The class is asked before any value is fetched, since a fetch that converts the
                // value can make the reported type meaningless.
                switch (sqlite3_column_type(stmt, i)) {
                    case SQLITE_INTEGER:
                        out += "i:" + std::to_string(sqlite3_column_int64(stmt, i));
                        break;
                    case SQLITE_FLOAT: {
                        char number[32];
                        // 17 significant digits tell any two different finite doubles apart, while
                        // 1.5 still prints as "1.5".
                        std::snprintf(number, sizeof number, "%.17g",
                                      sqlite3_column_double(stmt, i));
                        out += std::string("r:") + number;
                        break;
                    }
                    case SQLITE_TEXT:
                        out += "t:" + std::string(reinterpret_cast<const char*>(
                                          sqlite3_column_text(stmt, i)));
                        break;
                    case SQLITE_BLOB: {
                        const auto* bytes =
                            static_cast<const unsigned char*>(sqlite3_column_blob(stmt, i));
                        out += "b:";
                        // An empty blob may come back as a null pointer; its length of 0 keeps the
                        // loop from reading it and leaves "b:".
                        for (int b = 0; b < sqlite3_column_bytes(stmt, i); ++b) {
                            char hex[3];
                            std::snprintf(hex, sizeof hex, "%02x", bytes[b]);
                            out += hex;
                        }
                        break;
                    }
                    default:
                        out += "null";
                }
            }
            out += "\n";
        }
        // Any end other than SQLITE_DONE means the table was cut short; the rows read so far stay,
        // followed by the error.
        if (rc != SQLITE_DONE) out += std::string("  unreadable: ") + sqlite3_errmsg(conn) + "\n";
        sqlite3_finalize(stmt);
    }
    sqlite3_close(conn);
    return out;
}

std::string station_records(const std::filesystem::path& db) {
    // The fixed list order makes two dumps comparable; sqlite_sequence brings the AUTOINCREMENT
    // counters into the comparison.
    return table_rows(db, {"pack", "pack_requests", "pack_label_dismissals", "pack_label_refusals",
                           "boxes", "pallet", "print_jobs", "printer_delivery_jobs", "print_errors",
                           "operators", "nomenclature", "container", "barcodes", "labels",
                           "station", "sqlite_sequence", "operational_totals"});
}

}  // namespace support
