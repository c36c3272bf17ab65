// One label of the hostile synchronisation suite on the native station, in a process of its own
// for the memory test: the station opens its data folder with its sync listener, takes the label
// as a server pushes it, and prints a pack of its product on a worker thread, as an item put on
// the pan is printed. It then writes one line: "peak <bytes> push <bytes> resident <bytes>
// <what the road answered>", the peak resident memory from the push's end to the road's end, the
// peak over the push itself, and the resident memory before the push.
//
// Arguments: <label index> <data folder> <printer port>
#include "core/common/event_sink.h"
#include "core/persisted/printer_config.h"
#include "native/native_print/pack/pack_road.h"
#include "platform/memory/memory.h"
#include "tests/support/hostile_sync.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::size_t index = std::strtoul(argv[1], nullptr, 10);
    const std::filesystem::path dir = argv[2];
    const int printer_port = std::atoi(argv[3]);
    const int self = static_cast<int>(::getpid());

    // The server's document as it comes over the wire; what built it is gone before the push.
    const std::string body =
        support::hostile_sync_document(support::hostile_sync_label(index)).dump();

    station::StationOptions options;
    options.data_dir = dir;
    options.events = std::make_shared<common::NullEventSink>();
    options.program_version = "2.0.4";  // the server's documents ask for 1.3.0 or later
    options.ingress.bind_host = "127.0.0.1";
    options.ingress.port = 0;
    auto opened = station::Station::open(std::move(options));
    if (!opened || !(*opened)->start_ingress()) return 3;
    native_print::PrintServices services{
        *opened, std::make_shared<native_print::PrintState>(dir, &(*opened)->printers()->store())};
    auto printers = persisted::load_printer_config(*services.station->persisted());
    printers["packPrinter"] = {{"id", "pack"},         {"active", true},    {"name", "Pack"},
                               {"connection", "tcp"},  {"protocol", "zpl"}, {"ip", "127.0.0.1"},
                               {"port", printer_port}, {"dpi", 203}};
    if (!persisted::save_printer_config(*services.station->persisted(), printers)) return 4;

    platform::memory::give_back_free_memory();
    const auto rest = support::process_memory(self).resident;
    support::reset_peak_memory(self);
    const int pushed = support::push_sync_body(services.station->ingress()->bound_port(), body);
    if (pushed != 200) return 5;
    const auto push_peak = support::process_memory(self).peak;
    support::reset_peak_memory(self);
    std::string answer;
    std::thread([&] {
        auto printed = native_print::print_pack(services, {"B", "15.01.2026", 1, 0.5});
        answer = printed ? "printed" : printed.error().text;
    }).join();
    const auto peak = support::process_memory(self).peak;
    std::printf("peak %llu push %llu resident %llu %s\n", static_cast<unsigned long long>(peak),
                static_cast<unsigned long long>(push_peak), static_cast<unsigned long long>(rest),
                answer.c_str());
    std::fflush(stdout);
    services.station->shutdown();
    return 0;
}
