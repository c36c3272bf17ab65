#include "core/sqlite/connection.h"
#include "tests/core/operational/sql_probe.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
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

// A commit the disk has no room for is refused, whichever of its writes meets the full disk
// (a connection's first write to the log and the first after a failed one go to the file at
// once, the rest are gathered), and it leaves a log every connection reads and copies once
// there is room again: nothing published that is not in the file.
TEST(WalBatch, ACommitAFullDiskRefusesLeavesEveryFileReadableAndCopyable) {
    support::TempDir scratch;
    support::SmallDisk disk(scratch.path(), 4 * 1024 * 1024);
    if (!disk.made()) GTEST_SKIP() << disk.why_not();
    const auto path = disk.path() / "client_data.db";
    // As the station's connections are: no sync at a commit.
    auto open_writer = [&] {
        auto conn = std::make_unique<sqlite::Connection>(sqlite::Connection::open(path).value());
        probe::exec(*conn, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL");
        return conn;
    };
    auto writer = open_writer();
    probe::exec(*writer,
                "CREATE TABLE jobs (id INTEGER PRIMARY KEY AUTOINCREMENT, key TEXT UNIQUE, "
                "state INTEGER NOT NULL DEFAULT 0, payload BLOB); "
                "INSERT INTO jobs (key, payload) VALUES ('first', zeroblob(100))");
    PlainReader reader(path);
    std::int64_t rows = 1;
    std::int64_t updates = 0;

    struct Case {
        const char* what;
        bool fresh_connection;
        const char* sql;
        int rows;
        int updates;
    };
    const Case cases[] = {
        {"a new connection's one-page commit", true,
         "UPDATE jobs SET state = state + 1 WHERE id = 1", 0, 1},
        {"a one-page commit on the same connection", false,
         "UPDATE jobs SET state = state + 1 WHERE id = 1", 0, 1},
        {"a commit of many pages", false,
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30) "
         "INSERT INTO jobs (key, payload) SELECT 'many' || i || random(), zeroblob(3000) FROM n",
         30, 0},
        {"a new connection's commit of a label's row", true,
         "INSERT INTO jobs (key, payload) VALUES ('label' || random(), zeroblob(1500))", 1, 0},
    };
    int copies = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fresh_connection) {
            writer.reset();
            writer = open_writer();
        }
        disk.leave_free(0);
        // Tried again on the still full disk: the retry's first write goes to the file at
        // once, and may fit in what the refused one left of the file's last block.
        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_FALSE(writer->exec(c.sql)) << "committed on a full disk, attempt " << attempt;
        disk.free_all();

        const std::string expected = std::to_string(rows) + " " + std::to_string(updates);
        const std::string sql = "SELECT count(*) || ' ' || sum(state) FROM jobs";
        EXPECT_EQ(reader.text(sql), expected);
        EXPECT_EQ(reader.text("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(probe::text(*writer, sql), expected);
        // What the demo's entry does with the station's records: a rollback-journal copy
        // that attaches the station's database.
        const auto copy = disk.path() / ("copy-" + std::to_string(++copies) + ".db");
        auto copier = sqlite::Connection::open(copy);
        ASSERT_TRUE(copier) << copier.error().text;
        probe::exec(*copier, "ATTACH DATABASE '" + path.string() + "' AS station_records");
        probe::exec(*copier, "CREATE TABLE copy_jobs AS SELECT * FROM station_records.jobs");
        EXPECT_EQ(probe::text(*copier, "SELECT count(*) || ' ' || sum(state) FROM copy_jobs"),
                  expected);

        // With room again the same commit goes through and every connection sees it.
        probe::exec(*writer, c.sql);
        rows += c.rows;
        updates += c.updates;
        EXPECT_EQ(reader.text(sql), std::to_string(rows) + " " + std::to_string(updates));
    }
}

}  // namespace
