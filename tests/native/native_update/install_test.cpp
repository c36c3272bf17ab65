// The offline package check, the installation's hand-over and the manual rollback request,
// with a recording stand-in for the maintenance helper (the real helper's round trip is
// proven with the real station program).

#include "native/native_update/install_access.h"
#include "tests/native/native_update/updater_fixture.h"
#include "tests/support/stuck_stick.h"
#include "tests/support/write_lock.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <thread>

namespace native_update {
namespace {

class InstallTest : public UpdaterTest {
  protected:
    InstallTest() {
        support::write_text(helper,
                            "#!/bin/sh\nprintf '%s\\n' \"$*\" "
                            "\"rollback=${MORVENKAST_MANUAL_ROLLBACK_IN_PROGRESS-unset}\" "
                            "\"token=${MORVENKAST_UPDATE_HEALTH_TOKEN-unset}\" > \"$0.part\" "
                            "&& mv \"$0.part\" \"$0.log\"\n");
        ::chmod(helper.c_str(), 0755);
        support::write_text(data / "client_data.db", "");
        support::write_text(data / "printer-config.json", "{\"printer\": 1}");
    }

    // The USB stick: a manifest and the package file it names, side by side.
    stdfs::path usb_release(const std::string& version, const std::string& url_tail) {
        auto package = make_package(version);
        package.artifact.url = "https://updates.example/dl/" + url_tail;
        const stdfs::path folder = root / "usb";
        support::write_text(folder / "native-latest.json",
                            manifest_json(version, package.artifact));
        support::write_text(folder / (version + ".mkupdate"), package.bytes);
        usb_bytes = package.bytes;
        return folder / "native-latest.json";
    }

    // What the helper copy wrote when it ran: its arguments, then two environment lines. The
    // stand-in renames its log into place, so a log that exists is whole.
    std::vector<std::string> helper_log(const stdfs::path& copy) {
        const stdfs::path log = copy.string() + ".log";
        for (int i = 0; i < 12000 && !stdfs::exists(log); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::vector<std::string> lines;
        std::string text = support::read_text(log);
        for (std::size_t at = 0; at < text.size();) {
            auto end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

    std::vector<stdfs::path> transactions() const {
        std::vector<stdfs::path> out;
        std::error_code ec;
        for (const auto& e : stdfs::directory_iterator(data / "updates/transactions", ec)) {
            out.push_back(e.path());
        }
        return out;
    }

    stdfs::path helper = root / "helper-build" / "morvenkast-maintenance";
    support::ScopedEnv helper_env{"MORVENKAST_MAINTENANCE_EXECUTABLE", helper.c_str()};
    std::string usb_bytes;
};

TEST_F(InstallTest, OfflinePackageIsVerifiedAndStagedFromTheStick) {
    const auto manifest = usb_release("2.0.5", "2.0.5.mkupdate");
    auto checked = check_offline_package(context, manifest.string());
    ASSERT_TRUE(checked) << checked.error().text;
    EXPECT_EQ(checked->state, "ready");
    EXPECT_EQ(checked->message, "Офлайн-пакет проверен и готов");
    EXPECT_EQ(checked->available_version, "2.0.5");
    EXPECT_EQ(checked->downloaded_bytes, checked->total_bytes);
    EXPECT_EQ(checked->last_error, "");
    const stdfs::path staged = data / "updates/staged/2.0.5/package.mkupdate";
    EXPECT_EQ(checked->staged_package, staged.string());
    EXPECT_EQ(support::read_text(staged), usb_bytes);
}

TEST_F(InstallTest, OfflineRefusalsChangeNothing) {
    auto package = make_package("2.0.5");
    publish("2.0.5", package);
    ASSERT_TRUE(check_for_update(context));
    ASSERT_TRUE(download_package(context, {}));
    const auto before = snapshot();

    struct Case {
        const char* name;
        std::string version, url_tail;
        std::function<void(const stdfs::path&)> spoil;
        std::string error;
    } cases[] = {
        {"same version",
         "2.0.4",
         "2.0.4.mkupdate",
         {},
         "offline package is not newer than this client"},
        {"path in the name", "2.0.6", "sub/..\\2.0.6.mkupdate", {}, "expected a single file name"},
        {"no name", "2.0.6", "", {}, "expected a single file name"},
        {"one byte short", "2.0.6", "2.0.6.mkupdate",
         [](const stdfs::path& m) {
             const auto p = m.parent_path() / "2.0.6.mkupdate";
             stdfs::resize_file(p, stdfs::file_size(p) - 1);
         },
         "offline package size or SHA-256 mismatch"},
        {"package missing", "2.0.6", "2.0.6.mkupdate",
         [](const stdfs::path& m) { stdfs::remove(m.parent_path() / "2.0.6.mkupdate"); },
         "inspect package "},
        {"manifest over 1 MiB", "2.0.6", "2.0.6.mkupdate",
         [](const stdfs::path& m) { support::write_text(m, std::string(1'048'577, ' ')); },
         "offline manifest exceeds the size limit"},
        {"manifest missing", "2.0.6", "2.0.6.mkupdate",
         [](const stdfs::path& m) { stdfs::remove(m); }, "read offline manifest "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stdfs::remove_all(root / "usb");
        const auto manifest = usb_release(c.version, c.url_tail);
        if (c.spoil) c.spoil(manifest);
        auto checked = check_offline_package(context, manifest.string());
        ASSERT_FALSE(checked);
        EXPECT_TRUE(checked.error().text.starts_with(c.error)) << checked.error().text;
        const auto after = snapshot();
        EXPECT_EQ(after.state, "ready");
        EXPECT_EQ(after.available_version, before.available_version);
        EXPECT_EQ(after.staged_package, before.staged_package);
        EXPECT_FALSE(stdfs::exists(data / "updates/staged/2.0.6"));
    }
}

// A file on the stick that never ends: a named pipe nobody writes, or a file a writer keeps
// growing, as the manifest or as the package it names. Each is refused at once with nothing
// staged; a check asked to stop gives up at its next read. A check still waiting after the
// bound is freed by opening the pipe's other end, so the test ends either way.
TEST_F(InstallTest, AStickFileThatNeverEndsIsRefusedAtOnce) {
    enum class Spoil { pipe, growing };
    struct Case {
        const char* name;
        bool manifest;  // else the package
        Spoil spoil;
        std::string error;
    } cases[] = {
        {"the manifest a named pipe", true, Spoil::pipe,
         "read offline manifest " + (root / "usb/native-latest.json").string() +
             ": not a regular file"},
        {"the package a named pipe", false, Spoil::pipe,
         "inspect package " + (root / "usb/2.0.5.mkupdate").string() + ": not a regular file"},
        {"the manifest growing", true, Spoil::growing, ""},
        {"the package growing", false, Spoil::growing, "offline package size or SHA-256 mismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stdfs::remove_all(root / "usb");
        const stdfs::path manifest = usb_release("2.0.5", "2.0.5.mkupdate");
        const stdfs::path file = c.manifest ? manifest : root / "usb/2.0.5.mkupdate";
        std::atomic<bool> done{false};
        std::thread writer;
        if (c.spoil == Spoil::pipe) {
            stdfs::remove(file);
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        } else {
            writer = std::thread([&] {
                const std::string more(65536, 'x');
                while (!done) {
                    std::ofstream out(file, std::ios::binary | std::ios::app);
                    out << more;
                }
            });
            // The check starts on a file that is already growing, however busy the machine.
            const auto original = stdfs::file_size(file);
            while (stdfs::file_size(file) <= original) std::this_thread::yield();
        }
        auto checked = std::async(
            std::launch::async, [&] { return check_offline_package(context, manifest.string()); });
        const bool prompt = checked.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        EXPECT_TRUE(prompt) << "the check still reads the stick";
        if (!prompt && c.spoil == Spoil::pipe) {
            const int end = ::open(file.c_str(), O_WRONLY);
            if (end >= 0) ::close(end);
        }
        auto result = checked.get();
        done = true;
        if (writer.joinable()) writer.join();
        ASSERT_FALSE(result);
        if (!c.error.empty()) {
            EXPECT_EQ(result.error().text, c.error);
        }
        EXPECT_FALSE(stdfs::exists(data / "updates/staged/2.0.5"));
    }

    // A station that is ending touches no file more: the check of its own folder, the first,
    // is refused.
    stdfs::remove_all(root / "usb");
    const stdfs::path manifest = usb_release("2.0.5", "2.0.5.mkupdate");
    context.shared->stopping = true;
    auto stopped = check_offline_package(context, manifest.string());
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().text, "check install folder " + program.parent_path().string() +
                                        ": the station is stopping");
    context.shared->stopping = false;
    EXPECT_TRUE(check_offline_package(context, manifest.string()));
}

// A stick whose read never returns (a failing one retries for minutes), under the manifest or
// under the package: the check gives up once the station stops, or once the stick has not
// answered, and stages nothing; the read that hangs is left behind, so the stop waits for it no
// longer than for any other check.
TEST_F(InstallTest, AStickWhoseReadNeverReturnsHoldsNeitherTheCheckNorTheStop) {
    const struct {
        const char* name;
        const char* stuck;
        bool stop;
        std::string error;  // after the file's path
    } cases[] = {
        {"the manifest, stopped", "native-latest.json", true, ": the station is stopping"},
        {"the package, stopped", "2.0.5.mkupdate", true, ": the station is stopping"},
        {"the manifest", "native-latest.json", false, ": the stick does not answer"},
        {"the package", "2.0.5.mkupdate", false, ": the stick does not answer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const stdfs::path folder = root / ("fuse-" + std::string(c.name));
        auto stick =
            std::make_unique<support::StuckStick>(folder, std::vector<std::string>{c.stuck});
        if (!stick->made()) GTEST_SKIP() << stick->why_not();
        stdfs::remove_all(root / "usb");
        usb_release("2.0.5", "2.0.5.mkupdate");
        for (const auto& file : stdfs::directory_iterator(root / "usb")) {
            stdfs::copy_file(file.path(), stick->files() / file.path().filename());
        }
        const stdfs::path manifest = stick->path() / "native-latest.json";
        const stdfs::path package = stick->path() / "2.0.5.mkupdate";
        context.shared->stopping = false;
        auto checked = std::async(
            std::launch::async, [&] { return check_offline_package(context, manifest.string()); });
        ASSERT_TRUE(stick->wait_for_hang(c.stuck, std::chrono::seconds(60)));
        if (c.stop) context.shared->stopping = true;
        const bool given_up =
            checked.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        EXPECT_TRUE(given_up) << "the check still waits for the stick";
        if (!given_up) stick.reset();  // the read that hangs fails once the stick goes
        auto result = checked.get();
        ASSERT_FALSE(result);
        const std::string what = std::string(c.stuck) == "native-latest.json"
                                     ? "read offline manifest " + manifest.string()
                                     : "inspect package " + package.string();
        EXPECT_EQ(result.error().text, what + c.error);
        EXPECT_FALSE(stdfs::exists(data / "updates/staged/2.0.5"));
        if (!stick) break;
    }
    context.shared->stopping = false;
}

// The station's own folder on a drive that stops answering (a station run from a stick or a
// network share), under the check that it can take the update's files: its probe's create or
// the folder's listing never returns. The check gives up once the folder has not answered, or
// once the station stops, and stages nothing; the call that hangs is left behind.
TEST_F(InstallTest, AProgramFolderThatNeverAnswersHoldsNeitherTheCheckNorTheStop) {
    const stdfs::path manifest = usb_release("2.0.5", "2.0.5.mkupdate");
    const struct {
        const char* name;
        const char* stuck;
        bool stop;
    } cases[] = {
        {"the probe's create, stopped", "create:install/.morvenkast-write-check-*", true},
        {"the probe's create", "create:install/.morvenkast-write-check-*", false},
        {"the folder's listing", "readdir:install", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stick = std::make_unique<support::StuckStick>(root / ("fuse-" + std::string(c.name)),
                                                           std::vector<std::string>{c.stuck});
        if (!stick->made()) GTEST_SKIP() << stick->why_not();
        support::write_text(stick->files() / "install/morvenkast-native", "#!/bin/sh\n");
        const stdfs::path install = stick->path() / "install";
        context.program = install / "morvenkast-native";
        context.shared->stopping = false;
        auto checked = std::async(
            std::launch::async, [&] { return check_offline_package(context, manifest.string()); });
        ASSERT_TRUE(stick->wait_for_hang_below("install", std::chrono::seconds(60)));
        if (c.stop) context.shared->stopping = true;
        const bool given_up =
            checked.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        EXPECT_TRUE(given_up) << "the check still waits for the folder";
        if (!given_up) stick.reset();  // the call that hangs fails once the drive goes
        auto result = checked.get();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().text,
                  c.stop ? "check install folder " + install.string() + ": the station is stopping"
                         : std::string(kInstallNotAnswering) + " " + install.string());
        EXPECT_FALSE(stdfs::exists(data / "updates/staged/2.0.5"));
        if (!stick) break;
    }
    context.program = program;
    context.shared->stopping = false;
}

TEST_F(InstallTest, InstallWritesThePlanAndHandsOverToAHelperCopy) {
    support::ScopedEnv started_by_rollback(std::string(kManualRollbackEnv), "1");
    support::ScopedEnv token("MORVENKAST_UPDATE_HEALTH_TOKEN", "0123456789abcdef0123");
    ASSERT_TRUE(check_offline_package(context, usb_release("2.0.5", "2.0.5.mkupdate").string()));
    auto installed = install_update(context);
    ASSERT_TRUE(installed) << installed.error().text;
    EXPECT_EQ(installed->state, "installing");
    EXPECT_EQ(installed->message, "Установка подготовлена; приложение перезапускается");

    const auto txs = transactions();
    ASSERT_EQ(txs.size(), 1u);
    const stdfs::path tx = txs.front();
    EXPECT_TRUE(tx.filename().string().starts_with("2.0.5-"));
    EXPECT_EQ(tx.filename().string().size(), 6u + 36u);
    auto plan = read_apply_plan(tx / "apply-plan.json");
    ASSERT_TRUE(plan) << plan.error().text;
    EXPECT_EQ(plan->schema, 1u);
    EXPECT_EQ(plan->startup_timeout_seconds, 30u);
    EXPECT_EQ(plan->health_token.size(), 36u);
    EXPECT_EQ(plan->package_version, "2.0.5");
    EXPECT_EQ(plan->archive_path, data / "updates/staged/2.0.5/package.mkupdate");
    EXPECT_EQ(plan->install_root, program.parent_path());
    EXPECT_EQ(plan->launch_executable, "morvenkast-native");
    EXPECT_EQ(plan->health_marker, tx / "health.ok");
    EXPECT_EQ(plan->status_path, tx / "status.json");
    EXPECT_EQ(plan->data_backup, tx / "data-backup");
    EXPECT_EQ(plan->parent_pid, static_cast<std::uint32_t>(::getpid()));
    EXPECT_EQ(support::read_text(tx / "data-backup/printer-config.json"), "{\"printer\": 1}");

    const stdfs::path copy = tx / "morvenkast-maintenance-runner";
    EXPECT_EQ(::access(copy.c_str(), X_OK), 0);
    // The variables that only describe how this station was started stay behind.
    EXPECT_EQ(helper_log(copy),
              (std::vector<std::string>{"apply --plan " + (tx / "apply-plan.json").string(),
                                        "rollback=unset", "token=unset"}));
}

TEST_F(InstallTest, InstallRefusalsLeaveNoTransaction) {
    auto not_ready = install_update(context);
    ASSERT_FALSE(not_ready);
    EXPECT_EQ(not_ready.error().text, "Нет проверенного пакета обновления");

    const auto manifest = usb_release("2.0.5", "2.0.5.mkupdate");
    const stdfs::path staged = data / "updates/staged/2.0.5/package.mkupdate";
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::string error;
    } cases[] = {
        {"staged package changed",
         [&] {
             std::string bytes = support::read_text(staged);
             bytes[bytes.size() / 2] ^= 1;
             support::write_text(staged, bytes);
         },
         "offline package size or SHA-256 mismatch"},
        {"staged package gone", [&] { stdfs::remove(staged); },
         "Подготовленный пакет обновления не найден"},
        {"helper missing", [&] { stdfs::remove(helper); },
         "morvenkast-maintenance helper is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(check_offline_package(context, manifest.string()));
        c.spoil();
        auto installed = install_update(context);
        ASSERT_FALSE(installed);
        EXPECT_EQ(installed.error().text, c.error);
        EXPECT_EQ(snapshot().state, "ready");
        EXPECT_TRUE(transactions().empty());
    }
}

// A station whose folder or program file it cannot write (a plant's root-owned install) is
// offered a signed release by USB and online: both are refused before anything is staged or
// fetched, with the path that stopped it, and the station stays as it was.
TEST_F(InstallTest, AStationThatCannotReplaceItsFilesRefusesBeforeStaging) {
    for (const stdfs::path& locked : {program.parent_path(), program}) {
        SCOPED_TRACE(locked.string());
        support::WriteLock lock(locked);
        if (!lock.locked()) {
            GTEST_SKIP() << "no way to make " << locked << " unwritable here: " << lock.why_not();
        }
        const std::string refusal = std::string(kInstallNotWritable) + " " + locked.string();

        auto offline =
            check_offline_package(context, usb_release("2.0.5", "2.0.5.mkupdate").string());
        ASSERT_FALSE(offline);
        EXPECT_TRUE(offline.error().text.starts_with(refusal + ": ")) << offline.error().text;

        auto package = make_package("2.0.6");
        publish("2.0.6", package);
        ASSERT_TRUE(check_for_update(context));
        auto downloaded = download_package(context, {});
        ASSERT_FALSE(downloaded);
        EXPECT_TRUE(downloaded.error().text.starts_with(refusal + ": ")) << downloaded.error().text;
        for (const auto& asked : feed->requested()) EXPECT_EQ(asked, "/native-latest.json");
        EXPECT_EQ(snapshot().state, "available");
        EXPECT_FALSE(stdfs::exists(data / "updates/staged"));
        EXPECT_TRUE(transactions().empty());
    }
    // Once the station may write its files again, the same release is taken.
    auto downloaded = download_package(context, {});
    ASSERT_TRUE(downloaded) << downloaded.error().text;
    EXPECT_EQ(downloaded->state, "ready");
}

// Two stations started from one folder probe it at the same time, and a station's files come
// and go while it runs: what vanishes while the folder is walked is nothing to replace and
// refuses no update. Each round lists files that another thread is removing.
TEST_F(InstallTest, FilesThatVanishWhileTheFolderIsWalkedRefuseNothing) {
    const stdfs::path install = program.parent_path();
    std::atomic<bool> walking{true};
    std::atomic<int> rounds{0};
    std::thread other_station([&] {
        while (walking) {
            for (int i = 0; i < 200; ++i) {
                support::write_text(install / "session" / ("part-" + std::to_string(i)), "x");
            }
            std::error_code ec;
            stdfs::remove_all(install / "session", ec);
            ++rounds;
        }
    });
    int refused = 0;
    std::string first_refusal;
    for (int walk = 0; walk < 300 || rounds < 20; ++walk) {
        auto writable = check_install_writable(install);
        if (!writable && refused++ == 0) first_refusal = writable.error().text;
    }
    walking = false;
    other_station.join();
    EXPECT_EQ(refused, 0) << first_refusal;

    // What is there and cannot be written still refuses.
    support::WriteLock lock(program);
    if (!lock.locked()) GTEST_SKIP() << "no way to make the program unwritable: " << lock.why_not();
    auto locked = check_install_writable(install);
    ASSERT_FALSE(locked);
    EXPECT_TRUE(locked.error().text.starts_with(std::string(kInstallNotWritable) + " " +
                                                program.string() + ": "))
        << locked.error().text;
}

// The plant's own setting: the install folder belongs to root and the station runs as another
// user. Only root can set that up; the station's side then runs in a child process that has
// become the user nobody, offered the same signed release on the stick and from the feed.
TEST_F(InstallTest, ARootOwnedFolderRefusesAStationRunAsAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the station as another user";
    // nobody reaches the install folder and the stick through the test's own folder.
    ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
    const auto manifest = usb_release("2.0.5", "2.0.5.mkupdate");
    publish("2.0.6", make_package("2.0.6"));
    ASSERT_TRUE(check_for_update(context));
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        constexpr uid_t kNobody = 65534;
        std::string told = "could not become nobody";
        if (::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
            ::setresuid(kNobody, kNobody, kNobody) == 0) {
            const auto text = [](const auto& result) {
                return result ? std::string("accepted") : result.error().text;
            };
            told = text(check_offline_package(context, manifest.string())) + "\n" +
                   text(download_package(context, {}));
        }
        [[maybe_unused]] auto written = ::write(report[1], told.data(), told.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string told;
    char buffer[4096];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) told.append(buffer, n);
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string refusal = std::string(kInstallNotWritable) + " " +
                                program.parent_path().string() + ": Permission denied";
    EXPECT_EQ(told, refusal + "\n" + refusal);
    EXPECT_FALSE(stdfs::exists(data / "updates/staged"));
    for (const auto& asked : feed->requested()) EXPECT_EQ(asked, "/native-latest.json");
}

class ManualRollbackRequest : public InstallTest {
  protected:
    // The restore point an applied update leaves, for an installation in `install_root`.
    stdfs::path restore_point(const stdfs::path& install_root) {
        const stdfs::path tx = data / "updates/transactions/2.0.5-applied";
        stdfs::create_directories(tx / "data-backup");
        ApplyPlan plan;
        plan.schema = 1;
        plan.package_version = "2.0.5";
        plan.archive_path = data / "updates/staged/2.0.5/package.mkupdate";
        plan.install_root = install_root;
        plan.launch_executable = "morvenkast-native";
        plan.health_marker = tx / "health.ok";
        plan.health_token = "11111111-2222-4333-8444-555555555555";
        plan.status_path = tx / "status.json";
        plan.transaction_root = tx;
        plan.data_root = data;
        plan.data_backup = tx / "data-backup";
        plan.parent_pid = 1;
        plan.startup_timeout_seconds = 30;
        EXPECT_TRUE(write_apply_plan(tx / "apply-plan.json", plan));
        Rollback record{1, "2.0.4", tx, {{"plugins/new.so", false, ""}}};
        EXPECT_TRUE(write_rollback_record(data / "updates/last-transaction.json", record));
        return tx;
    }
};

TEST_F(ManualRollbackRequest, DerivesThePlanAndStartsAFreshRunnerEachTime) {
    const stdfs::path tx = restore_point(program.parent_path());
    EXPECT_TRUE(snapshot().rollback_available);
    std::set<std::string> tokens;
    for (int request = 0; request < 2; ++request) {
        auto started = start_manual_rollback(context);
        ASSERT_TRUE(started) << started.error().text;
        EXPECT_EQ(started->state, "rollback-pending");
        EXPECT_EQ(started->message,
                  "Ручное восстановление подготовлено; приложение перезапускается");
    }
    std::vector<stdfs::path> plans, runners;
    for (const auto& e : stdfs::directory_iterator(tx)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("manual-rollback-plan-") && name.ends_with(".json"))
            plans.push_back(e.path());
        if (name.starts_with("morvenkast-maintenance-rollback-runner-") &&
            !name.ends_with(".log") && !name.ends_with(".part")) {
            runners.push_back(e.path());
        }
    }
    ASSERT_EQ(plans.size(), 2u);
    ASSERT_EQ(runners.size(), 2u);
    for (const auto& path : plans) {
        auto plan = read_apply_plan(path);
        ASSERT_TRUE(plan) << plan.error().text;
        EXPECT_EQ(plan->health_marker, tx / "manual-rollback-health.ok");
        EXPECT_EQ(plan->status_path, tx / "manual-rollback-status.json");
        EXPECT_EQ(plan->data_backup, tx / "data-backup");
        EXPECT_EQ(plan->health_token.size(), 36u);
        EXPECT_EQ(plan->parent_pid, static_cast<std::uint32_t>(::getpid()));
        tokens.insert(plan->health_token);
    }
    EXPECT_EQ(tokens.size(), 2u);
    std::set<std::string> commands;
    for (const auto& runner : runners) commands.insert(helper_log(runner).at(0));
    EXPECT_EQ(commands, (std::set<std::string>{"rollback --plan " + plans[0].string(),
                                               "rollback --plan " + plans[1].string()}));
}

TEST_F(ManualRollbackRequest, RefusesWithoutARestorePointOrFromAnotherInstallation) {
    auto none = start_manual_rollback(context);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().text, "Точка восстановления предыдущей версии не найдена");

    stdfs::create_directories(root / "second-install");
    const stdfs::path tx = restore_point(root / "second-install");
    auto other = start_manual_rollback(context);
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().text, "Точка восстановления относится к другой установке");
    EXPECT_EQ(snapshot().state, "idle");
    for (const auto& e : stdfs::directory_iterator(tx)) {
        EXPECT_FALSE(e.path().filename().string().starts_with("manual-rollback-plan-"));
    }
}

}  // namespace
}  // namespace native_update
