// The USB installer road of the web-view station ("Установить с USB (.exe)"): an installer runs
// only when the signature beside it proves the release key signed that very file. The station
// here is built with the tests' key; the installers are scripts that leave a marker.

#include "tests/support/temp_dir.h"
#include "tests/support/update_package.h"
#include "tests/support/webview_station.h"
#include "tests/webview/commands/station_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const fs::path kTestKeyProgram{MORVENKAST_WEBVIEW_TEST_KEY_PROGRAM};

// An installer on the stick that, once run, writes the arguments it got into `marker`.
fs::path stick_installer(const support::TempDir& dir, const std::string& name) {
    const fs::path installer = dir / "stick" / name / "morvenkast-setup.exe";
    const fs::path marker = dir / ("ran-" + name);
    support::write_text(installer, "#!/bin/sh\necho \"$@\" > '" + marker.string() + ".tmp'\nmv '" +
                                       marker.string() + ".tmp' '" + marker.string() + "'\n");
    fs::permissions(installer, fs::perms::owner_all);
    return installer;
}

bool appears(const fs::path& file) {
    for (int i = 0; i < 3000 && !fs::exists(file); ++i) std::this_thread::sleep_for(10ms);
    return fs::exists(file);
}

TEST(OfflineInstall, RunsOnlyAnInstallerTheReleaseKeySigned) {
    support::TempDir dir;
    const fs::path release_key = support::test_update_secret_key();
    const fs::path other_key = support::generate_minisign_key(dir.path());

    const fs::path unsigned_file = stick_installer(dir, "unsigned");
    const fs::path other_signed = stick_installer(dir, "other-key");
    support::minisign_sign_beside(other_signed, other_key);
    const fs::path changed = stick_installer(dir, "changed");
    support::minisign_sign_beside(changed, release_key);
    support::write_text(changed, support::read_text(changed) + "echo more\n");
    const fs::path good = stick_installer(dir, "signed");
    support::minisign_sign_beside(good, release_key);

    support::WebviewStation station(kTestKeyProgram, dir / "station");
    ASSERT_TRUE(station.ready()) << station.output();
    const struct {
        fs::path installer;
        std::string message;
    } refused[] = {
        {unsigned_file,
         "no signature beside the installer: " + unsigned_file.string() + ".minisig"},
        {other_signed,
         "signature verification failed: signature key id does not match the public key"},
        {changed, "signature verification failed: signature does not match the data"},
    };
    for (const auto& c : refused) {
        auto reply = station.call("desktop_updater_install_offline", c.installer.string());
        EXPECT_EQ(reply["value"]["success"], false) << reply.dump();
        EXPECT_EQ(reply["value"]["message"], c.message) << reply.dump();
        EXPECT_FALSE(fs::exists(station.data_dir() / "backups")) << c.installer;
        EXPECT_FALSE(fs::exists(station.data_dir() / "updates")) << c.installer;
    }

    auto reply = station.call("desktop_updater_install_offline", good.string());
    ASSERT_EQ(reply["value"]["success"], true) << reply.dump();
    ASSERT_TRUE(appears(dir / "ran-signed"));
    EXPECT_EQ(support::read_text(dir / "ran-signed"), "/S\n");
    EXPECT_TRUE(fs::exists(station.data_dir() / "backups"));
    for (const char* name : {"unsigned", "other-key", "changed"}) {
        EXPECT_FALSE(fs::exists(dir / (std::string("ran-") + name))) << name;
    }
}

// The programs a user starts trust only the release key they were built with; the tests' key
// is never one of them, so its signature starts nothing there.
TEST(OfflineInstall, TheShippedProgramRefusesAnInstallerSignedWithTheTestsKey) {
    support::TempDir dir;
    const fs::path installer = stick_installer(dir, "signed");
    support::minisign_sign_beside(installer, support::test_update_secret_key());
    support::WebviewStation station(commands_test::kProgram, dir / "station");
    ASSERT_TRUE(station.ready()) << station.output();
    auto reply = station.call("desktop_updater_install_offline", installer.string());
    EXPECT_EQ(reply["value"]["success"], false) << reply.dump();
    EXPECT_FALSE(fs::exists(station.data_dir() / "backups"));
    station.settle();
    EXPECT_FALSE(fs::exists(dir / "ran-signed"));
}

}  // namespace
