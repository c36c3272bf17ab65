// A pack and its label through the page's road of the real station, alone and while other
// processes of the machine hold 100 or 1,000 connections to the page's server that send
// nothing (the station closes each after its head time; they are opened again at once, so
// that many stay open throughout). The packs are spread over three head times, so the run
// meets the bursts of reconnects that come back each time the station closes a crowd that
// arrived together. Goal: the 99th percentile beside the idle connections within twice the
// road alone. Counter "listen_overflows": connections this machine dropped meanwhile because
// a listen queue was full (the page's, when it is too short for such a burst).

#include "bench/commands/pack_road.h"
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
#include <fstream>
#include <sstream>
#include <string>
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

// The station's head time: each crowd of idle connections is closed this long after it came.
constexpr auto kHeadTime = 5s;
constexpr int kPacks = 300;

// The system's count of connections dropped at a full listen queue ("ListenOverflows" of
// /proc/net/netstat); -1 where it cannot be read.
long long listen_overflows() {
    std::ifstream netstat("/proc/net/netstat");
    std::string names, values;
    while (std::getline(netstat, names) && std::getline(netstat, values)) {
        if (!names.starts_with("TcpExt:")) continue;
        std::istringstream n(names), v(values);
        std::string name, value;
        while (n >> name && v >> value) {
            if (name == "ListenOverflows") return std::stoll(value);
        }
    }
    return -1;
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
    int product = 0;
    Json doc;
    if (!bench_commands::seed_pack_road(state, f.station, product, doc)) return;
    IdleConnections idle(f.station.port(), static_cast<std::size_t>(state.range(0)));
    // The idle ones are there before the first pack.
    std::this_thread::sleep_for(state.range(0) > 0 ? 500ms : 0ms);
    static int n = 0;
    const long long overflows_before = listen_overflows();
    bench_commands::time_pack_road(
        state, f.station, f.printer, product, doc, "I", "2100000", n,
        std::chrono::duration_cast<std::chrono::milliseconds>(3 * kHeadTime) / kPacks);
    if (overflows_before >= 0) {
        state.counters["listen_overflows"] =
            static_cast<double>(listen_overflows() - overflows_before);
    }
}
BENCHMARK(BM_PackAndLabelBesideIdleConnections)
    ->Arg(0)
    ->Arg(100)
    ->Arg(1000)
    ->UseRealTime()
    ->Iterations(kPacks);

}  // namespace
