// A pack and its label through the page's road of the real station, alone and while other
// processes of the machine hold 100 or 1,000 connections to the page's server that send
// nothing (the station closes each after its head time; they are opened again at once, so
// that many stay open throughout). Goal: the 99th percentile beside the idle connections
// within twice the road alone.

#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/webview_station.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

struct Fixture {
    support::TempDir dir;
    support::LoopbackPrinter printer;
    support::WebviewStation station{MORVENKAST_WEBVIEW_PROGRAM, dir.path()};
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

int connect_silent(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &target.sin_addr);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) {
        return fd;
    }
    if (fd >= 0) ::close(fd);
    return -1;
}

// Keeps `count` connections open that never send a byte, opening a new one for each the
// station closes.
class IdleConnections {
  public:
    IdleConnections(int port, std::size_t count)
        : thread_([port, count](std::stop_token stop) {
              std::vector<pollfd> fds;
              while (!stop.stop_requested()) {
                  while (fds.size() < count) {
                      const int fd = connect_silent(port);
                      if (fd < 0) break;
                      fds.push_back({fd, POLLIN, 0});
                  }
                  if (::poll(fds.data(), fds.size(), 50) > 0) {
                      std::erase_if(fds, [](const pollfd& p) {
                          if (p.revents == 0) return false;
                          ::close(p.fd);
                          return true;
                      });
                  }
              }
              for (const auto& p : fds) ::close(p.fd);
          }) {}

  private:
    std::jthread thread_;
};

void BM_PackAndLabelBesideIdleConnections(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.station.ready()) {
        state.SkipWithError("station did not start");
        return;
    }
    f.station.invoke("desktop_seed_demo_data");
    const auto products = f.station.invoke("desktop_get_products")["value"];
    if (products.empty()) {
        state.SkipWithError("no demo products");
        return;
    }
    const int product = products[0]["id"];
    const Json doc = Json::parse(R"({
        "canvas": {"width": 400, "height": 300}, "widthMm": 58, "heightMm": 40,
        "elements": [
          {"id": "t", "type": "text", "x": 10, "y": 10, "w": 300, "h": 24,
           "text": "Net {{weight}} kg"},
          {"id": "b", "type": "barcode", "x": 10, "y": 60, "w": 300, "h": 80,
           "barcodeType": "code128", "value": "{{barcode}}"}]})");
    IdleConnections idle(f.station.port(), static_cast<std::size_t>(state.range(0)));
    // The idle ones are there before the first pack.
    std::this_thread::sleep_for(state.range(0) > 0 ? 500ms : 0ms);
    static int n = 0;
    std::vector<double> millis;
    for (auto _ : state) {
        ++n;
        const auto start = std::chrono::steady_clock::now();
        const std::size_t before = f.printer.received().size();
        auto pack = f.station.call("desktop_record_pack",
                                   {{"number", "I-" + std::to_string(n)},
                                    {"box_number", "IX-" + std::to_string(n)},
                                    {"nomenclature_id", product},
                                    {"weight_netto", 1.25},
                                    {"weight_brutto", 1.3},
                                    {"barcode_value", "2100000" + std::to_string(100000 + n)}});
        const Json config = {
            {"id", "pack"},      {"connection", "tcp"},
            {"ip", "127.0.0.1"}, {"port", f.printer.port()},
            {"protocol", "zpl"}, {"jobIdempotencyKey", "idle-" + std::to_string(n)}};
        const Json data = {{"weight", "1.250"}, {"barcode", pack["value"]["barcodeValue"]}};
        auto sent = f.station.call("desktop_printer_generate_and_send",
                                   {{"config", config}, {"doc", doc}, {"data", data}});
        if (sent["ok"] != true) {
            state.SkipWithError("print failed");
            return;
        }
        const auto bytes = sent["value"]["generation"]["bytes"].get<std::size_t>();
        if (!f.printer.wait_for_bytes(before + bytes, 5s)) {
            state.SkipWithError("label did not arrive");
            return;
        }
        millis.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    if (millis.empty()) return;
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["p99_ms"] = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
}
BENCHMARK(BM_PackAndLabelBesideIdleConnections)
    ->Arg(0)
    ->Arg(100)
    ->Arg(1000)
    ->UseRealTime()
    ->Iterations(300);

}  // namespace
