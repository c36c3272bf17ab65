/*
 * Tests the life of a backup: creating it from the station's data files, listing and pruning the
 * folders under backups, and restoring one through a rollback. Each backup is a folder named by
 * its id, with a metadata file that listing and pruning rely on. A rollback takes two steps, a
 * request that names the backup and a later call that applies it while no connection to that
 * database is open. The last test joins all of this with a thread that keeps writing packs.
 */
#include "core/transfer/backup.h"
#include "core/transfer/rollback.h"
#include "tests/core/transfer/station_rows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

namespace stdfs = std::filesystem;

// Opens the file read-only, so counting cannot create or change rows in the backup. On failure it
// returns -1, which equals no real count, so the caller's comparison fails too.
std::int64_t pack_count(const stdfs::path& db) {
    auto conn = sqlite::Connection::open(db, sqlite::OpenMode::ReadOnly);
    EXPECT_TRUE(conn) << conn.error().text;
    return conn ? probe::scalar(*conn, "SELECT COUNT(*) FROM pack") : -1;
}

// Writes the metadata alone, without the data files it names, which is enough for listing. The id
// is separate from the folder so that a test can make the two disagree.
void write_meta(const stdfs::path& folder, const std::string& id, const std::string& created) {
    transfer::BackupMetadata meta{id, "2.0.3", created, {"identity.json"}, {}};
    ASSERT_TRUE(transfer::write_backup_metadata(folder / "backup-meta.json", meta));
}

TEST(Backups, CopyOnlyTheDataFilesThatExist) {
    support::TempDir dir;
    // The connection is a temporary that closes at the end of this statement; its purpose is to
    // leave a client_data.db in the directory.
    ASSERT_TRUE(operational::open_operational_db(dir.path()));
    support::write_text(dir / "printer-config.json", "{\"serverIp\": \"10.0.0.5\"}");
    support::write_text(dir / "outbox/report_1_a.mkr", "queued");
    support::write_text(dir / "notes.txt", "not station data");

    auto info = transfer::create_backup(dir.path(), "2.0.4");
    ASSERT_TRUE(info) << info.error().text;
    EXPECT_TRUE(info->id.starts_with("v2.0.4_")) << info->id;
    stdfs::path folder = dir / ("backups/" + info->id);
    EXPECT_EQ(info->path, folder.string());
    auto meta = transfer::read_backup_metadata(folder / "backup-meta.json");
    ASSERT_TRUE(meta) << meta.error().text;
    // identity.json was never created and is simply left out, not reported as an error; notes.txt
    // exists but is not one of the known data files.
    EXPECT_EQ(meta->files, (std::vector<std::string>{"client_data.db", "printer-config.json"}));
    EXPECT_EQ(meta->directories, std::vector<std::string>{"outbox"});
    EXPECT_EQ(meta->version, "2.0.4");
    EXPECT_EQ(support::read_text(folder / "outbox/report_1_a.mkr"), "queued");
    std::set<std::string> entries;
    for (const auto& e : stdfs::directory_iterator(folder)) entries.insert(e.path().filename());
    // An exact set: besides the metadata there is only what it lists, and no write-ahead log lies
    // beside the database copy.
    EXPECT_EQ(entries, (std::set<std::string>{"backup-meta.json", "client_data.db", "outbox",
                                              "printer-config.json"}));
    EXPECT_EQ(info->sizeBytes, transfer::directory_size(folder).value());

    auto listed = transfer::list_backups(dir.path());
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0], *info);
}

TEST(Backups, IdentifiersAndTheirCheck) {
    // The closing 1 shows that the full nanosecond count goes into the id. In the version part,
    // the space and the plus sign are dropped, not replaced.
    auto t = std::chrono::system_clock::time_point(std::chrono::nanoseconds(1765846923000000001));
    EXPECT_EQ(transfer::backup_identifier("2.0.4 beta+1", t), "v2.0.4beta1_1765846923000000001");
    struct Case {
        std::string id;
        bool valid;
    };
    // An id becomes a folder name below backups, so a slash or a dot name would point somewhere
    // else. Dots are allowed inside an id, as in v2.0.4_17, which is why "." and ".." need
    // refusing on their own. The length limit is 160: that many characters pass and 161 do not.
    const Case cases[] = {{"..", false},
                          {".", false},
                          {"a/b", false},
                          {"a b", false},
                          {"", false},
                          {std::string(161, 'a'), false},
                          {std::string(160, 'a'), true},
                          {"v2.0.4_17", true},
                          {"é", false}};
    for (const Case& c : cases) {
        auto r = transfer::validate_backup_id(c.id);
        EXPECT_EQ(r.has_value(), c.valid) << c.id;
        if (!r) {
            EXPECT_EQ(r.error().text, "invalid backup id");
        }
    }
}

TEST(Backups, ListingSortsNewestFirstAndSkipsForeignFolders) {
    support::TempDir dir;
    write_meta(dir / "backups/b_early", "b_early", "2025-01-01T00:00:00Z");
    write_meta(dir / "backups/b_half", "b_half", "2025-01-01T00:00:00.5Z");
    // The id inside does not match the folder name, so the folder is not taken as a backup,
    // although its date would put it first.
    write_meta(dir / "backups/renamed", "other_id", "2026-01-01T00:00:00Z");
    // Valid JSON but without the other metadata. It is skipped, and the listing as a whole still
    // succeeds.
    support::write_text(dir / "backups/damaged/backup-meta.json", "{\"id\": \"damaged\"}");
    auto listed = transfer::list_backups(dir.path());
    ASSERT_TRUE(listed) << listed.error().text;
    ASSERT_EQ(listed->size(), 2u);
    // Byte comparison: "Z" sorts above ".", so the whole second is "newer".
    EXPECT_EQ((*listed)[0].id, "b_early");
    EXPECT_EQ((*listed)[1].id, "b_half");
}

TEST(Backups, NewBackupKeepsTheThreeNewest) {
    support::TempDir dir;
    support::write_text(dir / "identity.json", "{\"station_uuid\": \"S1\"}");
    // Creates old0 to old3, dated January to April 2025. With the new backup that makes five, and
    // the limit of three counts the new one, so old0 and old1 go.
    for (int i = 0; i < 4; ++i) {
        write_meta(dir / ("backups/old" + std::to_string(i)), "old" + std::to_string(i),
                   "2025-0" + std::to_string(i + 1) + "-01T00:00:00Z");
    }
    // This has the oldest date of all and would be the first to go if pruning looked at every
    // folder.
    write_meta(dir / "backups/foreign", "not_foreign", "2020-01-01T00:00:00Z");
    auto info = transfer::create_backup(dir.path(), "2.0.4");
    ASSERT_TRUE(info) << info.error().text;
    auto listed = transfer::list_backups(dir.path());
    ASSERT_TRUE(listed);
    std::vector<std::string> ids;
    for (const auto& b : *listed) ids.push_back(b.id);
    EXPECT_EQ(ids, (std::vector<std::string>{info->id, "old3", "old2"}));
    EXPECT_FALSE(stdfs::exists(dir / "backups/old0"));
    EXPECT_TRUE(stdfs::exists(dir / "backups/foreign"));  // not accepted, so never pruned
}

// The station keeps recording packs while the backup runs, with its write-ahead log not yet
// folded into the database file. The restored database must be whole and hold every pack
// that was committed before the backup began, and nothing of the old database's log.
TEST(Backups, BackupDuringPackWritesRestoresEveryCommittedPack) {
    support::TempDir station, second;
    std::atomic<std::int64_t> committed{0};
    std::atomic<bool> stop{false};
    {
        // The block closes this connection before the writer starts, so the seeded product and box
        // are committed and no lock is left behind.
        auto conn = operational::open_operational_db(station.path());
        ASSERT_TRUE(conn);
        station_rows::seed_product_box(*conn);
    }
    // The thread has its own connection. If an assertion below returns early, stop stays false and
    // the jthread destructor waits for the loop, which the bound of 20000 packs brings to an end.
    std::jthread writer([&] {
        auto conn = operational::open_operational_db(station.path());
        ASSERT_TRUE(conn);
        // The setting belongs to this connection: its commits stay in the log and are not folded
        // into the main file, so a backup that copied client_data.db alone would miss them.
        probe::exec(*conn, "PRAGMA wal_autocheckpoint=0");
        for (int i = 0; !stop && i < 20000; ++i) {
            probe::exec(*conn, "BEGIN IMMEDIATE");
            station_rows::add_pack(*conn, std::to_string(i), "1.5");
            probe::exec(*conn, "COMMIT");
            // Counted after the commit, so the counter never runs ahead of the database but may be
            // one behind it.
            ++committed;
        }
    });
    // Gives up after 20 seconds so that a stalled writer cannot hang the test. The assertion
    // inside leaves only the lambda; the test goes on, marked as failed.
    auto wait_for = [&](std::int64_t count) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (committed < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        ASSERT_GE(committed, count);
    };
    wait_for(300);
    // Read before the backup starts, this is the least it must hold; the value read afterwards
    // gives the upper bound.
    const std::int64_t before = committed;
    auto info = transfer::create_backup(station.path(), "2.0.4");
    ASSERT_TRUE(info) << info.error().text;
    const std::int64_t after = committed;
    // Puts at least 300 packs into the live database that the backup cannot contain. Any left over
    // after the restore would push the count well past the upper bound.
    wait_for(after + 300);

    // The second data directory holds a live database whose log is still beside it.
    for (const char* name : {"client_data.db", "client_data.db-wal"}) {
        // Must happen while the writer's connection is open: closing the last connection makes
        // SQLite fold the log into the database and delete it, and there would be no old log to
        // test against.
        stdfs::copy_file(station / name, second / name);
    }
    stop = true;
    writer.join();
    stdfs::copy(station / "backups", second / "backups", stdfs::copy_options::recursive);

    // The request only records the choice; the data files are replaced when it is applied, and the
    // pending file must be gone afterwards so that the rollback does not run again.
    ASSERT_TRUE(transfer::request_rollback(second.path(), info->id));
    auto applied = transfer::apply_pending_rollback(second.path());
    ASSERT_TRUE(applied) << applied.error().text;
    EXPECT_EQ(applied->value_or(""), info->id);
    EXPECT_FALSE(stdfs::exists(second / "pending-rollback.json"));

    auto conn = operational::open_operational_db(second.path());
    ASSERT_TRUE(conn) << conn.error().text;
    EXPECT_EQ(probe::text(*conn, "PRAGMA integrity_check"), "ok");
    std::int64_t restored = probe::scalar(*conn, "SELECT COUNT(*) FROM pack");
    EXPECT_GE(restored, before);
    EXPECT_LE(restored, after + 1);  // a commit may land before its count does
    // Ids start at 1 and rise by one per pack, so the highest id equals the count only if no pack
    // is missing in between.
    EXPECT_EQ(probe::scalar(*conn, "SELECT MAX(id) FROM pack"), restored);  // no gaps
    // The count must match the backup's own copy exactly, which shows that nothing from the
    // replaced database or its log was mixed in.
    EXPECT_EQ(restored, pack_count(second / ("backups/" + info->id) / "client_data.db"));
}

}  // namespace
