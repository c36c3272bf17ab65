// The station's print roads in a process of their own, for the crash test: it opens the data
// folder, lets the durable recovery resend what an earlier run left queued, writes the ready
// file and then prints until it is killed: 0.5 kg packs one after another ("pack"), or
// fixed-weight runs of the demo's milk one after another ("batch"), or items put on the pan one
// after another, each printed by itself ("pan"; each item's weight is announced as "on <kg>"
// before the pan reads it), or one pack once the test has made its file "<ready file>.go"
// ("one"; the pack and box printers are asked for their status first, as a running station has
// learnt that they answer, and the run then waits to be killed).
//
// Every durable job the station announces as queued (committed with its pack) or accepted
// (taken by the printer), and every failure of a road, is appended to the announcement file at
// once, so the test knows what this run had promised when it was killed.
//
// Arguments: <pack|batch|pan|one> <data folder> <ready file> <announcement file>
#include "core/common/event_sink.h"
#include "core/persisted/printer_config.h"
#include "core/printer/transport_state.h"
#include "native/native_print/pack/fixed_batch.h"
#include "native/native_print/pack/pack_road.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string_view>
#include <thread>

namespace {

constexpr std::int64_t kMilk = 3;  // the demo's fixed-weight product

class AnnouncingSink final : public common::RuntimeEventSink {
  public:
    explicit AnnouncingSink(const char* path) : out_(path, std::ios::app) {}

    void emit(const common::RuntimeEvent& event) override {
        if (event.name != "printer-durable-job-update" || !event.payload) return;
        const std::string state = (*event.payload)["state"].get<std::string>();
        if (state == "queued" || state == "accepted")
            write(state + ' ' + (*event.payload)["jobId"].get<std::string>());
    }
    void log(std::string_view, std::string_view, std::string_view) override {}

    // One line, flushed before the road goes on: a kill can only cut what comes after it.
    void write(const std::string& line) {
        std::lock_guard lock(out_mutex_);
        out_ << line << std::endl;
    }

  private:
    std::mutex out_mutex_;  // guards out_
    std::ofstream out_;
};

void print_packs(const native_print::PrintServices& services, AnnouncingSink& sink) {
    for (;;) {
        auto printed = native_print::print_pack(services, {"C", "15.01.2026", 1, 0.5});
        if (!printed) sink.write("error pack: " + printed.error().text);
    }
}

// An item of its own weight each time, 10 g apart, so its pack's gross names it; the pan is
// emptied between items, as on a line.
void print_on_pan(const native_print::PrintServices& services, AnnouncingSink& sink) {
    const auto events = services.station->events();
    const auto reading = [&](double kg) {
        events->emit({"scale-reading", nlohmann::ordered_json{{"weight", kg}, {"stable", true}}});
    };
    reading(0.0);
    for (int item = 0;; ++item) {
        const double kg = 0.3 + 0.01 * (item % 40);
        sink.write("on " + std::to_string(kg));
        reading(kg);
        auto printed =
            native_print::print_pack(services, {"C", "15.01.2026", 1, kg, pan::Asked::automatic});
        if (!printed)
            sink.write("error pack: " + printed.error().text);
        else if (printed->pan_refused)
            sink.write("error pan refused the item put on after the empty pan");
        reading(0.0);
    }
}

void print_batches(const native_print::PrintServices& services, AnnouncingSink& sink) {
    native_ui::BatchControl control;
    for (;;) {
        auto run = native_print::run_batch_print(services, control, kMilk,
                                                 native_print::kMaxBatchLabels, "F", "15.01.2026");
        if (!run)
            sink.write("error batch: " + run.error().text);
        else if (run->failure)
            sink.write("error batch " + run->failure->stage + ": " + run->failure->message);
    }
}

// Asks the role's printer for its status, as the station does before its first label.
void ask_status(const native_print::PrintServices& services, const char* role) {
    const auto config = persisted::load_printer_config(*services.station->persisted());
    if (config.contains(role))
        (void)printer::query_status_for_config_json(*services.station->printers(), config[role]);
}

void print_one(const native_print::PrintServices& services, AnnouncingSink& sink,
               const std::filesystem::path& ready) {
    ask_status(services, "packPrinter");
    ask_status(services, "boxPrinter");
    std::ofstream(ready) << "ready";
    const std::filesystem::path go = ready.string() + ".go";
    while (!std::filesystem::exists(go)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    auto printed = native_print::print_pack(services, {"C", "15.01.2026", 1, 0.5});
    if (!printed) sink.write("error pack: " + printed.error().text);
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const std::string_view mode = argv[1];
    if (mode != "pack" && mode != "batch" && mode != "pan" && mode != "one") return 2;
    auto sink = std::make_shared<AnnouncingSink>(argv[4]);
    station::StationOptions options;
    options.data_dir = argv[2];
    options.events = sink;
    auto opened = station::Station::open(std::move(options));
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error().text.c_str());
        return 3;
    }
    if (auto recovery = (*opened)->start_recovery(); !recovery) return 4;
    const native_print::PrintServices services{
        *opened,
        std::make_shared<native_print::PrintState>(argv[2], &(*opened)->printers()->store())};
    if (mode == "one") print_one(services, *sink, argv[3]);
    std::ofstream(argv[3]) << "ready";
    if (mode == "pack")
        print_packs(services, *sink);
    else if (mode == "pan")
        print_on_pan(services, *sink);
    else
        print_batches(services, *sink);
}
