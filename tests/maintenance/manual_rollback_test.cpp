/*
 * Undoes a confirmed update through the helper's rollback command and checks the program files,
 * the database and the records. SetUp applies the 2.1.0 package for real, replaces the 10-row
 * database with one of 25 rows and writes a second plan for the rollback. The tests then call
 * roll_back(), some after changing the saved copies it works from. The row count tells which data
 * is in place: 10 means the backup from before the update, 25 the state just before the rollback.
 */
#include "native/native_update/records.h"
#include "tests/maintenance/update_rig.h"
#include "tests/support/sqlite_file.h"

#include <gtest/gtest.h>

namespace maintenance_test {
namespace {

namespace stdfs = std::filesystem;

// An applied and confirmed update, ready to be undone by hand.
class ManualRollback : public ::testing::Test, protected UpdateRig {
  protected:
    // Snapshots of the install folder: a successful rollback must match the first, a refused or
    // cancelled one the second.
    Tree before_update;
    Tree after_update;
    native_update::ApplyPlan rollback_plan;
    stdfs::path rollback_plan_path;

    void SetUp() override {
        before_update = tree_of(install);
        stage_package(good_package());
        auto run = apply();
        ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
        ASSERT_TRUE(station_logged("v2 --update-health-token="));
        after_update = tree_of(install);
        // What the station records after the update; the rollback brings back the older data.
        support::create_sqlite_db(data / "client_data.db", 25);
        // Lines logged during the update must not satisfy the checks on the rollback.
        stdfs::remove(log);

        // The rollback shares the transaction folder with the update but gets its own marker,
        // token and status file. Otherwise the "confirmed" status and the marker left by the
        // update could be mistaken for its results.
        rollback_plan = plan;
        rollback_plan.health_marker = transaction / "manual-rollback-health.ok";
        rollback_plan.health_token = "9a8b7c6d-5e4f-4a3b-9c2d-1e0f00112233";
        rollback_plan.status_path = transaction / "manual-rollback-status.json";
        rollback_plan_path = transaction / "manual-rollback-plan-1.json";
        ASSERT_TRUE(native_update::write_apply_plan(rollback_plan_path, rollback_plan));
    }

    HelperRun roll_back() {
        return run_helper({"rollback", "--plan", rollback_plan_path.string()});
    }

    // The rest of the folder's name varies, so it is found by its beginning. An empty path means
    // that no safety copy was made.
    stdfs::path safety_folder() const {
        for (const auto& e : stdfs::directory_iterator(transaction)) {
            if (e.path().filename().string().starts_with("manual-rollback-safety-"))
                return e.path();
        }
        return {};
    }
};

TEST_F(ManualRollback, RestoresPreviousVersionAndDataAndRecordsIt) {
    auto run = roll_back();
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    EXPECT_EQ(status_state(rollback_plan.status_path), "manually-rolled-back");
    // The restored version has to prove its start as well: it gets the rollback plan's token, and
    // rollback=1 tells it that a manual rollback is under way.
    EXPECT_TRUE(
        station_logged("v1 --update-health-token=" + rollback_plan.health_token + " rollback=1"));
    // This also covers plugins/new.so, which the update added and the rollback must delete.
    EXPECT_EQ(tree_of(install), before_update);
    EXPECT_EQ(support::count_sqlite_rows(data / "client_data.db"), 10);
    EXPECT_FALSE(stdfs::exists(data / "updates" / "last-transaction.json"));

    std::string record = support::read_text(data / "updates" / "last-manual-rollback.json");
    // parse_ordered keeps the order of the text, so the comparison below fixes the order in which
    // the keys are written, which is alphabetical.
    auto keys = json::parse_ordered(record);
    ASSERT_TRUE(keys) << record;
    std::vector<std::string> order;
    for (auto& [key, value] : keys->items()) order.push_back(key);
    EXPECT_EQ(order, (std::vector<std::string>{"restoredAt", "restoredFromVersion", "safetyBackup",
                                               "schema", "sourceTransaction"}));
    EXPECT_EQ((*keys)["restoredFromVersion"], "2.1.0");

    // The state before the rollback survives in the safety folder.
    stdfs::path safety = safety_folder();
    ASSERT_FALSE(safety.empty());
    // The 25 rows recorded after the update are no longer live but can still be recovered from
    // here.
    EXPECT_EQ(support::count_sqlite_rows(safety / "data-backup" / "client_data.db"), 25);
    EXPECT_EQ(support::read_text(safety / "binary-backup" / "lib" / "core.so"), "core v2");

    // Nothing left to undo: a second request is refused before anything is touched.
    auto again = roll_back();
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_NE(again.stderr_text.find("not found"), std::string::npos) << again.stderr_text;
    EXPECT_EQ(tree_of(install), before_update);
}

TEST_F(ManualRollback, RestoredVersionNotConfirming_PutsCurrentStateBack) {
    // The previous version now exits at once when it is asked to prove its start.
    auto v1 = station_script("v1", OnToken::exit_at_once);
    support::write_text(transaction / "binary-backup" / kStation, v1);
    auto point = native_update::read_rollback_record(data / "updates" / "last-transaction.json");
    ASSERT_TRUE(point);
    // Entry 0 is the station. Its digest must follow the replaced copy, or the helper would refuse
    // the rollback with a checksum mismatch and never start v1.
    point->entries[0].sha256 =
        support::sha256_hex_of_file(transaction / "binary-backup" / kStation);
    ASSERT_TRUE(
        native_update::write_rollback_record(data / "updates" / "last-transaction.json", *point));

    auto run = roll_back();
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(
        run.stderr_text,
        "Morvenkast maintenance error: manually restored application did not confirm startup\n");
    EXPECT_EQ(status_state(rollback_plan.status_path), "rollback-cancelled");
    // The failed v1 had already taken the place of v2, so the current files have to come back from
    // the safety copy.
    EXPECT_EQ(tree_of(install), after_update);
    EXPECT_EQ(support::count_sqlite_rows(data / "client_data.db"), 25);
    // The restore point survives a cancelled rollback, so the update can still be undone later.
    EXPECT_TRUE(stdfs::exists(data / "updates" / "last-transaction.json"));
    EXPECT_TRUE(station_logged("v2 --update-rollback-restart"));
}

TEST_F(ManualRollback, DamagedSavedCopyIsRefusedBeforeAnythingChanges) {
    // The digest in the restore point is left as it was, so the saved copy no longer matches it.
    support::write_text(transaction / "binary-backup" / "lib" / "core.so", "tampered");
    auto run = roll_back();
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.stderr_text.find("rollback binary checksum mismatch: lib/core.so"),
              std::string::npos)
        << run.stderr_text;
    // Neither a status file nor a safety folder exists, which places the checksum check ahead of
    // the first write. The current version is still started again.
    EXPECT_FALSE(stdfs::exists(rollback_plan.status_path));
    EXPECT_EQ(tree_of(install), after_update);
    EXPECT_TRUE(safety_folder().empty());
    EXPECT_TRUE(station_logged("v2 --update-rollback-restart"));
}

TEST_F(ManualRollback, CorruptedDatabaseCopyIsRefused) {
    // Here the program copies are sound and the data copy is not a SQLite file; the rollback must
    // fail as a whole and not restore the programs alone.
    support::write_text(transaction / "data-backup" / "client_data.db", std::string(8192, 'x'));
    auto run = roll_back();
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.stderr_text.find("database recovery snapshot"), std::string::npos)
        << run.stderr_text;
    EXPECT_EQ(tree_of(install), after_update);
    EXPECT_EQ(support::count_sqlite_rows(data / "client_data.db"), 25);
}

}  // namespace
}  // namespace maintenance_test
