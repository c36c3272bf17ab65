/*
 * Exercises three steps that protect a station's data around an update: copying the data folder
 * into a backup, checking the database in that backup, and validating a rollback plan against its
 * record. The snapshot check works on a backup folder like the one the copy step fills, and
 * rollback validation reports a bad database with the same "database recovery snapshot" wording.
 * Each test builds its files in its own temporary folder and judges the result by the files left
 * there and by the error text.
 */
#include "native/native_update/data_backup.h"
#include "native/native_update/file_helpers.h"
#include "native/native_update/package.h"
#include "native/native_update/rollback.h"
#include "native/native_update/snapshot_check.h"
#include "tests/support/sqlite_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>

namespace native_update {
namespace {

namespace stdfs = std::filesystem;

// Lists folders as well as files, relative to `dir`, so "outbox" appears as an entry of its own
// beside "outbox/r2.json". The sort is needed because directory iteration has no fixed order. A
// missing `dir` throws.
std::vector<std::string> names_in(const stdfs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : stdfs::recursive_directory_iterator(dir)) {
        out.push_back(stdfs::relative(e.path(), dir).string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(DataBackup, CopiesTableFilesAndOutboxAndForgetsVanishedOnes) {
    support::TempDir dir;
    auto data = dir / "data";
    auto backup = dir / "backup";
    support::write_text(data / "client_data.db", "db");
    support::write_text(data / "client_data.db-wal", "wal");
    support::write_text(data / "printer-config.json", "{}");
    support::write_text(data / "unrelated.txt", "not copied");
    support::write_text(data / "outbox" / "a" / "r1.json", "r1");
    support::write_text(data / "outbox" / "r2.json", "r2");
    ASSERT_TRUE(backup_data(data, backup));
    // An exact comparison, so a file that should not be copied fails the test too: unrelated.txt
    // is absent from the list.
    EXPECT_EQ(names_in(backup), (std::vector<std::string>{
                                    "client_data.db", "client_data.db-wal", "outbox", "outbox/a",
                                    "outbox/a/r1.json", "outbox/r2.json", "printer-config.json"}));

    // The second backup goes into the same folder, which must end up mirroring the data. A
    // write-ahead log kept from the earlier run would lie beside a newer database it does not
    // belong to.
    stdfs::remove(data / "client_data.db-wal");
    stdfs::remove(data / "outbox" / "r2.json");
    ASSERT_TRUE(backup_data(data, backup));
    EXPECT_FALSE(stdfs::exists(backup / "client_data.db-wal"));
    EXPECT_FALSE(stdfs::exists(backup / "outbox" / "r2.json"));
    stdfs::remove_all(data / "outbox");
    ASSERT_TRUE(backup_data(data, backup));
    EXPECT_FALSE(stdfs::exists(backup / "outbox"));

    stdfs::create_directories(data / "demo.flag");  // a folder where a file belongs
    EXPECT_FALSE(backup_data(data, backup));
}

TEST(DatabaseSnapshotCheck, ChecksACopyAndLeavesBackupUntouched) {
    support::TempDir dir;
    auto backup = dir / "backup";
    stdfs::create_directories(backup);
    ASSERT_TRUE(check_database_snapshot(backup));  // nothing to check
    // The one entry is the backup folder itself.
    EXPECT_EQ(names_in(dir.path()).size(), 1u);

    support::create_sqlite_db(backup / "client_data.db", 50, /*keep_wal=*/true);
    ASSERT_GT(stdfs::file_size(backup / "client_data.db-wal"), 0u);
    // SQLite may fold the log into the main file when it opens and closes a database, so both
    // files are compared byte for byte to show that the check did not work on the originals.
    std::string before = support::read_text(backup / "client_data.db");
    std::string wal_before = support::read_text(backup / "client_data.db-wal");
    ASSERT_TRUE(check_database_snapshot(backup));
    EXPECT_EQ(support::read_text(backup / "client_data.db"), before);
    EXPECT_EQ(support::read_text(backup / "client_data.db-wal"), wal_before);
    // Four entries: the backup folder, the database, its -wal and its -shm.
    EXPECT_EQ(names_in(dir.path()).size(), 4u);  // no validation folder left behind

    support::write_text(backup / "client_data.db", std::string(8192, 'x'));
    // The log and its index go as well, so that the garbage file is all there is to check. SQLite
    // reads the header lazily, so the failure may surface at the open or at the first query;
    // either message is accepted below.
    stdfs::remove(backup / "client_data.db-wal");
    stdfs::remove(backup / "client_data.db-shm");
    auto garbage = check_database_snapshot(backup);
    ASSERT_FALSE(garbage);
    EXPECT_TRUE(garbage.error().text.starts_with("open database recovery snapshot: ") ||
                garbage.error().text.starts_with("check database recovery snapshot: "))
        << garbage.error().text;
    EXPECT_EQ(names_in(dir.path()).size(), 2u);
}

TEST(DatabaseSnapshotCheck, ReportsDamagedPage) {
    support::TempDir dir;
    support::create_sqlite_db(dir / "backup" / "client_data.db", 400);
    // SQLite keeps its file header on page 1, so damage to page 3 leaves a file that still looks
    // like a database. The integrity check may then list the damage or fail while running, hence
    // two accepted messages.
    support::damage_sqlite_page(dir / "backup" / "client_data.db", 3);
    auto r = check_database_snapshot(dir / "backup");
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().text.starts_with("database recovery snapshot failed integrity check: ") ||
                r.error().text.starts_with("check database recovery snapshot: "))
        << r.error().text;
}

// Holds a plan and a record that pass validation, with the files they refer to. The path members
// are initialized from one another, so their order matters: `dir` first, then `data`, then
// `transaction`.
class RollbackValidation : public ::testing::Test {
  protected:
    support::TempDir dir;
    stdfs::path data = dir / "data";
    stdfs::path transaction = data / "updates" / "transactions" / "t1";
    stdfs::path install = dir / "install";
    ApplyPlan plan;
    Rollback record;

    // Also called by hand between cases, so it must restore the plan, the record and the files
    // over whatever an earlier case left.
    void SetUp() override {
        stdfs::create_directories(transaction / "data-backup");
        stdfs::create_directories(install);
        support::create_sqlite_db(transaction / "data-backup" / "client_data.db", 5);
        support::write_text(transaction / "binary-backup" / "bin" / "app", "old app");
        plan.schema = 1;
        plan.launch_executable = "morvenkast-native";
        plan.health_token = std::string(16, 't');
        plan.data_root = data;
        plan.transaction_root = transaction;
        plan.data_backup = transaction / "data-backup";
        plan.install_root = install;
        // The trailing slash makes the record's root differ from the plan's as text while naming
        // the same folder. new.dll did not exist before the update, so it needs neither a backup
        // copy nor a digest.
        record = {1,
                  "2.1.0",
                  transaction.string() + "/",
                  {{"bin/app", true, ""}, {"new.dll", false, ""}}};
        record.entries[0].sha256 = *sha256_file(transaction / "binary-backup" / "bin" / "app");
        // Upper case here shows that digests are compared without regard to letter case.
        for (char& c : record.entries[0].sha256) c = static_cast<char>(std::toupper(c));
    }
};

TEST_F(RollbackValidation, AcceptsCompleteTransaction) {
    auto r = validate_rollback(plan, record);
    EXPECT_TRUE(r) << r.error().text;
}

TEST_F(RollbackValidation, RefusesEachBrokenInvariant) {
    // Every case breaks one thing in an otherwise valid pair, so the expected error can come only
    // from that change. The duplicate case relies on a backslash counting as a separator:
    // "bin\app" and "bin/app" are one entry.
    struct Case {
        const char* name;
        std::function<void(ApplyPlan&, Rollback&)> change;
        std::string error_prefix;
    } cases[] = {
        {"schema", [](ApplyPlan&, Rollback& r) { r.schema = 2; }, "unsupported rollback schema"},
        {"launcher", [](ApplyPlan& p, Rollback&) { p.launch_executable = "bin/x"; },
         "expected a single file name"},
        {"token", [](ApplyPlan& p, Rollback&) { p.health_token = std::string(15, 't'); },
         "invalid rollback health token"},
        {"install", [&](ApplyPlan& p, Rollback&) { p.install_root = dir / "nowhere"; },
         "canonicalize rollback install root: "},
        {"empty", [](ApplyPlan&, Rollback& r) { r.entries.clear(); },
         "rollback transaction boundaries are invalid"},
        {"outside",
         [&](ApplyPlan& p, Rollback& r) {
             // Plan and record agree and the folders exist, so the only thing wrong is that the
             // transaction lies outside the data root.
             stdfs::create_directories(dir / "elsewhere" / "data-backup");
             p.transaction_root = r.transaction_root = dir / "elsewhere";
             p.data_backup = dir / "elsewhere" / "data-backup";
         },
         "rollback transaction boundaries are invalid"},
        {"other record",
         [&](ApplyPlan&, Rollback& r) {
             // t2 is a real folder in the proper place; it is refused because the plan names t1.
             stdfs::create_directories(data / "updates" / "transactions" / "t2");
             r.transaction_root = data / "updates" / "transactions" / "t2";
         },
         "rollback transaction boundaries are invalid"},
        {"unsafe", [](ApplyPlan&, Rollback& r) { r.entries[1].relative_path = "../x"; },
         "unsafe rollback path: ../x"},
        {"duplicate", [](ApplyPlan&, Rollback& r) { r.entries[1].relative_path = "bin\\app"; },
         "rollback contains duplicate file entries"},
        {"missing copy", [](ApplyPlan&, Rollback& r) { r.entries[1].existed = true; },
         "rollback binary backup is incomplete: new.dll"},
        {"digest",
         [](ApplyPlan&, Rollback& r) {
             // Changes one digit yet keeps the text a well-formed digest, so the comparison fails
             // and not the parsing.
             r.entries[0].sha256[0] = r.entries[0].sha256[0] == '0' ? '1' : '0';
         },
         "rollback binary checksum mismatch: bin/app"},
        {"database",
         [&](ApplyPlan&, Rollback&) {
             support::write_text(transaction / "data-backup" / "client_data.db",
                                 std::string(4096, 'x'));
         },
         "database recovery snapshot"},
    };
    for (const auto& c : cases) {
        // The database case overwrites a file on disk, which copying the plan and record cannot
        // undo.
        SetUp();
        ApplyPlan p = plan;
        Rollback r = record;
        c.change(p, r);
        auto result = validate_rollback(p, r);
        ASSERT_FALSE(result) << c.name;
        // Searched for anywhere in the text, because the database case gives only the words shared
        // by several messages, such as "open database recovery snapshot: ".
        EXPECT_NE(result.error().text.find(c.error_prefix), std::string::npos)
            << c.name << ": " << result.error().text;
    }
    // Letter case differs: not the same file on this platform.
    SetUp();
    // This entry has `existed` false, so it passes without a backup copy of that name.
    record.entries[1].relative_path = "BIN/app";
    EXPECT_TRUE(validate_rollback(plan, record));
}

}  // namespace
}  // namespace native_update
