#include "core/printer/payloads.h"
#include "core/printer/spooler/spooler.h"
#include "core/printer/status/query.h"
#include "core/printer/transport_state.h"
#include "tests/core/printer/printer_test_support.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/private_cups.h"

#include <cups/cups.h>
#include <cups/raster.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace printer;
using namespace printer_test;

struct SeenJob {
    std::string title, format;
    ipp_jstate_t state;
};

// Every job the scheduler remembers on a queue.
std::vector<SeenJob> jobs_on(const std::string& queue) {
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
    std::vector<SeenJob> out;
    for (int i = 0; i < n; ++i) out.push_back({jobs[i].title, jobs[i].format, jobs[i].state});
    cupsFreeJobs(n, jobs);
    return out;
}

class CupsDelivery : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { cups = new support::PrivateCups(); }
    static void TearDownTestSuite() {
        delete cups;
        cups = nullptr;
    }
    void SetUp() override {
        auto s = init_transport_state(wal_database(dir.path()));
        ASSERT_TRUE(s);
        state = *s;
    }
    static json::Json system_printer(const std::string& queue) {
        return {{"id", "s1"}, {"connection", "windows_driver"}, {"driverName", queue}};
    }

    static support::PrivateCups* cups;
    support::TempDir dir;
    SharedTransportState state;
    SharedSink sink = std::make_shared<common::NullEventSink>();
};
support::PrivateCups* CupsDelivery::cups = nullptr;

TEST_F(CupsDelivery, PackLabelArrivesByteForByteAndIsPrintedOnceCupsCompletesIt) {
    support::LoopbackPrinter printer;
    cups->add_raw_queue("ZPL", printer.port());
    const std::string label =
        "^XA^CI28^PW832^LL1218\r\n^FO40,40^A0N,40,40^FDКоробка 000123 / 12.5 kg^FS\r\n"
        "^FO40,120^BY3^BCN,120,Y,N,N^FD(01)04601234567893(3103)012500^FS\r\n^PQ1^XZ\r\n";
    auto receipt = submit_raw(*state, sink, config(system_printer("ZPL")), bytes(label));
    ASSERT_TRUE(receipt) << receipt.error().text;
    EXPECT_EQ(receipt->bytes, label.size());
    EXPECT_EQ(receipt->delivery_state, "spooler-accepted");
    // The answer came only after CUPS had finished the job, so the printer holds it whole.
    EXPECT_EQ(printer.connections(), std::vector<std::string>{label});
    const auto jobs = jobs_on("ZPL");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].state, IPP_JSTATE_COMPLETED);
    EXPECT_EQ(jobs[0].title, spooler::kRawDocumentName);
    EXPECT_EQ(jobs[0].format, "application/vnd.cups-raw");
}

TEST_F(CupsDelivery, AnUnansweringPrinterGivesNoPrintedLabel) {
    support::LoopbackPrinter silent;
    silent.refuse();
    cups->add_raw_queue("Dead", silent.port());
    auto sent = spooler::print_raw(config(system_printer("Dead")), bytes("^XA^FDx^FS^XZ"),
                                   std::chrono::seconds(2));
    ASSERT_FALSE(sent);
    EXPECT_TRUE(
        sent.error().message.starts_with("DELIVERY_UNCERTAIN: Windows spooler EndDocPrinter: "))
        << sent.error().message;
    EXPECT_TRUE(sent.error().message.ends_with("; automatic replay suppressed"));
    const auto jobs = jobs_on("Dead");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].state, IPP_JSTATE_CANCELED);
    EXPECT_EQ(silent.received(), "");
}

TEST_F(CupsDelivery, DriverBitmapReachesCupsAsOneRasterJobOfItsDots) {
    support::LoopbackPrinter printer;
    cups->add_raw_queue("Bitmaps", printer.port());
    // 9 x 2 dots: rows FF 80 and FF 80, the ninth dot black in both.
    auto receipt = submit_driver_bitmap(*state, sink, system_printer("Bitmaps"), 9, 2, "/4D/gA==");
    ASSERT_TRUE(receipt) << receipt.error().text;
    const auto jobs = jobs_on("Bitmaps");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].state, IPP_JSTATE_COMPLETED);
    EXPECT_EQ(jobs[0].title, spooler::kBitmapDocumentName);
    EXPECT_EQ(jobs[0].format, "image/pwg-raster");

    // A raw queue passes the raster through unchanged: read it back as the printer got it.
    const auto got = printer.connections();
    ASSERT_EQ(got.size(), 1u);
    struct Reader {
        const std::string& data;
        std::size_t at = 0;
    } reader{got[0]};
    auto read = [](void* ctx, unsigned char* buf, size_t n) -> ssize_t {
        auto* r = static_cast<Reader*>(ctx);
        n = std::min(n, r->data.size() - r->at);
        std::memcpy(buf, r->data.data() + r->at, n);
        r->at += n;
        return static_cast<ssize_t>(n);
    };
    cups_raster_t* raster = cupsRasterOpenIO(read, &reader, CUPS_RASTER_READ);
    ASSERT_NE(raster, nullptr);
    cups_page_header2_t header, next;
    int pages = 0;
    std::vector<unsigned char> dots;
    while (cupsRasterReadHeader2(raster, &next)) {
        ++pages;
        header = next;
        dots.resize(header.cupsBytesPerLine * header.cupsHeight);
        cupsRasterReadPixels(raster, dots.data(), static_cast<unsigned>(dots.size()));
    }
    cupsRasterClose(raster);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(header.cupsWidth, 9u);
    EXPECT_EQ(header.cupsHeight, 2u);
    EXPECT_EQ(header.cupsBitsPerPixel, 1u);
    EXPECT_EQ(dots, (std::vector<unsigned char>{0xFF, 0x80, 0xFF, 0x80}));
}

TEST_F(CupsDelivery, StatusQueryReportsTheQueueState) {
    support::LoopbackPrinter printer;
    cups->add_raw_queue("Watched", printer.port());
    auto ready = status::query_status(config(system_printer("Watched")));
    ASSERT_TRUE(ready) << ready.error().message;
    EXPECT_EQ(ready->status, "ready");
    ASSERT_EQ(cups->run_tool("cupsdisable", {"Watched"}).first, 0);
    auto paused = status::query_status(config(system_printer("Watched")));
    ASSERT_TRUE(paused) << paused.error().message;
    EXPECT_EQ(paused->status, "paused");
}

}  // namespace

int main(int argc, char** argv) {
    return support::private_cups_test_main(argc, argv);
}
