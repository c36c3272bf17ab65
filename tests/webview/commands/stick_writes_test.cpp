// Files the station writes to a stick, on a stick that stops answering: a FUSE file system of
// the test's own whose create, write or flush never returns, under every export of the page.
// The page's other commands are answered meanwhile, the operator is told the stick does not
// answer, no part of the new file stands under its name, and SIGTERM ends the station within
// its usual stop time.

#include "tests/support/stuck_stick.h"
#include "tests/support/temp_dir.h"
#include "tests/support/webview_station.h"
#include "tests/webview/commands/station_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>

// Named, so the helpers stay apart from those of the other files compiled beside this one.
namespace stick_writes {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Json = nlohmann::json;

// The station's usual stop, with room for a busy machine. An export that holds the stop never
// ends at all.
constexpr auto kStopTime = 30s;

// The three exports of the page, each given its path in the call.
struct Export {
    const char* command;
    const char* file;
};
constexpr Export kExports[] = {
    {"desktop_usb_export", "exchange.json"},
    {"desktop_offline_export", "report.mkr"},
    {"desktop_printer_export_diagnostic", "diagnostic.json"},
};
// The calls a stick holds: each road's folder is named after it.
constexpr const char* kHangs[] = {"create", "write", "fsync"};

Json export_payload(const Export& road, const fs::path& file) {
    const std::string_view command = road.command;
    if (command == "desktop_usb_export") return {{"path", file.string()}, {"data", {{"n", 1}}}};
    if (command == "desktop_offline_export") return {{"path", file.string()}};
    const Json report = {{"schemaVersion", 1}, {"kind", "morvenkast-printer-diagnostic"}};
    return {{"report", report}, {"format", "json"}, {"path", file.string()}};
}

struct Road {
    Export road;
    std::string folder;  // below the stick: "<hang>/<n>"
};

std::vector<Road> every_road() {
    std::vector<Road> roads;
    for (const char* hang : kHangs) {
        for (std::size_t i = 0; i < std::size(kExports); ++i) {
            roads.push_back({kExports[i], std::string(hang) + "/" + std::to_string(i)});
        }
    }
    return roads;
}

std::vector<std::string> stuck_calls() {
    std::vector<std::string> stuck;
    for (const char* hang : kHangs) stuck.push_back(std::string(hang) + ":" + hang + "/*");
    return stuck;
}

// Every road's target holds a file of before, which must stay whole.
void write_old_files(const support::StuckStick& stick, const std::vector<Road>& roads) {
    for (const auto& road : roads) {
        support::write_text(stick.files() / road.folder / road.road.file, "old");
    }
}

// Sync commands of the main thread answered while the stick hangs (within a bound far above
// their usual milliseconds, so a busy machine does not matter).
void expect_page_answered(const support::WebviewStation& station) {
    for (const char* command : {"desktop_list_operators", "desktop_demo_status"}) {
        const std::string body = station.post(command, "{}", 10s);
        EXPECT_TRUE(body.starts_with("{\"ok\":true")) << command << " not answered: " << body;
    }
}

// Under the target's name the file of before, whole; beside it at most the write's temporary
// file, whose name says it is one.
void expect_no_part_under_the_name(const support::StuckStick& stick, const Road& road) {
    const fs::path folder = stick.files() / road.folder;
    EXPECT_EQ(support::read_text(folder / road.road.file), "old");
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == road.road.file) continue;
        EXPECT_TRUE(name.starts_with("." + std::string(road.road.file) + ".") &&
                    name.ends_with(".tmp"))
            << "left beside the export: " << name;
    }
}

// Starts every road's export at once and answers whether each has begun to hang on the stick.
std::vector<std::future<nlohmann::ordered_json>> start_exports(
    const support::WebviewStation& station, support::StuckStick& stick,
    const std::vector<Road>& roads, bool& all_hang) {
    std::vector<std::future<nlohmann::ordered_json>> replies;
    for (const auto& road : roads) {
        const fs::path target = stick.path() / road.folder / road.road.file;
        replies.push_back(std::async(std::launch::async, [&station, road, target] {
            return station.call(road.road.command, export_payload(road.road, target));
        }));
    }
    all_hang = true;
    for (const auto& road : roads) {
        if (!stick.wait_for_hang_below(road.folder + "/", 30s)) {
            ADD_FAILURE() << road.road.command << " in " << road.folder
                          << " did not reach the stick: an export holds the rest";
            all_hang = false;
            break;
        }
    }
    return replies;
}

// The text of a refusal, whether the command answers the failure object or rejects the call.
std::string refusal_text(const nlohmann::ordered_json& reply) {
    if (reply.value("ok", false)) {
        const auto& value = reply["value"];
        if (value.is_object() && value.value("success", true) == false) {
            return value.value("message", "");
        }
        return "";
    }
    return reply.value("error", "");
}

// Every export onto a stick whose create, write or flush never returns, all at once: the page
// is served while they wait, each is told the stick does not answer, and each target keeps the
// file it had.
TEST(StickWrites, ExportsToAStickThatNeverAnswersAreToldAndHoldNoOtherCommand) {
    support::TempDir dir;
    const auto roads = every_road();
    auto stick = std::make_unique<support::StuckStick>(dir.path(), stuck_calls());
    if (!stick->made()) GTEST_SKIP() << stick->why_not();
    write_old_files(*stick, roads);
    support::WebviewStation station(commands_test::kProgram, dir / "station");
    ASSERT_TRUE(station.ready()) << station.output();

    bool all_hang = false;
    auto replies = start_exports(station, *stick, roads, all_hang);
    if (!all_hang) {
        stick.reset();  // the calls that hang fail once the stick goes
        station.send_signal(SIGKILL);
        for (auto& reply : replies) reply.wait();
        return;
    }
    expect_page_answered(station);

    for (std::size_t i = 0; i < roads.size(); ++i) {
        SCOPED_TRACE(std::string(roads[i].road.command) + " in " + roads[i].folder);
        ASSERT_EQ(replies[i].wait_for(120s), std::future_status::ready);
        const auto reply = replies[i].get();
        const fs::path target = stick->path() / roads[i].folder / roads[i].road.file;
        EXPECT_EQ(refusal_text(reply), "Накопитель не отвечает: " + target.string()) << reply;
        expect_no_part_under_the_name(*stick, roads[i]);
    }
    expect_page_answered(station);
}

// Every export waiting on a stick that never answers, and SIGTERM: the station ends within its
// stop time, leaving no part of a new file under any target's name.
TEST(StickWrites, ExportsWaitingOnTheStickHoldNotTheStop) {
    support::TempDir dir;
    const auto roads = every_road();
    auto stick = std::make_unique<support::StuckStick>(dir.path(), stuck_calls());
    if (!stick->made()) GTEST_SKIP() << stick->why_not();
    write_old_files(*stick, roads);
    support::WebviewStation station(commands_test::kProgram, dir / "station");
    ASSERT_TRUE(station.ready()) << station.output();

    bool all_hang = false;
    auto replies = start_exports(station, *stick, roads, all_hang);
    station.send_signal(SIGTERM);
    const auto ended = station.wait_exit(kStopTime);
    EXPECT_EQ(ended, 0) << "the stop waits for the stick";
    if (!ended) {
        stick.reset();
        station.send_signal(SIGKILL);
    }
    for (auto& reply : replies) reply.wait();
    if (!stick) return;
    for (const auto& road : roads) {
        SCOPED_TRACE(std::string(road.road.command) + " in " + road.folder);
        expect_no_part_under_the_name(*stick, road);
    }
}

}  // namespace
}  // namespace stick_writes
