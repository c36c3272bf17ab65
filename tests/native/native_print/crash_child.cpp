// The station's pack road in a process of its own, for the crash test: it opens the data
// folder, lets the durable recovery resend what an earlier run left queued, writes the ready
// file and then prints 0.5 kg packs one after another until it is killed.
//
// Arguments: <data folder> <ready file>
#include "core/common/event_sink.h"
#include "native/native_print/pack/pack_road.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    station::StationOptions options;
    options.data_dir = argv[1];
    options.events = std::make_shared<common::NullEventSink>();
    auto opened = station::Station::open(std::move(options));
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error().text.c_str());
        return 3;
    }
    if (auto recovery = (*opened)->start_recovery(); !recovery) return 4;
    const native_print::PrintServices services{*opened,
                                               std::make_shared<native_print::PrintState>(argv[1])};
    std::ofstream(argv[2]) << "ready";
    for (;;) {
        auto printed = native_print::print_pack(services, {"C", "15.01.2026", 1, 0.5});
        if (!printed) std::fprintf(stderr, "%s\n", printed.error().text.c_str());
    }
}
