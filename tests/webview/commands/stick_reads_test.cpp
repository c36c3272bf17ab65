// Files the station reads from a stick, on a stick that does not answer: a FUSE file system of
// the test's own whose reads or look-ups never return (as a failing stick that retries for
// minutes), and a file swapped for a named pipe while the station reads it. The page's other
// commands are answered meanwhile, the operator is told the stick does not answer, nothing is
// imported, and the station ends on SIGTERM or the page's exit within its usual stop time.

#include "tests/support/stuck_stick.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unified_document.h"
#include "tests/support/update_package.h"
#include "tests/support/webview_station.h"
#include "tests/webview/commands/station_data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Json = nlohmann::json;

const fs::path kKeyedStation{MORVENKAST_WEBVIEW_TEST_KEY_PROGRAM};

// The station's usual stop: its own bound for the page server and the workers, with room for a
// busy machine. A read that holds the stop never ends at all.
constexpr auto kStopTime = 30s;

// The four imports of the page, each with a file of its own on the stick.
struct Import {
    const char* command;
    const char* file;
};
constexpr Import kImports[] = {
    {"desktop_offline_import", "update.mks"},
    {"desktop_import_identity_file", "station.mki"},
    {"desktop_import_print_job_file", "jobs.mkj"},
    {"desktop_usb_import", "exchange.json"},
};

Json import_payload(const Import& import, const fs::path& file) {
    if (std::string_view(import.command) == "desktop_usb_import") return {{"path", file.string()}};
    return file.string();
}

// Page commands answered while the stick hangs: the station still serves the page (within a
// bound far above their usual milliseconds, so a busy machine does not matter).
void expect_page_answered(const support::WebviewStation& station) {
    for (const char* command : {"desktop_demo_status", "desktop_get_version"}) {
        const std::string body = station.post(command, "{}", 10s);
        EXPECT_TRUE(body.starts_with("{\"ok\":true")) << command << " not answered: " << body;
    }
}

// Nothing of an import landed: no products, no print jobs, no event that says otherwise.
void expect_nothing_imported(support::WebviewStation& station) {
    EXPECT_EQ(station.invoke("desktop_get_products")["value"].size(), 0u);
    EXPECT_EQ(station.invoke("desktop_get_print_jobs")["value"].size(), 0u);
    station.settle();
    EXPECT_TRUE(station.events("data-updated").empty());
    EXPECT_TRUE(station.events("print-jobs-updated").empty());
}

void write_update_files(const fs::path& folder) {
    support::UnifiedDocumentShape shape;
    shape.products = 3;
    for (const auto& import : kImports) {
        support::write_text(folder / import.file, support::make_unified_document(shape).dump());
    }
}

// All four imports at once from a stick whose reads never return: the page is served while
// they wait, each is told the stick does not answer, and none imports anything.
TEST(StickReads, ImportsFromAStickThatNeverAnswersAreToldAndHoldNoOtherCommand) {
    support::TempDir dir;
    std::vector<std::string> stuck;
    for (const auto& import : kImports) stuck.emplace_back(import.file);
    auto stick = std::make_unique<support::StuckStick>(dir.path(), stuck);
    if (!stick->made()) GTEST_SKIP() << stick->why_not();
    write_update_files(stick->files());
    const fs::path on_stick = stick->path();
    support::WebviewStation station(commands_test::kProgram, dir / "station");
    ASSERT_TRUE(station.ready()) << station.output();

    std::vector<std::future<nlohmann::ordered_json>> replies;
    for (const auto& import : kImports) {
        replies.push_back(std::async(std::launch::async, [&station, &import, on_stick] {
            return station.call(import.command, import_payload(import, on_stick / import.file));
        }));
    }
    bool all_waiting = true;
    for (const auto& import : kImports) {
        if (!stick->wait_for_hang(import.file, 30s)) {
            ADD_FAILURE() << import.command << " did not read the stick: an import holds the rest";
            all_waiting = false;
        }
    }
    if (!all_waiting) {
        stick.reset();  // the reads that hang fail once the stick goes
        station.send_signal(SIGKILL);
        for (auto& reply : replies) reply.wait();
        return;
    }
    expect_page_answered(station);

    for (std::size_t i = 0; i < replies.size(); ++i) {
        SCOPED_TRACE(kImports[i].command);
        ASSERT_EQ(replies[i].wait_for(120s), std::future_status::ready);
        auto reply = replies[i].get();
        EXPECT_EQ(reply["value"]["success"], false) << reply;
        EXPECT_EQ(reply["value"]["message"],
                  "Накопитель не отвечает: " + (on_stick / kImports[i].file).string())
            << reply;
    }
    expect_nothing_imported(station);
}

// Each road that reads the stick, waiting on a read or a look-up that never returns: SIGTERM, or
// the page's exit, ends the station within its stop time, and the road leaves nothing behind. A
// road told of the silent stick before the stop says so in words.
TEST(StickReads, AReadThatNeverReturnsHoldsNeitherSigtermNorThePagesExit) {
    support::TempDir dir;
    // The installer cases are of a station built with the tests' release key, so the signature
    // is read and checked, and with it the installer.
    struct Road {
        std::string name;
        std::string command;
        std::string file;       // the stick's file the station waits on
        std::string chosen;     // what the operator chose
        bool page_exit;         // the page's exit rather than SIGTERM
        bool look_up = false;   // the file's look-up hangs rather than its read
        std::string told = {};  // the refusal awaited before the stop, after the stick's path
    };
    std::vector<Road> roads;
    for (const auto& import : kImports) {
        roads.push_back({import.command, import.command, import.file, import.file, false});
    }
    roads.push_back({"the installer's signature", "desktop_updater_install_offline",
                     "signature/setup.exe.minisig", "signature/setup.exe", false});
    roads.push_back({"the installer", "desktop_updater_install_offline", "installer/setup.exe",
                     "installer/setup.exe", false});
    roads.push_back({"an import, then the page's exit", "desktop_offline_import", "exit/update.mks",
                     "exit/update.mks", true});
    roads.push_back({"the installer's look-up", "desktop_updater_install_offline",
                     "look-up/setup.exe", "look-up/setup.exe", false, true,
                     "Накопитель не отвечает: "});
    roads.push_back({"the signature's look-up", "desktop_updater_install_offline",
                     "signature-look-up/setup.exe.minisig", "signature-look-up/setup.exe", false,
                     true});
    std::vector<std::string> stuck;
    for (const auto& road : roads) stuck.push_back((road.look_up ? "lookup:" : "") + road.file);
    auto stick = std::make_unique<support::StuckStick>(dir.path(), stuck);
    if (!stick->made()) GTEST_SKIP() << stick->why_not();
    write_update_files(stick->files());
    support::write_text(stick->files() / "exit/update.mks", "{}");
    const fs::path on_stick = stick->path();
    for (const char* folder : {"signature", "installer", "look-up", "signature-look-up"}) {
        const fs::path installer = stick->files() / folder / "setup.exe";
        support::write_text(installer, "#!/bin/sh\ntouch '" + (dir / "ran").string() + "'\n");
        fs::permissions(installer, fs::perms::owner_all);
        support::minisign_sign_beside(installer, support::test_update_secret_key());
    }

    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        support::WebviewStation station(kKeyedStation, dir / ("station-" + road.file));
        ASSERT_TRUE(station.ready()) << station.output();
        const fs::path chosen = on_stick / road.chosen;
        const Json payload = road.command == "desktop_usb_import" ? Json{{"path", chosen.string()}}
                                                                  : Json(chosen.string());
        auto reply =
            std::async(std::launch::async, [&] { return station.call(road.command, payload); });
        ASSERT_TRUE(stick->wait_for_hang(road.file, 60s)) << "the station read nothing";
        expect_page_answered(station);
        bool told = true;
        if (!road.told.empty()) {
            told = reply.wait_for(60s) == std::future_status::ready;
            EXPECT_TRUE(told) << "the silent stick is not told";
            if (told) {
                auto value = reply.get();
                EXPECT_EQ(value["value"]["message"], road.told + (on_stick / road.chosen).string())
                    << value;
            }
        }
        if (road.page_exit) {
            EXPECT_TRUE(station.invoke("desktop_quit_app").value("ok", false));
        } else {
            station.send_signal(SIGTERM);
        }
        const auto ended = station.wait_exit(kStopTime);
        EXPECT_EQ(ended, 0) << "the stop waits for the stick";
        if (!ended) {
            // A station held by its read ends only once the stick goes.
            stick.reset();
            station.send_signal(SIGKILL);
            if (reply.valid()) reply.wait();
            break;
        }
        if (road.told.empty()) {
            auto value = reply.get();
            // An answer that made it out before the end says the station stopped.
            if (value.is_object() && value.contains("value")) {
                EXPECT_EQ(value["value"]["success"], false) << value;
            }
        }
        for (const char* folder : {"backups", "updates"}) {
            EXPECT_FALSE(fs::exists(station.data_dir() / folder)) << folder;
        }
    }
    EXPECT_FALSE(fs::exists(dir / "ran"));
}

// A file the operator chose that another process keeps swapping between a damaged file and a
// named pipe nobody writes, or that is a device: no import waits on the pipe or the device, the
// page is answered meanwhile, nothing is imported, and SIGTERM ends the station.
TEST(StickReads, AFileSwappedForANamedPipeOrADeviceHoldsNoImport) {
    support::TempDir dir;
    const fs::path pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    support::write_text(dir / "damaged", "{\"not\": ");
    fs::create_directories(dir / "stick");
    fs::create_directories(dir / "device");
    for (const auto& import : kImports)
        fs::create_symlink("/dev/zero", dir / "device" / import.file);
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        for (bool to_pipe = false; !done; to_pipe = !to_pipe) {
            for (const auto& import : kImports) {
                const fs::path next = dir / (std::string(import.file) + ".next");
                std::error_code ec;
                fs::remove(next, ec);
                fs::create_symlink(to_pipe ? pipe : dir / "damaged", next, ec);
                fs::rename(next, dir / "stick" / import.file, ec);
            }
        }
    });
    support::WebviewStation station(commands_test::kProgram, dir / "station");
    ASSERT_TRUE(station.ready()) << station.output();

    std::atomic<int> refused{0};
    std::atomic<bool> stop_attempts{false};
    std::atomic<bool> held{false};
    std::vector<std::thread> attempts;
    for (const auto& import : kImports) {
        attempts.emplace_back([&, import] {
            for (int i = 0; i < 60 && !stop_attempts && !held; ++i) {
                const fs::path file = dir / (i % 10 == 9 ? "device" : "stick") / import.file;
                const Json args = {{"payload", import_payload(import, file)}};
                const std::string body = station.post(import.command, args.dump(), 30s);
                if (body.empty()) held = true;
                if (body.find("\"success\":false") != std::string::npos) ++refused;
            }
        });
    }
    for (int i = 0; i < 20 && refused < 200 && !held; ++i) expect_page_answered(station);
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (refused < 200 && !held && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_FALSE(held) << "an import waits on the pipe";
    EXPECT_GE(refused, 200);
    expect_nothing_imported(station);

    station.send_signal(SIGTERM);
    EXPECT_EQ(station.wait_exit(kStopTime), 0);
    stop_attempts = true;
    for (auto& attempt : attempts) attempt.join();
    done = true;
    swapper.join();
}

}  // namespace
