/*
 * Runs the maintenance helper as a separate process on a throwaway station and checks what it
 * leaves behind: exit code, stderr, status file, install tree, restore point and the log written
 * by the fake station. A test stages a package, may then alter the plan, and calls apply(), which
 * writes the plan out and starts the helper. Staging comes first because it sets the plan's
 * archive path, size, digest and signature. Failed runs are also read back through
 * take_failed_update, as the next start of the station would do. Two tests at the edges need no
 * rig: the lookup of the helper's path and the argument checks, which call run_maintenance in
 * process.
 */
#include "maintenance/entry.h"
#include "native/native_update/apply_outcome.h"
#include "native/native_update/file_helpers.h"
#include "native/native_update/package.h"
#include "platform/process/process.h"
#include "tests/maintenance/update_rig.h"
#include "tests/support/sqlite_file.h"
#include "tests/support/write_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>

namespace maintenance_test {
namespace {

// gtest builds a new fixture for each test, so a test starts with its own temporary root, version
// v1 installed and a plan whose package fields are still unset.
class ApplyUpdate : public ::testing::Test, protected UpdateRig {
  protected:
    // The station's next start learns the failed run from the helper's status file, with its
    // cause, and the start after that hears nothing of it again.
    void expect_told_once(const std::string& state, const std::string& cause) {
        // The first call uses the report up, which is why the second call at the end must return
        // nothing.
        auto told = native_update::take_failed_update(data);
        // A failed ASSERT leaves this helper only; the calling test carries on with its next line.
        ASSERT_TRUE(told) << "no failed update told for " << state;
        EXPECT_EQ(told->version, plan.package_version);
        EXPECT_EQ(told->state, state);
        // Some causes end in detail that varies, such as the text after "signature verification
        // failed: ", so callers pass just the fixed beginning.
        EXPECT_TRUE(told->cause.starts_with(cause)) << told->cause;
        EXPECT_FALSE(native_update::take_failed_update(data));
    }
};

TEST_F(ApplyUpdate, GoodPackage_ReplacesFilesKeepsRestorePointAndConfirms) {
    Tree before = tree_of(install);
    stage_package(good_package());
    auto run = apply();
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    EXPECT_EQ(run.stderr_text, "");
    EXPECT_EQ(status_state(plan.status_path), "confirmed");
    // The script logs its version, its arguments and the rollback variable, which reads 0 when
    // unset. This one line therefore shows that v2 ran, got the plan's token and was not in a
    // manual rollback.
    EXPECT_TRUE(station_logged("v2 --update-health-token=" + plan.health_token + " rollback=0"));

    Tree after = tree_of(install);
    EXPECT_EQ(after["lib/core.so"].content, "core v2");
    EXPECT_EQ(after["plugins/new.so"].content, "new plugin");
    // The package holds no readme.txt, so content and mode must both come through untouched.
    EXPECT_EQ(after["readme.txt"], before["readme.txt"]);
    EXPECT_EQ(after[kStation].mode & 0100, 0100u) << "the launched program must stay executable";
    // The metadata entry describes the package and must not be unpacked among the program files.
    EXPECT_EQ(after.count(".morvenkast-update.json"), 0u);

    auto point = native_update::read_rollback_record(data / "updates" / "last-transaction.json");
    ASSERT_TRUE(point) << point.error().text;
    EXPECT_EQ(point->version, "2.1.0");
    // The package has five items, but the metadata and the bare folder "plugins/" give no entry.
    // That leaves the station, lib/core.so and plugins/new.so, in package order. The ASSERT guards
    // the indexing below.
    ASSERT_EQ(point->entries.size(), 3u);
    EXPECT_EQ(point->entries[0].relative_path, kStation);
    EXPECT_TRUE(point->entries[1].existed);
    EXPECT_EQ(point->entries[1].relative_path, "lib/core.so");
    // plugins/new.so is new in this version, so there is no earlier copy to save and no digest to
    // record.
    EXPECT_FALSE(point->entries[2].existed);
    EXPECT_EQ(point->entries[2].sha256, "");
    EXPECT_EQ(support::read_text(transaction / "binary-backup" / "lib" / "core.so"), "core v1");
    // Ten rows is what the rig's constructor puts into the database.
    EXPECT_EQ(support::count_sqlite_rows(transaction / "data-backup" / "client_data.db"), 10);
    EXPECT_TRUE(std::filesystem::exists(transaction / "rollback.json"));
}

// The secret half of the tests' key lies in the source tree for anyone to sign with. The helper
// a user gets trusts the release key alone and refuses such a package, leaving the install as
// it was; only the tests' own build of the helper takes it.
TEST_F(ApplyUpdate, OnlyTheTestsOwnHelperTakesAPackageSignedWithTheTestKey) {
    stage_package(good_package());
    const Tree before = tree_of(install);
    const auto original = plan;
    auto shipped = apply(MORVENKAST_SHIPPED_MAINTENANCE_PROGRAM);
    EXPECT_EQ(shipped.exit_code, 1);
    // The expected text depends on the build: with a release key the signature names a different
    // key, without one the helper reports that it has no key to check against.
    const std::string refusal =
        MORVENKAST_RELEASE_KEY_GIVEN
            ? "signature verification failed: signature key id does not match the public key"
            : std::string(native_update::kNoReleaseKey);
    EXPECT_NE(shipped.stderr_text.find("Morvenkast maintenance error: " + refusal),
              std::string::npos)
        << shipped.stderr_text;
    EXPECT_EQ(status_state(plan.status_path), "rejected");
    EXPECT_EQ(tree_of(install), before);
    EXPECT_TRUE(station_logged("v1 --update-rollback-restart"));
    // Read after station_logged has seen the v1 line, so the helper has already made its choice of
    // version; no v2 start may stand beside it.
    EXPECT_EQ(support::read_text(log).find("v2 "), std::string::npos);

    // The staged package stays as it is and is offered to the second helper. The log and status
    // file are removed so that results of the first run cannot satisfy the checks on the second.
    plan = original;
    std::filesystem::remove(log);
    std::filesystem::remove(plan.status_path);
    auto seam = apply();
    EXPECT_EQ(seam.exit_code, 0) << seam.stderr_text;
    EXPECT_EQ(status_state(plan.status_path), "confirmed");
    EXPECT_TRUE(station_logged("v2 --update-health-token=" + plan.health_token + " rollback=0"));
}

// The station scripts/run starts lies in the build folder; its update hands over to the helper
// it finds beside itself, which must be the helper a user gets.
TEST(HelperLookup, TheBuildFoldersStationFindsTheShippedHelperBesideIt) {
    // With the variable unset, the path found cannot have come from the environment of whoever
    // runs the tests.
    ASSERT_EQ(::unsetenv(std::string(native_update::kMaintenanceExecutableEnv).c_str()), 0);
    auto helper = native_update::maintenance_executable(MORVENKAST_RUN_STATION_FOLDER);
    ASSERT_TRUE(helper) << helper.error().text;
    // Compares the files themselves, so a symbolic link or another spelling of the same path still
    // matches.
    EXPECT_TRUE(std::filesystem::equivalent(*helper, MORVENKAST_SHIPPED_MAINTENANCE_PROGRAM));
}

TEST_F(ApplyUpdate, WaitsForTheStationToExitFirst) {
    // A sleeping process plays the station that has not quit yet. The rig's own plan names a
    // process that is already gone, so the other tests do not wait here.
    auto station = platform::process::spawn("/bin/sleep", {.args = {"0.6"}});
    ASSERT_TRUE(station);
    plan.parent_pid = static_cast<std::uint32_t>(station->pid());
    stage_package(good_package());
    auto started = std::chrono::steady_clock::now();
    auto run = apply();
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    // The clock starts after the spawn, so staging uses up part of the 600 ms. The bound of 500 ms
    // leaves 100 ms for that.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    // A wait of zero only polls: the process must already have ended by the time the helper
    // returned.
    EXPECT_EQ(station->wait_for(std::chrono::milliseconds(0))->state,
              platform::process::WaitState::exited);
}

// Every failure before the new version runs leaves the program files exactly as they were and
// starts the previous version again.
TEST_F(ApplyUpdate, RefusedPackagesLeaveInstallByteIdentical) {
    support::TempDir keys;
    auto other_key = support::generate_minisign_key(keys.path());
    // Adds one badly named entry to an otherwise good package, so the name is what the helper has
    // to refuse.
    auto escaping = [&](const std::string& name) {
        auto items = good_package();
        items.push_back({name, "escaped"});
        return items;
    };
    // prepare changes the live plan and files through references and runs after the loop has reset
    // them. state is the expected status, error the text that both stderr and the told cause must
    // carry.
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* state;
        std::string error;
    } cases[] = {
        {"other key", [&] { stage_package(good_package(), other_key); }, "rejected",
         "signature verification failed: signature key id does not match the public key"},
        {"wrong size",
         [&] {
             // Staging sets package_size from the file, so the change has to follow it.
             stage_package(good_package());
             plan.package_size += 1;
         },
         "rejected", "offline package size or SHA-256 mismatch"},
        {"wrong digest",
         [&] {
             stage_package(good_package());
             // Swaps one hex digit for a different one: '0' becomes '1' and anything else becomes
             // '0'. The digest stays well formed but no longer matches.
             plan.package_sha256[5] = plan.package_sha256[5] == '0' ? '1' : '0';
         },
         "rejected", "offline package size or SHA-256 mismatch"},
        {"tampered after signing",
         [&] {
             stage_package(good_package());
             std::string bytes = support::read_text(plan.archive_path);
             bytes[bytes.size() / 2] ^= 1;
             support::write_text(plan.archive_path, bytes);
             // With the digest brought up to date, size and digest agree with the altered file,
             // and the signature is what is left to refuse it.
             plan.package_sha256 = support::sha256_hex_of_file(plan.archive_path);
         },
         "rejected", "signature verification failed: "},
        {"other version",
         [&] {
             stage_package(good_package());
             // The metadata inside the package still says 2.1.0, so a validly signed package must
             // not pass for another version.
             plan.package_version = "2.1.1";
         },
         "rejected", "signed package metadata does not match the update manifest"},
        {"../x", [&] { stage_package(escaping("../x")); }, "apply-failed", "unsafe ZIP path ../x"},
        {"..\\x", [&] { stage_package(escaping("..\\x")); }, "apply-failed",
         "unsafe ZIP path ..\\x"},
        {"lib/../../x", [&] { stage_package(escaping("lib/../../x")); }, "apply-failed",
         "unsafe ZIP path lib/../../x"},
        {"absolute", [&] { stage_package(escaping("/tmp/x")); }, "apply-failed",
         "unsafe ZIP path /tmp/x"},
        {"drive", [&] { stage_package(escaping("C:x")); }, "apply-failed", "unsafe ZIP path C:x"},
        {"deflated",
         [&] {
             auto items = good_package();
             // Item 2 is lib/core.so. Deflate is method 8 in the ZIP format, the number the error
             // names.
             items[2].deflate = true;
             stage_package(items);
         },
         "apply-failed", "unsupported ZIP compression method 8"},
        {"no launcher",
         [&] {
             auto items = good_package();
             // Item 1 is the station. Moved into bin/, it no longer lies at the path the plan
             // gives as launch_executable.
             items[1].name = "bin/morvenkast-native";
             stage_package(items);
         },
         "apply-failed", "package does not contain launch executable"},
        {"too deep", [&] { stage_package(escaping("a/b/c/d/e/f/g/h/i")); }, "apply-failed",
         "unpacked archive exceeds limits"},
        {"corrupted database",
         [&] {
             stage_package(good_package());
             // A run of 'x' has no SQLite header, so the backup made before the update cannot read
             // it and the run must stop there.
             support::write_text(data / "client_data.db", std::string(8192, 'x'));
         },
         "backup-failed", "create consistent pre-update backup: "},
    };
    // One snapshot serves the whole table: a refused package must not change the tree, so a case
    // that did would also show up in those after it.
    const Tree before = tree_of(install);
    const auto original = plan;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plan = original;
        std::filesystem::remove(log);
        std::filesystem::remove(plan.status_path);
        // The cases share one transaction folder. The mark left when the previous failure was told
        // has to go, because the next case expects its own failure to be told.
        std::filesystem::remove(transaction / "failure-told");
        // Made anew each time, so a case that damages the database does not affect one placed
        // after it.
        support::create_sqlite_db(data / "client_data.db", 10);
        c.prepare();
        auto run = apply();
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_NE(run.stderr_text.find("Morvenkast maintenance error: " + c.error),
                  std::string::npos)
            << run.stderr_text;
        EXPECT_EQ(status_state(plan.status_path), c.state);
        EXPECT_EQ(tree_of(install), before);
        EXPECT_FALSE(std::filesystem::exists(data / "updates" / "last-transaction.json"));
        EXPECT_TRUE(station_logged("v1 --update-rollback-restart"));
        // From the install folder, both "../x" and "lib/../../x" lead to x directly under root.
        EXPECT_FALSE(std::filesystem::exists(root / "x"));
        // Some other program may own a /tmp/x, so its mere existence is no failure; the content
        // shows whether it came from the package.
        EXPECT_FALSE(std::filesystem::exists("/tmp/x") &&
                     support::read_text("/tmp/x") == "escaped");
        expect_told_once(c.state, c.error);
    }
}

// A helper that cannot write the install folder (a plant's root-owned folder) fails, puts
// the previous version back, and the next start says why.
TEST_F(ApplyUpdate, AFolderTheHelperCannotWriteIsToldOnTheNextStart) {
    const Tree before = tree_of(install);
    stage_package(good_package());
    // lib holds core.so, which the package replaces, so the apply step has to write there.
    support::WriteLock lock(install / "lib");
    if (!lock.locked())
        GTEST_SKIP() << "no way to make the install folder unwritable here: " << lock.why_not();
    auto run = apply();
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(status_state(plan.status_path), "apply-failed");
    EXPECT_EQ(tree_of(install), before);
    EXPECT_TRUE(station_logged("v1 --update-rollback-restart"));
    // Permission bits do not stop root, so for root the refusal carries the EPERM text instead of
    // the EACCES one.
    const std::string denied = ::geteuid() == 0 ? "Operation not permitted" : "Permission denied";
    auto told = native_update::take_failed_update(data);
    ASSERT_TRUE(told);
    // The system's text may stand anywhere in the cause, so this searches for it; expect_told_once
    // would compare the beginning.
    EXPECT_NE(told->cause.find(denied), std::string::npos) << told->cause;
    EXPECT_FALSE(native_update::take_failed_update(data));
}

TEST_F(ApplyUpdate, RefusedPlanWritesNothingButStartsTheCurrentStation) {
    stage_package(good_package());
    const Tree before = tree_of(install);
    // These plans are refused for their own fields, whatever the package holds. The last path
    // begins with the data folder as text, but its ".." leads to the install folder, so a plain
    // prefix comparison would let it through.
    struct Case {
        std::function<void()> change;
        const char* error;
    } cases[] = {
        {[&] { plan.health_token = std::string(15, 't'); }, "invalid health token"},
        {[&] { plan.package_size = native_update::kPackageSizeLimit + 1; },
         "invalid maintenance plan"},
        {[&] { plan.archive_path = "relative/package.mkupdate"; }, "invalid maintenance plan"},
        {[&] {
             plan.transaction_root = root / "outside";
             // The folder exists, so the refusal is about where it lies and not about a missing
             // folder.
             std::filesystem::create_directories(root / "outside");
         },
         "transaction escapes data root"},
        {[&] { plan.transaction_root = data / ".." / "install"; }, "transaction escapes data root"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        auto saved = plan;
        std::filesystem::remove(log);
        c.change();
        // Written directly under root, since apply() would put the plan into the transaction
        // folder, whose path two of the cases change.
        write_plan(root / "plan.json");
        auto run = run_helper({"apply", "--plan", (root / "plan.json").string()});
        // Put back before the checks, which look at the paths of the unaltered plan, and before
        // the next case.
        plan = saved;
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.stderr_text, std::string("Morvenkast maintenance error: ") + c.error + "\n");
        // A refused plan leaves no status file, unlike a refused package, which is recorded as
        // "rejected".
        EXPECT_FALSE(std::filesystem::exists(plan.status_path));
        EXPECT_FALSE(std::filesystem::exists(plan.data_backup));
        EXPECT_EQ(tree_of(install), before);
        EXPECT_TRUE(station_logged("v1 --update-rollback-restart"));
    }
}

TEST_F(ApplyUpdate, StationNeverConfirming_RollsBackEverythingAndExitsZero) {
    const Tree before = tree_of(install);
    // The silent v2 script overwrites this file before it sleeps, so finding the old text
    // afterwards shows that data was restored along with the program files.
    const std::string config = support::read_text(data / "printer-config.json");
    // An earlier update's restore point is replaced, then removed with the rollback.
    support::write_text(data / "updates" / "last-transaction.json", "{}");
    // A marker that exists but holds another token must not count as a confirmation.
    support::write_text(plan.health_marker, "stale-token-from-an-earlier-run");
    stage_package(good_package(OnToken::stay_silent));
    plan.startup_timeout_seconds = 0;  // raised to the 5 s floor
    auto started = std::chrono::steady_clock::now();
    auto run = apply();
    auto took = std::chrono::steady_clock::now() - started;
    // A completed rollback exits 0, while a refused package exits 1; the status file tells a
    // rollback from a confirmed update.
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    // The wait is 5 s; the bound is 200 ms lower to allow for timing differences.
    EXPECT_GE(took, std::chrono::milliseconds(4800));
    EXPECT_EQ(status_state(plan.status_path), "rolled-back");
    EXPECT_EQ(tree_of(install), before);
    EXPECT_EQ(support::read_text(data / "printer-config.json"), config);
    EXPECT_EQ(support::count_sqlite_rows(data / "client_data.db"), 10);
    EXPECT_FALSE(std::filesystem::exists(data / "updates" / "last-transaction.json"));
    EXPECT_TRUE(station_logged("v2 --update-health-token="));
    EXPECT_TRUE(station_logged("v1 --update-rollback-restart"));
    // The cause gives the wait actually used, 5 s, and not the 0 written in the plan.
    expect_told_once("rolled-back",
                     "the new version ended or did not confirm its start within 5 s");
}

TEST_F(ApplyUpdate, StationExitingAtOnce_RollsBackWithoutWaitingForTimeout) {
    const Tree before = tree_of(install);
    const std::string config = support::read_text(data / "printer-config.json");
    // This v2 changes the printer configuration and then ends with code 3, so there is data to
    // restore here too.
    stage_package(good_package(OnToken::exit_at_once));
    // The longest health wait: a helper that waited for it instead of seeing the station end
    // would take three minutes, far beyond what any slow machine needs for the rest.
    plan.startup_timeout_seconds = 180;
    auto started = std::chrono::steady_clock::now();
    auto run = apply();
    // Half of the 180 s wait: a run that sat out the timeout cannot pass.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(90));
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    EXPECT_EQ(status_state(plan.status_path), "rolled-back");
    EXPECT_EQ(tree_of(install), before);
    EXPECT_EQ(support::read_text(data / "printer-config.json"), config);
    EXPECT_TRUE(station_logged("v1 --update-rollback-restart"));
}

TEST(MaintenanceArguments, RefusesMalformedCommandLinesBeforeTouchingAnything) {
    support::TempDir dir;
    support::write_text(dir / "plan.json", "{}");
    const std::string plan = (dir / "plan.json").string();
    const std::string missing = (dir / "missing.json").string();
    // The pairs fix the order of the checks. With "extra" the missing file is not reported, so the
    // argument count is checked before the file is opened. "Apply" gets as far as opening the file
    // while "--Plan" gets the usage text, so case is ignored for the command but not for the
    // option. The plan "{}" exists and parses, and fails at its end, column 2, for lack of its
    // first field.
    struct Case {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{}, std::string(maintenance::kUsage)},
        {{"apply"}, std::string(maintenance::kUsage)},
        {{"apply", "--Plan", plan}, std::string(maintenance::kUsage)},
        {{"apply", "--plan"}, "missing plan"},
        {{"apply", "--plan", missing, "extra"}, "unexpected maintenance arguments"},
        {{"Apply", "--plan", missing}, "not found: " + missing},
        {{"apply", "--plan", plan}, "missing field `schema` at line 1 column 2"},
        {{std::string("\xFF"), "--plan", plan}, std::string(maintenance::kUsage)},
    };
    for (const auto& c : cases) {
        auto r = maintenance::run_maintenance(c.args);
        // Read only after the ASSERT, since a successful result holds no error to look at.
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text, c.error);
    }
}

}  // namespace
}  // namespace maintenance_test
