// queue_seed <data dir> <printer port> <count>: brings the station's back end up on the data
// folder, registers <count> queued label jobs for the TCP printer on 127.0.0.1:<port>, prints
// their ids one per line and shuts down. The station started afterwards finds them queued and
// delivers them itself.
#include "native/native_ui/services.h"
#include "tests/native/queue/queue_fixture.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: queue_seed <data dir> <printer port> <count>\n");
        return 2;
    }
    auto services = native_ui::build_services(argv[1], [](native_ui::RuntimeEvent) {});
    if (!services) {
        std::fprintf(stderr, "queue_seed: %s\n", services.error().text.c_str());
        return 1;
    }
    const auto port = static_cast<std::uint16_t>(std::stoi(argv[2]));
    const int count = std::stoi(argv[3]);
    int status = 0;
    for (int i = 1; i <= count; ++i) {
        const std::string id = queue_test::register_label_job(
            services->station->printers()->store(), port, "E2E-" + std::to_string(i));
        if (id.empty()) {
            status = 1;
            break;
        }
        std::printf("%s\n", id.c_str());
    }
    services->station->shutdown();
    return status;
}
