/*
 * Builds the throwaway station that the maintenance tests run the helper on, and supplies the
 * steps they share: staging a package, writing the plan, running the helper and reading back log,
 * status and files. The constructor installs v1 and fills in the plan except for its package
 * fields, which stage_package sets, so a test stages before it applies. The fake station is a
 * shell script, and the lines it logs are the evidence of which version was started and with which
 * arguments. Tests change the shared plan between staging and applying to provoke failures.
 */
#include "tests/maintenance/update_rig.h"

#include "core/json/strict.h"
#include "platform/process/process.h"
#include "tests/support/sqlite_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

namespace maintenance_test {

UpdateRig::UpdateRig() {
    install = root / "install";
    data = root / "data";
    transaction = data / "updates" / "transactions" / "7d1f2c3a-0000-4000-8000-000000000001";
    log = root / "station.log";
    support::write_text(install / kStation, station_script("v1", OnToken::confirm));
    ::chmod((install / kStation).c_str(), 0755);
    support::write_text(install / "lib" / "core.so", "core v1");
    support::write_text(install / "readme.txt", "stays as it is");
    support::create_sqlite_db(data / "client_data.db", 10);
    // The scripts that do not confirm overwrite this file, which lets a test see whether the data
    // was restored.
    support::write_text(data / "printer-config.json", "{\"printer\": \"v1\"}");
    support::write_text(data / "outbox" / "r1.json", "report");
    stdfs::create_directories(transaction);

    // A process id that no longer names a process: the station has already quit.
    auto gone = platform::process::spawn("/bin/true");
    (void)gone->wait();

    plan.schema = 1;
    plan.package_version = "2.1.0";
    plan.install_root = install;
    // Relative to install_root, and the same name as the package's station entry.
    plan.launch_executable = kStation;
    plan.health_marker = transaction / "health.ok";
    plan.health_token = "0f8e7d6c-5b4a-4392-8172-63544536a7b8";
    plan.status_path = transaction / "status.json";
    plan.transaction_root = transaction;
    plan.data_root = data;
    plan.data_backup = transaction / "data-backup";
    // The process has been waited for, so the helper finds nothing to wait for unless a test puts
    // in a live id.
    plan.parent_pid = static_cast<std::uint32_t>(gone->pid());
    plan.startup_timeout_seconds = 30;
}

// The script logs first and then looks at its first argument, so even a start that ends at once
// leaves a line, such as "v1 --update-rollback-restart rollback=0". An argument other than the
// health token skips the case and exits 0.
std::string UpdateRig::station_script(const std::string& version, OnToken on_token) const {
    std::string on;
    switch (on_token) {
        case OnToken::confirm:
            // The token is taken from the environment while the case matches the argument, so the
            // helper has to pass both for a start to be confirmed.
            on = "printf '%s\\n' \"$MORVENKAST_UPDATE_HEALTH_TOKEN\" > "
                 "\"$MORVENKAST_UPDATE_HEALTH_FILE\"";
            break;
        case OnToken::stay_silent:
            // exec replaces the shell, so the process the helper started is the one that sleeps.
            // If nothing stops it, it ends by itself after 30 s.
            on = "echo '{\"printer\": \"changed\"}' > '" + (data / "printer-config.json").string() +
                 "'; exec sleep 30";
            break;
        case OnToken::exit_at_once:
            on = "echo '{\"printer\": \"changed\"}' > '" + (data / "printer-config.json").string() +
                 "'; exit 3";
            break;
    }
    return "#!/bin/sh\necho \"" + version +
           " $* rollback=${MORVENKAST_MANUAL_ROLLBACK_IN_PROGRESS:-0}\" >> '" + log.string() +
           "'\ncase \"$1\" in\n  --update-health-token=*) " + on + " ;;\nesac\nexit 0\n";
}

// Tests change items by index, with 1 as the station and 2 as lib/core.so, so the order has to
// stay.
std::vector<support::ZipItem> UpdateRig::good_package(OnToken on_token) const {
    return {{".morvenkast-update.json",
             R"({"schema": 1, "version": "2.1.0", "platform": "windows-x86_64"})"},
            {kStation, station_script("v2", on_token)},
            {"lib/core.so", "core v2"},
            {"plugins/", ""},
            {"plugins/new.so", "new plugin"}};
}

void UpdateRig::stage_package(const std::vector<support::ZipItem>& items,
                              const stdfs::path& signer) {
    stdfs::path package = data / "updates" / "staging" / "2.1.0" / "package.mkupdate";
    stdfs::create_directories(package.parent_path());
    support::write_zip(package, items);
    plan.archive_path = package;
    // Size, digest and signature are taken from the finished file. A test that alters the package
    // afterwards must renew those it wants to keep valid.
    plan.package_size = stdfs::file_size(package);
    plan.package_sha256 = support::sha256_hex_of_file(package);
    plan.package_signature = support::minisign_signature_base64(
        package, signer.empty() ? support::test_update_secret_key() : signer);
}

// A failed ASSERT leaves just this method, so apply() would still run the helper; the test is
// marked as failed all the same.
void UpdateRig::write_plan(const stdfs::path& path) const {
    ASSERT_TRUE(native_update::write_apply_plan(path, plan));
}

HelperRun UpdateRig::run_helper(const std::vector<std::string>& args,
                                const stdfs::path& program) const {
    stdfs::path err = root / "helper.stderr";
    platform::process::SpawnOptions options;
    // The shell receives the program as $0 and the arguments as "$@", so neither needs quoting.
    // exec puts the helper in the shell's place, so the exit code and the wait below belong to the
    // helper itself.
    options.args = {"-c", "exec \"$0\" \"$@\" 2>\"$HELPER_STDERR\"", program.string()};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.env["HELPER_STDERR"] = err.string();
    auto child = platform::process::spawn("/bin/sh", options);
    EXPECT_TRUE(child);
    HelperRun run;
    // The exit code stays at -1, which no test expects.
    if (!child) return run;
    // Keeps a hanging helper from blocking the test run; after two minutes the check below fails.
    auto done = child->wait_for(std::chrono::seconds(120));
    EXPECT_TRUE(done && done->state == platform::process::WaitState::exited);
    if (done) run.exit_code = done->exit_code;
    run.stderr_text = support::read_text(err);
    return run;
}

HelperRun UpdateRig::apply(const stdfs::path& program) {
    write_plan(transaction / "apply-plan.json");
    return run_helper({"apply", "--plan", (transaction / "apply-plan.json").string()}, program);
}

// The helper can return before the station it started has written its line, so the log is read
// again every 10 ms, for at least a minute in all. A missing line therefore costs that full wait.
bool UpdateRig::station_logged(const std::string& prefix) const {
    for (int i = 0; i < 6000; ++i) {
        std::string text = support::read_text(log);
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            // Compared at the start of a line only, so "v1 " inside another line's arguments does
            // not count. A prefix that ends at "token=" accepts whatever token follows.
            if (text.compare(at, prefix.size(), prefix) == 0) return true;
            if (end == std::string::npos) break;
            at = end + 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The two placeholders keep a missing or broken status file apart from one without a state, and
// neither equals a real state.
std::string UpdateRig::status_state(const stdfs::path& status) const {
    auto parsed = json::parse(support::read_text(status));
    if (!parsed) return "<unreadable>";
    return parsed->value("state", "<none>");
}

// Only regular files are listed, keyed by their path relative to the folder. A folder left empty
// makes no difference when two trees are compared.
Tree UpdateRig::tree_of(const stdfs::path& folder) {
    Tree out;
    for (const auto& e : stdfs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        struct stat st {};
        ::stat(e.path().c_str(), &st);
        out[stdfs::relative(e.path(), folder).string()] = {
            support::read_text(e.path()), static_cast<unsigned>(st.st_mode & 0777)};
    }
    return out;
}

}  // namespace maintenance_test
