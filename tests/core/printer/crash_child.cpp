// The station side of the crash test, run as its own process so the test can kill it with
// SIGKILL mid-delivery. Arguments: <database> <printer port> <mode> <ready file>.
//   hold:    print D and wait for it, then start A (large, the printer stalls on it) and queue
//            B and C behind it; write the ready file and wait to be killed.
//   recover: start durable recovery like a station start-up, wait until nothing is queued or
//            sending, write the ready file and exit.
#include "core/printer/durable/list.h"
#include "core/printer/durable_recovery.h"
#include "core/printer/payloads.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

using namespace printer;
using namespace std::chrono_literals;

namespace {

json::Json config(std::uint16_t port, const char* key) {
    return {{"id", "crash"},
            {"connection", "tcp"},
            {"ip", "127.0.0.1"},
            {"port", port},
            {"jobIdempotencyKey", key}};
}

template <class Pred>
bool wait_for(Pred pred) {
    for (int i = 0; i < 30000 && !pred(); ++i) std::this_thread::sleep_for(2ms);
    return pred();
}

[[noreturn]] void die(const std::string& why) {
    std::cerr << why << "\n";
    std::_Exit(3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) die("usage: printer_crash_child <db> <port> <hold|recover> <ready file>");
    const std::string mode = argv[3];
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[2]));
    auto state = init_transport_state(argv[1]);
    if (!state) die(state.error().text);
    SharedSink sink = std::make_shared<common::NullEventSink>();
    auto ready = [&](const std::string& text) { std::ofstream(argv[4]) << text; };

    if (mode == "hold") {
        auto d = submit_raw_bytes(**state, sink, config(port, "D"),
                                  Bytes{'L', 'A', 'B', 'E', 'L', '-', 'D'});
        if (!d) die("D: " + d.error().text);
        std::thread([&] {
            (void)submit_raw_bytes(**state, sink, config(port, "A"), Bytes(8 * 1024 * 1024, 'A'));
        }).detach();
        auto& counters = *(*state)->counters();
        if (!wait_for([&] { return counters.active_now.load() == 1; })) die("A never started");
        for (const char* key : {"B", "C"}) {
            std::thread([&, key] {
                const std::string label = std::string("LABEL-") + key;
                (void)submit_raw_bytes(**state, sink, config(port, key),
                                       Bytes(label.begin(), label.end()));
            }).detach();
            if (!wait_for([&] { return counters.queued_now.load() == (key[0] == 'B' ? 1u : 2u); }))
                die(std::string("job ") + key + " never queued");
        }
        ready("holding");
        std::this_thread::sleep_for(60s);
        die("not killed");
    }
    if (mode == "recover") {
        auto n = start_recovery_worker(*state, sink);
        if (!n) die(n.error().text);
        auto settled = [&] {
            auto s = durable::summarize((*state)->store());
            return s && s->queued == 0 && s->sending == 0;
        };
        if (!wait_for(settled)) die("recovery did not settle");
        ready(std::to_string(*n));
        std::_Exit(0);  // the detached recovery thread may still be unwinding
    }
    die("unknown mode " + mode);
}
