// Killing the station at random moments of the pack road: after every restart each recorded
// pack has its durable label job (they commit together), nothing is recorded without one, and
// no label reaches the printer twice.
#include "platform/process/process.h"
#include "tests/native/native_print/print_fixture.h"

#include <random>
#include <thread>

namespace native_print::test {
namespace {

using namespace std::chrono_literals;
namespace proc = platform::process;

constexpr int kKills = 24;

std::size_t occurrences(const std::string& haystack, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1))
        ++n;
    return n;
}

bool wait_file(const std::filesystem::path& f) {
    for (int i = 0; i < 5000 && !std::filesystem::exists(f); ++i) std::this_thread::sleep_for(2ms);
    return std::filesystem::exists(f);
}

class PackCrash : public PrintFixture {};

TEST_F(PackCrash, EveryRecordedPackKeepsItsLabelJobAndNoLabelPrintsTwice) {
    use_numbered_barcode();
    services_.station->shutdown();
    services_ = {};

    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> moment_ms(0, 120);
    for (int run = 0; run < kKills; ++run) {
        const auto ready = dir_.path() / ("ready-" + std::to_string(run));
        auto child =
            proc::spawn(NATIVE_PRINT_CRASH_CHILD, {.args = {dir_.path().string(), ready.string()}});
        ASSERT_TRUE(child) << child.error().text;
        ASSERT_TRUE(wait_file(ready)) << "run " << run << " never started";
        std::this_thread::sleep_for(std::chrono::milliseconds(moment_ms(random)));
        ASSERT_TRUE(child->kill());
        auto ended = child->wait_for(10s);
        ASSERT_TRUE(ended);
    }

    // One more start delivers what the last run left queued.
    station::StationOptions options;
    options.data_dir = dir_.path();
    options.events = events_;
    auto reopened = station::Station::open(std::move(options));
    ASSERT_TRUE(reopened) << reopened.error().text;
    services_ = {*reopened, std::make_shared<PrintState>(dir_.path())};
    ASSERT_TRUE(services_.station->start_recovery());
    for (int i = 0; i < 2500 && !rows("SELECT id FROM printer_delivery_jobs WHERE state IN "
                                      "('queued', 'sending')")
                                     .empty();
         ++i)
        std::this_thread::sleep_for(4ms);

    const auto packs = rows("SELECT id, barcode_value FROM pack ORDER BY id");
    ASSERT_FALSE(packs.empty()) << "no run got as far as recording a pack";
    EXPECT_TRUE(rows("SELECT p.id FROM pack p LEFT JOIN printer_delivery_jobs j ON "
                     "j.idempotency_key = 'native-pack:' || p.id WHERE j.id IS NULL")
                    .empty())
        << "a pack was recorded without its label job";
    EXPECT_TRUE(rows("SELECT j.id FROM printer_delivery_jobs j LEFT JOIN pack p ON "
                     "j.idempotency_key = 'native-pack:' || p.id WHERE p.id IS NULL")
                    .empty())
        << "a label job exists for a pack that was never recorded";
    EXPECT_TRUE(rows("SELECT idempotency_key FROM printer_delivery_jobs GROUP BY "
                     "idempotency_key HAVING COUNT(*) > 1")
                    .empty());
    const std::string received = printer_.received();
    for (const auto& pack : packs) {
        const std::string barcode = pack["barcode_value"].get<std::string>();
        const auto state = rows(
            "SELECT state FROM printer_delivery_jobs WHERE idempotency_key "
            "= 'native-pack:" +
            pack["id"].dump() + "'");
        ASSERT_EQ(state.size(), 1u);
        SCOPED_TRACE(barcode + " " + state[0]["state"].get<std::string>());
        EXPECT_LE(occurrences(received, "^FD" + barcode), 1u);
        if (state[0]["state"] == "accepted") {
            EXPECT_EQ(occurrences(received, "^FD" + barcode), 1u);
        }
        EXPECT_NE(state[0]["state"], "queued");
    }
}

}  // namespace
}  // namespace native_print::test
