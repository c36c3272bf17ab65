// Submission of a 2 KB ZPL label to bytes received by a loopback printer, beside the least any
// durable delivery must do: one row inserted and one row updated in a WAL SQLite file plus a
// send of the same bytes on a kept-open connection. Goal: the durable road's median job costs
// at most three times the minimum's median and it carries 500 or more jobs per second. The
// first label of a start, with the question before it, is timed apart.
#include "core/operational/wal_checkpoint.h"
#include "core/printer/payloads.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Accepts connections and counts every byte, as fast as it can.
class CountingPrinter {
  public:
    CountingPrinter() {
        listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_fd_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::jthread([this](std::stop_token st) {
            while (!st.stop_requested()) {
                const int fd = ::accept(listen_fd_, nullptr, nullptr);
                if (fd < 0) return;
                readers_.emplace_back([this, fd] {
                    char buf[65536];
                    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) received_ += n;
                    ::close(fd);
                });
            }
        });
    }
    ~CountingPrinter() {
        ::shutdown(listen_fd_, SHUT_RDWR);
        ::close(listen_fd_);
    }
    std::uint16_t port() const { return port_; }
    std::uint64_t received() const { return received_.load(); }
    void wait_for(std::uint64_t total) const {
        while (received_.load() < total) std::this_thread::yield();
    }

  private:
    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<std::uint64_t> received_{0};
    std::vector<std::jthread> readers_;
    std::jthread thread_;
};

printer::Bytes zpl_label() {
    std::string zpl = "^XA^CI28^PW832^LL1218";
    for (int i = 0; zpl.size() < 2040; ++i)
        zpl += "^FO40," + std::to_string(40 + i * 30) + "^A0N,28,28^FDLine " + std::to_string(i) +
               "^FS";
    zpl.resize(2043);
    zpl += "^XZ";
    return printer::Bytes(zpl.begin(), zpl.end());
}

std::filesystem::path fresh_db(const char* name) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("morvenkast-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto db = dir / name;
    std::filesystem::remove(db);
    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    sqlite3_exec(h, "PRAGMA journal_mode = WAL;", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    return db;
}

void report_latency(benchmark::State& state, std::vector<double>& us) {
    std::sort(us.begin(), us.end());
    state.counters["jobs_per_s"] =
        benchmark::Counter(static_cast<double>(us.size()), benchmark::Counter::kIsRate);
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

double g_minimum_p50_us = 0;

void BM_MinimumDurableDelivery(benchmark::State& state) {
    CountingPrinter printer;
    const auto label = zpl_label();
    const auto db = fresh_db("minimum.db");
    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    sqlite3_exec(h,
                 "PRAGMA synchronous = NORMAL; CREATE TABLE jobs (id INTEGER PRIMARY KEY, state "
                 "TEXT, payload BLOB);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr, *update = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO jobs (state, payload) VALUES ('queued', ?1)", -1, &insert,
                       nullptr);
    sqlite3_prepare_v2(h, "UPDATE jobs SET state = 'accepted' WHERE id = ?1", -1, &update, nullptr);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(printer.port());
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    std::vector<double> us;
    std::uint64_t total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        sqlite3_bind_blob(insert, 1, label.data(), static_cast<int>(label.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_bind_int64(update, 1, sqlite3_last_insert_rowid(h));
        sqlite3_step(update);
        sqlite3_reset(update);
        ::send(fd, label.data(), label.size(), MSG_NOSIGNAL);
        total += label.size();
        printer.wait_for(total);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    report_latency(state, us);
    g_minimum_p50_us = us[us.size() / 2];
    ::close(fd);
    sqlite3_finalize(insert);
    sqlite3_finalize(update);
    sqlite3_close(h);
}

// The station's printers on a fresh print store, with the store's WAL checkpointer beside them.
struct DurableRoad {
    std::filesystem::path db;
    printer::SharedTransportState transport;
    std::unique_ptr<operational::WalCheckpointer> checkpointer;
    std::string error;

    explicit DurableRoad(const char* name) : db(fresh_db(name)) {
        auto made = printer::init_transport_state(db);
        if (!made) {
            error = made.error().text;
            return;
        }
        transport = std::move(*made);
        // The station copies the WAL back into the database on a thread of its own.
        auto started = operational::WalCheckpointer::start(db);
        if (!started) {
            error = started.error().text;
            return;
        }
        checkpointer = std::move(*started);
    }
};

json::Json bench_printer(std::uint16_t port) {
    return {{"id", "bench"},
            {"connection", "tcp"},
            {"ip", "127.0.0.1"},
            {"port", port},
            {"tcpJobBoundary", "stream"}};
}

// The steady road: jobs after the printer's first label, whose question before it (3 s for a
// printer that never answers) is left out; many of them, so the median is the road's.
void BM_DurableSubmissionToPrinter(benchmark::State& state) {
    CountingPrinter printer;
    const auto label = zpl_label();
    DurableRoad road("client_data.db");
    if (!road.error.empty()) {
        state.SkipWithError(road.error.c_str());
        return;
    }
    const printer::SharedSink sink = std::make_shared<common::NullEventSink>();
    json::Json config = bench_printer(printer.port());
    std::uint64_t n = 0;
    auto submit = [&] {
        config["jobIdempotencyKey"] = "pack-" + std::to_string(++n);
        auto receipt = printer::submit_raw_bytes(*road.transport, sink, config, label);
        if (!receipt) return false;
        printer.wait_for(n * label.size());
        return true;
    };
    if (!submit()) {
        state.SkipWithError("the first label was not accepted");
        return;
    }
    std::vector<double> us;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!submit()) {
            state.SkipWithError("a label was not accepted");
            break;
        }
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    if (us.empty()) return;
    report_latency(state, us);
    if (g_minimum_p50_us > 0)
        state.counters["times_minimum"] = us[us.size() / 2] / g_minimum_p50_us;
}

// The first label of a start to a printer that never answers: the question before it waits
// its whole time, then the label goes by the printer's TCP.
void BM_DurableFirstLabel(benchmark::State& state) {
    const auto label = zpl_label();
    const printer::SharedSink sink = std::make_shared<common::NullEventSink>();
    std::vector<double> us;
    for (auto _ : state) {
        state.PauseTiming();
        CountingPrinter printer;
        DurableRoad road("first_label.db");
        if (!road.error.empty()) {
            state.SkipWithError(road.error.c_str());
            return;
        }
        state.ResumeTiming();
        const auto start = Clock::now();
        auto receipt =
            printer::submit_raw_bytes(*road.transport, sink, bench_printer(printer.port()), label);
        if (!receipt) {
            state.SkipWithError(receipt.error().text.c_str());
            return;
        }
        printer.wait_for(label.size());
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    if (!us.empty()) report_latency(state, us);
}

// The minimum runs first so the durable road can report its cost against it.
BENCHMARK(BM_MinimumDurableDelivery)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_DurableSubmissionToPrinter)->Iterations(3000)->UseRealTime();
BENCHMARK(BM_DurableFirstLabel)->Iterations(2)->UseRealTime();

}  // namespace
