// The real web station with a desktop session's 1,024 descriptors and a line packing every second,
// beside a neighbour that opens connections to port 5556 as fast as it can and holds each until
// the station ends it: every pack gets its label. The test runs in a network namespace of its own,
// where 192.0.2.10 is a host of the plant's network that the station refuses.

#include "core/encoding/base64.h"
#include "core/ingress/ingress.h"
#include "tests/support/connection_flood.h"
#include "tests/support/hostile_sync.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/private_network.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unified_document.h"
#include "tests/support/wait_until.h"
#include "tests/support/webview_station.h"
#include "tests/webview/commands/station_data.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

constexpr const char* kNeighbour = "192.0.2.10";
constexpr std::uint16_t kIngressPort = 5556;
// A neighbour's connections a second: several times what took a station's descriptors before
// its listener bounded them (about 450 a second, each held until the station ended it), and
// within what a machine shared with other tests can give it for the length of the line.
constexpr int kFloodRate = 2000;
constexpr int kPacks = 8;

std::string zpl_label(const std::string& text) {
    return "^XA^FO20,20^FD" + text + "^FS^XZ";
}

TEST(StationFlood, EveryPackIsLabelledWhileANeighbourFloodsTheSyncPort) {
    // The station starts under a desktop session's soft limit and takes the hard one; the
    // flood's own connections need more descriptors than that session gives.
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    ASSERT_GE(files.rlim_max, 8192u) << "too few descriptors for the flood";
    rlimit session = files;
    session.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &session), 0);
    support::TempDir dir;
    support::LoopbackPrinter printer;
    support::WebviewStation station(commands_test::kProgram, dir.path(),
                                    {{"MORVENKAST_INGRESS_PORT", std::to_string(kIngressPort)}});
    files.rlim_cur = files.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
    ASSERT_TRUE(station.ready()) << station.output();
    EXPECT_EQ(support::descriptor_limits(station.pid()).soft, files.rlim_max);
    // The station server's catalogue: its snapshot is larger than a reader's window.
    const Json catalogue = support::make_unified_document();
    ASSERT_EQ(support::push_sync_document(kIngressPort, catalogue), 200);
    const Json product = catalogue["payload"]["nomenclature"][0]["id"];
    // A session that allows the station no more than 1,024.
    ASSERT_TRUE(support::limit_descriptors(station.pid(), 1024));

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
    int packs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        support::ConnectionFlood flood({.port = kIngressPort,
                                        .source_ip = c.source,
                                        .target_ip = c.source,
                                        .request = c.request,
                                        .receive_buffer = 4096,
                                        .threads = 48,
                                        .most_per_second = kFloodRate});
        // The flood has made more connections than the station has descriptors.
        ASSERT_TRUE(support::wait_until([&] { return flood.connected() >= 4096; }, 120s))
            << "the flood made " << flood.connected() << " connections";
        std::size_t most_held = 0;
        std::size_t most_open = 0;
        std::vector<std::string> failures;
        for (int i = 0; i < kPacks; ++i) {
            ++packs;
            const std::string number = "F-" + std::to_string(packs);
            auto recorded = station.call("desktop_record_pack", {{"number", number},
                                                                 {"box_number", "1"},
                                                                 {"nomenclature_id", product},
                                                                 {"weight_netto", 0.75},
                                                                 {"weight_brutto", 0.8},
                                                                 {"barcode_value", number}});
            if (recorded["ok"] != true) {
                failures.push_back(number + " not recorded: " + recorded.dump());
                continue;
            }
            const Json config = {
                {"id", "pack"},
                {"name", "Line"},
                {"connection", "tcp"},
                {"ip", "127.0.0.1"},
                {"port", printer.port()},
                {"protocol", "zpl"},
                {"jobIdempotencyKey", "record-pack:" + recorded["value"]["packId"].dump()}};
            auto printed = station.call(
                "desktop_printer_send_raw",
                {{"config", config}, {"dataBase64", encoding::base64_encode(zpl_label(number))}});
            if (printed["ok"] != true) failures.push_back(number + ": " + printed.dump());
            most_held = std::max(most_held, support::held_connections(kIngressPort, station.pid()));
            most_open = std::max(most_open, support::open_descriptors(station.pid()));
            // The line's pace: the next item a second later.
            std::this_thread::sleep_for(1s);
        }
        EXPECT_TRUE(failures.empty())
            << failures.size() << " of " << kPacks << " labels failed with up to " << most_open
            << " descriptors open, the first: " << failures.front();
        EXPECT_LE(most_held, c.most_held);
        EXPECT_GT(flood.ended(), 0u) << "the station ended none of the flood's connections";
    }
    // Every label reached the printer, once.
    for (int i = 1; i <= packs; ++i) {
        const std::string label = zpl_label("F-" + std::to_string(i));
        const std::string data = printer.print_data();
        const auto at = data.find(label);
        EXPECT_NE(at, std::string::npos) << label;
        if (at != std::string::npos) {
            EXPECT_EQ(data.find(label, at + 1), std::string::npos) << label << " printed twice";
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    return support::private_network_test_main(argc, argv, {kNeighbour});
}
