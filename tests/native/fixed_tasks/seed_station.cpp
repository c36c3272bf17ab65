// Prepares a data folder for the end-to-end walk of the fixed-weight and print tasks screens:
// the demo catalogue, the demo's fixed-weight product at 500 g with a 480-520 g window and a pack
// printer at a loopback port. The print tasks arrive as the station server sends them, pushed to
// the running station's ingress listener. Usage: fixed_tasks_seed <data dir> <port>
#include "core/common/event_sink.h"
#include "core/persisted/printer_config.h"
#include "core/persisted/screen_products.h"
#include "core/station/station.h"
#include "core/transfer/demo.h"

#include <cstdio>
#include <string>

namespace {

int fail(const std::string& text) {
    std::fprintf(stderr, "fixed_tasks_seed: %s\n", text.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: fixed_tasks_seed <data dir> <printer port>");
    station::StationOptions options;
    options.data_dir = argv[1];
    options.events = std::make_shared<common::RecordingEventSink>();
    options.program_version = "2.0.4";
    auto station = station::Station::open(std::move(options));
    if (!station) return fail(station.error().text);
    const auto& persisted = *(*station)->persisted();
    if (auto seeded = transfer::seed_demo_data(persisted, "2.0.4"); !seeded)
        return fail(seeded.error().text);
    json::Json config = persisted::load_printer_config(persisted);
    config["packPrinter"] = {{"id", "pack"},
                             {"active", true},
                             {"name", "pack"},
                             {"connection", "tcp"},
                             {"protocol", "zpl"},
                             {"ip", "127.0.0.1"},
                             {"port", std::stoi(argv[2])},
                             {"dpi", 203}};
    config["autoPrintOnStable"] = false;
    if (auto saved = persisted::save_printer_config(persisted, config); !saved)
        return fail(saved.error().text);
    // The operator chose the demo's fixed-weight product on its screen before.
    if (auto kept = persisted::remember_chosen_product(persisted, persisted::kFixedWeightScreen, 3);
        !kept)
        return fail(kept.error().text);
    {
        auto lock = (*station)->database()->lock();
        if (!lock) return fail(lock.error().text);
        if (auto done =
                (**lock).exec("UPDATE nomenclature SET fixed_weight_grams = 500, "
                              "min_weight_grams = 480, max_weight_grams = 520 WHERE id = 3");
            !done)
            return fail(done.error().text);
    }
    (*station)->shutdown();
    return 0;
}
