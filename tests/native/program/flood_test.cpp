// The real morvenkast-native on Qt's offscreen platform with a desktop session's 1,024
// descriptors, printing on a stable weight, an item on its scale every few seconds, beside a
// neighbour that opens connections to port 5556 as fast as it can and holds each until the station
// ends it: the station stays up and every item gets its pack and its label. The test runs in a
// network namespace of its own, where 192.0.2.10 is a host of the plant's network that the station
// refuses.

#include "core/ingress/ingress.h"
#include "tests/support/connection_flood.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/loopback_server.h"
#include "tests/support/private_network.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"
#include "tests/support/webview_station.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kNeighbour = "192.0.2.10";
constexpr std::uint16_t kIngressPort = 5556;
// A neighbour's connections a second: several times what took a station's descriptors before
// its listener bounded them (about 450 a second, each held until the station ended it), and
// within what a machine shared with other tests can give it for the length of the line.
constexpr int kFloodRate = 2000;
constexpr int kItems = 6;

// A TCP scale that sends its weight as a text line every 100 ms to whoever connects.
class LineScale {
  public:
    LineScale() {
        thread_ = std::jthread([this](const std::stop_token& stop) {
            std::vector<std::jthread> senders;
            while (!stop.stop_requested()) {
                auto accepted = server_.accept(100ms);
                if (!accepted) continue;
                senders.emplace_back(
                    [this, connection = std::move(*accepted)](const std::stop_token& done) mutable {
                        while (!done.stop_requested() && send_line(connection)) {
                            std::this_thread::sleep_for(100ms);
                        }
                    });
            }
        });
    }
    std::uint16_t port() const { return server_.port(); }
    // Puts `kg` on the pan and waits until the station was sent it `lines` times (the time an
    // operator takes), false when no station reads the scale.
    bool weigh(const std::string& kg, int lines = 10) {
        std::uint64_t from = 0;
        {
            std::lock_guard lock(mutex_);
            weight_ = kg;
            from = sent_;
        }
        return support::wait_until(
            [&] {
                std::lock_guard lock(mutex_);
                return sent_ >= from + static_cast<std::uint64_t>(lines);
            },
            60s);
    }

  private:
    bool send_line(support::LoopbackConnection& connection) {
        std::string line;
        {
            std::lock_guard lock(mutex_);
            line = weight_ + " kg\r\n";
        }
        if (!connection.write(line)) return false;
        std::lock_guard lock(mutex_);
        ++sent_;
        return true;
    }
    support::LoopbackServer server_;
    std::mutex mutex_;  // guards weight_, sent_
    std::string weight_ = "0.000";
    std::uint64_t sent_ = 0;  // lines of the weight now on the pan and before
    std::jthread thread_;
};

// The first column of the first row of `sql` on the station's database; -1 when it cannot be read.
long long query(const fs::path& db, const std::string& sql) {
    sqlite3* conn = nullptr;
    long long value = -1;
    if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(conn, 5000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(conn, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            value = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(conn);
    return value;
}

void exec(const fs::path& db, const std::string& sql) {
    sqlite3* conn = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &conn), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(conn, sql.c_str(), nullptr, nullptr, &error);
    const std::string text = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(conn);
    ASSERT_EQ(rc, SQLITE_OK) << text;
}

std::size_t labels_in(const std::string& printed) {
    static const std::regex format(R"(\^XA[\s\S]*?\^XZ)");
    return static_cast<std::size_t>(std::distance(
        std::sregex_iterator(printed.begin(), printed.end(), format), std::sregex_iterator()));
}

class NativeFlood : public testing::Test {
  protected:
    void SetUp() override {
        // The flood's own connections need more descriptors than a desktop session gives.
        rlimit files{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
        ASSERT_GE(files.rlim_max, 8192u) << "too few descriptors for the flood";
        files.rlim_cur = files.rlim_max;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
        printer_.answer_status(support::kZplReadyStatus);
        ASSERT_NO_FATAL_FAILURE(seed());
    }

    // The demo catalogue through the web station's own command, a station number, no operators,
    // and the product the operator chose on a shift before; printing on a stable weight. Beside
    // it a hundred products more, as a station server's catalogue has, so that the snapshot
    // is larger than a reader's window.
    void seed() {
        {
            support::WebviewStation web(MORVENKAST_WEBVIEW_PROGRAM, folder_.path());
            ASSERT_TRUE(web.ready()) << web.output();
            auto seeded = web.invoke("desktop_seed_demo_data");
            ASSERT_EQ(seeded["ok"], true) << seeded.dump();
        }
        ASSERT_NO_FATAL_FAILURE(
            exec(db(), "UPDATE station SET number = 7; DELETE FROM operators;"));
        const long long product = query(db(),
                                        "SELECT id FROM nomenclature WHERE is_fixed_weight = 0 "
                                        "ORDER BY name COLLATE NOCASE LIMIT 1");
        ASSERT_GT(product, 0);
        ASSERT_NO_FATAL_FAILURE(
            exec(db(),
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                 "INSERT INTO nomenclature (id, name, article, exp_date, extra_data) "
                 "SELECT 100000 + i, 'Товар ' || i, 'A-' || i, 7, "
                 "'{\"note\":\"' || hex(randomblob(500)) || '\"}' FROM n;"));
        std::ofstream(data() / "screen-products.json")
            << nlohmann::json{{"weighing", product}, {"fixed_weight", nullptr}}.dump();
        nlohmann::json config = nlohmann::json::object();
        if (std::ifstream in(data() / "printer-config.json"); in)
            config = nlohmann::json::parse(in);
        config["autoPrintOnStable"] = true;
        std::ofstream(data() / "printer-config.json") << config.dump();
    }

    std::map<std::string, std::optional<std::string>> env() const {
        return {
            {"HOME", folder_.path().string()},
            {"XDG_DATA_HOME", (folder_ / "share").string()},
            {"MORVENKAST_DATA_DIR", data().string()},
            {"MORVENKAST_INGRESS_PORT", std::to_string(kIngressPort)},
            {"MORVENKAST_DISCOVERY_PORT", "0"},
            {"MORVENKAST_DISCOVERY_TARGETS", "none"},
            {"MORVENKAST_NATIVE_WINDOWED", "1"},
            {"MORVENKAST_NATIVE_SKIP_OPERATOR_PROMPT", "1"},
            {"MORVENKAST_SCALE_HOST", "127.0.0.1"},
            {"MORVENKAST_SCALE_PORT", std::to_string(scale_.port())},
            {"MORVENKAST_SCALE_PROTOCOL", "generic"},
            {"MORVENKAST_PRINTER_HOST", "127.0.0.1"},
            {"MORVENKAST_PRINTER_PORT", std::to_string(printer_.port())},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"QT_QUICK_BACKEND", "software"},
        };
    }

    fs::path data() const { return folder_ / "data"; }
    fs::path db() const { return data() / "client_data.db"; }
    long long packs() const { return query(db(), "SELECT count(*) FROM pack"); }
    long long accepted_labels() const {
        return query(db(), "SELECT count(*) FROM printer_delivery_jobs WHERE state = 'accepted'");
    }

    support::TempDir folder_;
    support::LoopbackPrinter printer_;
    LineScale scale_;
};

TEST_F(NativeFlood, EveryItemIsPackedAndLabelledWhileANeighbourFloodsTheSyncPort) {
    struct Case {
        const char* what;
        std::string source;
        std::string request;
        std::size_t most_held;  // connections of the flood the station may keep at once
    } cases[] = {
        {"a refused host that sends nothing", kNeighbour, "", ingress::kMostRefusedLingering + 1},
        {"this machine asking the snapshot and never reading", "127.0.0.1",
         "GET /api/full_sync HTTP/1.1\r\n\r\n", ingress::kMostConnections},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const long long packs_before = packs();
        ASSERT_GE(packs_before, 0);
        // The station starts under a desktop session's soft limit and takes the hard one.
        rlimit files{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
        rlimit session = files;
        session.rlim_cur = 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &session), 0);
        support::ProgramRun station(MORVENKAST_NATIVE_PROGRAM, {}, env());
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
        // The line is up once its first item is packed: the pan read empty first, so that the
        // item is one put on after the start.
        ASSERT_TRUE(scale_.weigh("0.000"))
            << "the station never read its scale: " << station.output();
        ASSERT_TRUE(scale_.weigh("0.400", 1));
        ASSERT_TRUE(support::wait_until([&] { return packs() == packs_before + 1; }, 120s))
            << "the station packed nothing: " << station.output();
        EXPECT_EQ(support::descriptor_limits(station.pid()).soft, files.rlim_max);
        // A session that allows the station no more than 1,024.
        ASSERT_TRUE(support::limit_descriptors(station.pid(), 1024));

        support::ConnectionFlood flood({.port = kIngressPort,
                                        .source_ip = c.source,
                                        .target_ip = c.source,
                                        .request = c.request,
                                        .receive_buffer = 4096,
                                        .threads = 48,
                                        .most_per_second = kFloodRate});
        // The flood has made more connections than the station has descriptors.
        const bool flooded = support::wait_until(
            [&] { return flood.connected() >= 4096 || station.wait_exit(0ms).has_value(); }, 120s);
        ASSERT_FALSE(station.wait_exit(0ms).has_value())
            << "the station ended under the flood: " << station.output();
        ASSERT_TRUE(flooded) << "the flood made " << flood.connected() << " connections";
        std::size_t most_held = 0;
        std::size_t most_open = 0;
        for (int i = 1; i < kItems; ++i) {
            // The item lifted, and the next one put on once the station may print it: after the
            // pan read empty for a second and a half.
            ASSERT_TRUE(scale_.weigh("0.000", 25));
            ASSERT_TRUE(scale_.weigh("0.4" + std::to_string(10 + i), 1));
            const bool packed = support::wait_until(
                [&] {
                    most_held =
                        std::max(most_held, support::held_connections(kIngressPort, station.pid()));
                    most_open = std::max(most_open, support::open_descriptors(station.pid()));
                    return packs() >= packs_before + 1 + i || station.wait_exit(0ms).has_value();
                },
                60s);
            ASSERT_FALSE(station.wait_exit(0ms).has_value())
                << "the station ended with up to " << most_open
                << " descriptors open: " << station.output();
            EXPECT_TRUE(packed) << "item " << i << " was not packed";
        }
        const long long expected = packs_before + kItems;
        EXPECT_TRUE(support::wait_until(
            [&] {
                return accepted_labels() == expected &&
                       labels_in(printer_.print_data()) == static_cast<std::size_t>(expected);
            },
            60s))
            << accepted_labels() << " labels accepted and " << labels_in(printer_.print_data())
            << " printed of " << expected << ", with up to " << most_open << " descriptors open";
        EXPECT_EQ(packs(), expected);
        EXPECT_LE(most_held, c.most_held);
        station.send_signal(SIGTERM);
        EXPECT_EQ(station.wait_exit(60s), 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    return support::private_network_test_main(argc, argv, {kNeighbour});
}
