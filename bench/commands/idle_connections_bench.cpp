// A pack and its label through the page's road of the real station, alone and while other
// processes of the machine hold 100 or 1,000 connections to the page's server that send
// nothing (the station closes each after its head time; they are opened again at once, so
// that many stay open throughout). The packs are spread over three head times, so the run
// meets the bursts of reconnects that come back each time the station closes a crowd that
// arrived together. Goal: the 99th percentile beside the idle connections within twice the
// road alone. Counter "listen_overflows": connections this machine dropped meanwhile because
// a listen queue was full (the page's, when it is too short for such a burst).
//
// The page's load (its index and its largest module, the barcode renderer, on a connection of
// its own) alone and while 300 callers ask for that module (eight times over each, more than a
// connection's buffers hold) and never read it, a new crowd of them every head time; spread
// over three head times as well. Goal: the 99th percentile beside
// the readers within a fraction of a second of the load alone.

#include "bench/commands/pack_road.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/webview_station.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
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

// The page's largest module as the page asks for it ("/assets/<name>"); empty when the build
// has no front end.
std::string largest_module() {
    std::string path;
    std::uintmax_t largest = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(MORVENKAST_FRONTEND_DIST) / "assets", error)) {
        if (entry.path().extension() != ".js" || entry.file_size() <= largest) continue;
        largest = entry.file_size();
        path = "/assets/" + entry.path().filename().string();
    }
    return path;
}

// Keeps `count` connections that ask for `path` and never read the replies (their receive
// window a few kilobytes), a new crowd of them every `every`.
class ReadersThatNeverRead {
  public:
    ReadersThatNeverRead(int port, std::string path, std::size_t count,
                         std::chrono::milliseconds every)
        : thread_([port, path = std::move(path), count, every](std::stop_token stop) {
              // Several requests at once on each connection: more than its buffers hold.
              std::string ask;
              for (int i = 0; i < 8; ++i)
                  ask += "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
              std::vector<int> fds;
              std::mutex mutex;
              std::condition_variable_any never;
              while (!stop.stop_requested()) {
                  for (int fd : fds) ::close(fd);
                  fds.clear();
                  for (std::size_t i = 0; i < count; ++i) {
                      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                      const int small = 4096;
                      ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
                      sockaddr_in target{};
                      target.sin_family = AF_INET;
                      target.sin_port = htons(static_cast<std::uint16_t>(port));
                      ::inet_pton(AF_INET, "127.0.0.1", &target.sin_addr);
                      if (::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
                          ::close(fd);
                          continue;
                      }
                      (void)!::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL);
                      fds.push_back(fd);
                  }
                  std::unique_lock lock(mutex);
                  never.wait_for(lock, stop, every, [] { return false; });
              }
              for (int fd : fds) ::close(fd);
          }) {}

  private:
    std::jthread thread_;
};

void BM_PageLoadBesideReadersThatNeverRead(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.station.ready()) {
        state.SkipWithError("station did not start");
        return;
    }
    const std::string module = largest_module();
    if (module.empty()) {
        state.SkipWithError("the build has no front end");
        return;
    }
    ReadersThatNeverRead readers(f.station.port(), module, static_cast<std::size_t>(state.range(0)),
                                 std::chrono::duration_cast<std::chrono::milliseconds>(kHeadTime));
    std::this_thread::sleep_for(state.range(0) > 0 ? 500ms : 0ms);
    constexpr int kLoads = 100;
    const auto pace = std::chrono::duration_cast<std::chrono::milliseconds>(3 * kHeadTime) / kLoads;
    const auto first = std::chrono::steady_clock::now();
    std::vector<double> millis;
    int index = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_until(first + pace * index++);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        bool served = false;
        {
            httplib::Client page("127.0.0.1", f.station.port());
            page.set_keep_alive(true);
            page.set_read_timeout(60s);
            auto index_page = page.Get("/");
            auto code = page.Get(module);
            served = index_page && index_page->status == 200 && code && code->status == 200;
        }
        if (!served) {
            state.SkipWithError("the page's files were not served");
            return;
        }
        millis.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["p99_ms"] = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
    state.counters["max_ms"] = millis.back();
}
BENCHMARK(BM_PageLoadBesideReadersThatNeverRead)->Arg(0)->Arg(300)->UseRealTime()->Iterations(100);

}  // namespace
