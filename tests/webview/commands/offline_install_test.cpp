// The USB installer road of the web-view station ("Установить с USB (.exe)"): an installer runs
// only when the signature beside it proves the release key signed that very file. The station
// here is built with the tests' key; the installers are scripts that leave a marker.

#include "tests/support/temp_dir.h"
#include "tests/support/update_package.h"
#include "tests/support/webview_station.h"
#include "tests/webview/commands/station_data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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

// What a refused attempt may leave in the data folder: nothing.
void expect_nothing_left(const fs::path& data) {
    for (const char* folder : {"backups", "updates"}) {
        EXPECT_TRUE(!fs::exists(data / folder) || fs::is_empty(data / folder))
            << folder << " holds what a refused attempt left";
    }
}

// A writer that appends to `file` until it has added `most` bytes or is told to end.
class GrowingFile {
  public:
    GrowingFile(fs::path file, std::uintmax_t most)
        : thread_([this, file = std::move(file), most] {
              const std::string more(65536, 'x');
              for (std::uintmax_t added = 0; !done_ && added < most; added += more.size()) {
                  std::ofstream out(file, std::ios::binary | std::ios::app);
                  out << more;
                  out.close();
                  ++rounds_;
              }
          }) {}
    ~GrowingFile() {
        done_ = true;
        thread_.join();
    }
    bool started() const { return rounds_ > 0; }

  private:
    std::atomic<bool> done_{false};
    std::atomic<int> rounds_{0};
    std::thread thread_;
};

// Stick files that never end, offered as the installer and as its signature: a named pipe
// nobody writes, a file that grows while it is read, and a signed installer the station cannot
// start. Each is refused with its reason and leaves neither a backup nor a copy behind.
TEST(OfflineInstall, AStickFileThatNeverEndsIsRefusedAndLeavesNothing) {
    support::TempDir dir;
    const fs::path release_key = support::test_update_secret_key();
    support::WebviewStation station(kTestKeyProgram, dir / "station");
    ASSERT_TRUE(station.ready()) << station.output();

    const fs::path piped_signature = stick_installer(dir, "piped-signature");
    ASSERT_EQ(::mkfifo((piped_signature.string() + ".minisig").c_str(), 0600), 0);
    const fs::path piped_installer = dir / "stick/piped-installer/morvenkast-setup.exe";
    fs::create_directories(piped_installer.parent_path());
    ASSERT_EQ(::mkfifo(piped_installer.c_str(), 0600), 0);
    support::write_text(piped_installer.string() + ".minisig", "untrusted comment: x\n");
    const fs::path growing_signature = stick_installer(dir, "growing-signature");
    support::minisign_sign_beside(growing_signature, release_key);
    const fs::path growing_installer = stick_installer(dir, "growing-installer");
    support::minisign_sign_beside(growing_installer, release_key);
    const fs::path msi = dir / "stick/msi/morvenkast-setup.msi";
    support::write_text(msi, "a Windows Installer package");
    support::minisign_sign_beside(msi, release_key);

    const struct {
        const char* name;
        fs::path installer;
        fs::path grows;  // appended to while the station reads
        std::string message;
    } cases[] = {
        {"the signature a named pipe",
         piped_signature,
         {},
         "read installer signature: not a regular file"},
        {"the installer a named pipe",
         piped_installer,
         {},
         "Это не файл: " + piped_installer.string()},
        {"the signature growing", growing_signature, growing_signature.string() + ".minisig",
         "installer signature is larger than the limit of 4096 bytes"},
        {"the installer growing", growing_installer, growing_installer,
         "signature verification failed: signature does not match the data"},
        {"a signed installer that cannot be started", msi, {}, "Не удалось запустить установщик: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<GrowingFile> growing;
        if (!c.grows.empty()) {
            growing.emplace(c.grows, 64u << 20);
            while (!growing->started()) std::this_thread::yield();
        }
        auto reply = station.call("desktop_updater_install_offline", c.installer.string());
        growing.reset();
        EXPECT_EQ(reply["value"]["success"], false) << reply.dump();
        EXPECT_TRUE(reply["value"]["message"].get<std::string>().starts_with(c.message))
            << reply.dump();
        expect_nothing_left(station.data_dir());
    }
    EXPECT_TRUE(station.invoke("desktop_demo_status")["ok"].get<bool>());
}

// A signature that a process on the machine keeps swapping between a real signature and a named
// pipe nobody writes, while the operator tries the stick again and again: no attempt waits on
// the pipe, every other command is answered meanwhile, and SIGTERM ends the station. Every
// attempt is refused (the signature is not of the release key), so nothing is ever started.
TEST(OfflineInstall, ASignatureSwappedForANamedPipeHoldsNeitherThePageNorTheStop) {
    support::TempDir dir;
    const fs::path installer = stick_installer(dir, "swapped");
    const fs::path signature = installer.string() + ".minisig";
    support::minisign_sign_beside(installer, support::generate_minisign_key(dir.path()));
    const fs::path real = dir / "real.minisig";
    fs::rename(signature, real);
    const fs::path pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        const fs::path next = dir / "next.minisig";
        for (bool to_pipe = false; !done; to_pipe = !to_pipe) {
            std::error_code ec;
            fs::remove(next, ec);
            fs::create_symlink(to_pipe ? pipe : real, next, ec);
            fs::rename(next, signature, ec);
        }
    });

    support::WebviewStation station(kTestKeyProgram, dir / "station");
    ASSERT_TRUE(station.ready()) << station.output();
    std::atomic<int> refused{0};
    std::atomic<bool> attempts_done{false};
    std::thread attempts([&] {
        for (int i = 0; i < 200 && !attempts_done; ++i) {
            auto reply = station.call("desktop_updater_install_offline", installer.string());
            if (reply.contains("value") && reply["value"]["success"] == false) ++refused;
        }
    });
    // While the attempts run, the page's other commands are answered.
    for (int i = 0; i < 40 && refused < 100; ++i) {
        auto status = station.invoke("desktop_demo_status");
        if (!status.contains("ok") || !status["ok"].get<bool>()) {
            ADD_FAILURE() << "a page command was not answered: " << status.dump();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (refused < 50 && !HasFailure() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(refused, 50);
    EXPECT_FALSE(fs::exists(dir / "ran-swapped"));

    station.send_signal(SIGTERM);
    EXPECT_EQ(station.wait_exit(std::chrono::seconds(30)), 0);
    attempts_done = true;
    attempts.join();
    done = true;
    swapper.join();
    expect_nothing_left(station.data_dir());
}

}  // namespace
