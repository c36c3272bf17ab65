#include "core/sqlite/connection.h"
#include "tests/core/operational/sql_probe.h"
#include "tests/support/temp_dir.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// A connection of SQLite's own, beside the station's: it sees the log only as the file and
// the shared index hold it.
struct PlainReader {
    explicit PlainReader(const std::filesystem::path& path) {
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~PlainReader() { sqlite3_close_v2(db); }
    std::string text(const std::string& sql) const {
        sqlite3_stmt* stmt = nullptr;
        std::string out = "error";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return out;
    }
    sqlite3* db = nullptr;
};

// Every commit of a station's connection is in the log when the commit returns: another
// connection reads it at once, after the log was copied back and started again too, and the
// files as a kill leaves them (what the kernel holds, no shared index) open with every row,
// their frames' checksums whole. The transactions range from one page to parts of a large
// one, some of whose pages SQLite writes twice in one transaction.
TEST(WalBatch, EveryCommitIsInTheLogForOtherConnectionsAndAfterAKill) {
    support::TempDir dir;
    const auto path = dir / "client_data.db";
    auto opened = sqlite::Connection::open(path);
    ASSERT_TRUE(opened) << opened.error().text;
    auto& writer = *opened;
    probe::exec(writer,
                "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA cache_size = 50; "
                "CREATE TABLE jobs (id INTEGER PRIMARY KEY AUTOINCREMENT, key TEXT UNIQUE, "
                "payload BLOB); CREATE INDEX jobs_key ON jobs (key, id)");
    PlainReader reader(path);

    struct Case {
        const char* what;
        int rows;
        int bytes;
    };
    const Case cases[] = {
        {"one small row", 1, 10},
        {"a label's row and its indexes", 1, 2048},
        {"many rows in one transaction", 60, 3000},
        {"one row larger than the page cache", 1, 3 * 1024 * 1024 + 17},
        {"a row of a whole multiple of 128 KiB", 1, 1024 * 1024},
        {"rows again after the large ones", 5, 2048},
    };
    std::int64_t rows = 0;
    std::int64_t bytes = 0;
    int n = 0;
    for (const auto& c : cases) {
        for (int restart = 0; restart < 2; ++restart) {
            // The second round begins on a log copied back in whole, which the commit starts
            // again from its beginning.
            if (restart) reader.text("PRAGMA wal_checkpoint(PASSIVE)");
            probe::exec(writer, "BEGIN IMMEDIATE");
            for (int i = 0; i < c.rows; ++i)
                probe::exec(writer, "INSERT INTO jobs (key, payload) VALUES ('k" +
                                        std::to_string(++n) + "', zeroblob(" +
                                        std::to_string(c.bytes) + "))");
            probe::exec(writer, "COMMIT");
            rows += c.rows;
            bytes += static_cast<std::int64_t>(c.rows) * c.bytes;
            const std::string expected = std::to_string(rows) + " " + std::to_string(bytes);
            EXPECT_EQ(reader.text("SELECT count(*) || ' ' || sum(length(payload)) FROM jobs"),
                      expected)
                << c.what;

            const auto killed = dir / ("killed-" + std::to_string(n));
            std::filesystem::create_directories(killed);
            for (const char* suffix : {"", "-wal"})
                std::filesystem::copy_file(path.string() + suffix,
                                           (killed / "client_data.db").string() + suffix);
            PlainReader after(killed / "client_data.db");
            EXPECT_EQ(after.text("PRAGMA integrity_check"), "ok") << c.what;
            EXPECT_EQ(after.text("SELECT count(*) || ' ' || sum(length(payload)) FROM jobs"),
                      expected)
                << c.what;
        }
    }
}

}  // namespace
