#include "core/printer/durable/list.h"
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

struct RasterPages {
    int pages = 0;
    cups_page_header2_t last{};
    std::vector<unsigned char> dots;  // the last page's
};

RasterPages read_raster(const std::string& data) {
    struct Reader {
        const std::string& data;
        std::size_t at = 0;
    } reader{data};
    auto read = [](void* ctx, unsigned char* buf, size_t n) -> ssize_t {
        auto* r = static_cast<Reader*>(ctx);
        n = std::min(n, r->data.size() - r->at);
        std::memcpy(buf, r->data.data() + r->at, n);
        r->at += n;
        return static_cast<ssize_t>(n);
    };
    RasterPages out;
    cups_raster_t* raster = cupsRasterOpenIO(read, &reader, CUPS_RASTER_READ);
    if (!raster) return out;
    cups_page_header2_t next;
    while (cupsRasterReadHeader2(raster, &next)) {
        ++out.pages;
        out.last = next;
        out.dots.resize(std::size_t{next.cupsBytesPerLine} * next.cupsHeight);
        cupsRasterReadPixels(raster, out.dots.data(), static_cast<unsigned>(out.dots.size()));
    }
    cupsRasterClose(raster);
    return out;
}

bool black(const RasterPages& r, unsigned x, unsigned y) {
    return r.dots.at(std::size_t{y} * r.last.cupsBytesPerLine + x / 8) & (0x80u >> (x % 8));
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

TEST_F(CupsDelivery, AStoppedQueueRefusesTheLabelAtOnceAndKeepsNoJob) {
    support::LoopbackPrinter printer;
    cups->add_raw_queue("Held", printer.port());
    ASSERT_EQ(cups->run_tool("cupsdisable", {"Held"}).first, 0);
    struct Case {
        const char* what;
        TransportResult<SendResult> sent;
        const char* prefix;
    } cases[] = {
        {"raw", spooler::print_raw(config(system_printer("Held")), bytes("^XA^XZ")),
         "Windows spooler StartDocPrinterW: CUPS queue Held is stopped"},
        {"bitmap",
         spooler::print_bitmap(config(system_printer("Held")), 8, 1, Bytes{0xFF}, std::nullopt),
         "Windows printer StartDocW: CUPS queue Held is stopped"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.sent) << c.what;
        EXPECT_TRUE(c.sent.error().message.starts_with(c.prefix))
            << c.what << ": " << c.sent.error().message;
        EXPECT_FALSE(c.sent.error().uncertain) << c.what;
    }
    // Through the print queue the label's job failed with that cause: nothing left the station,
    // so it is no "may have printed".
    auto queued = submit_raw(*state, sink, config(system_printer("Held")), bytes("^XA^XZ"));
    ASSERT_FALSE(queued);
    EXPECT_FALSE(queued.error().uncertain) << queued.error().text;
    auto stored = durable::list_jobs(state->store(), std::nullopt, std::nullopt);
    ASSERT_TRUE(stored && stored->size() == 1u);
    EXPECT_EQ((*stored)[0].state, "failed");
    EXPECT_EQ((*stored)[0].last_error, queued.error().text);
    EXPECT_TRUE(jobs_on("Held").empty());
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
    const auto [pages, header, dots] = read_raster(got[0]);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(header.cupsWidth, 9u);
    EXPECT_EQ(header.cupsHeight, 2u);
    EXPECT_EQ(header.cupsBitsPerPixel, 1u);
    EXPECT_EQ(dots, (std::vector<unsigned char>{0xFF, 0x80, 0xFF, 0x80}));
}

TEST_F(CupsDelivery, PalletSheetIsScaledOntoTheQueuesPaperAtItsResolution) {
    support::LoopbackPrinter printer;
    cups->add_raw_queue("Office", printer.port(),
                        {"media-default=iso_a4_210x297mm", "printer-resolution-default=300dpi"});
    DriverPageRequest page;
    page.config = system_printer("Office");
    page.width_dots = 8;
    page.height_dots = 12;
    page.data_base64 = encode_base64(Bytes(12, 0xAA).data(), 12);  // columns 0, 2, 4, 6 black
    page.page_width_mm = 210;
    page.page_height_mm = 297;
    page.margins_mm = {10, 10, 10, 10};
    page.fit_mode = "fit-printable";
    auto receipt = submit_driver_page(*state, sink, page);
    ASSERT_TRUE(receipt) << receipt.error().text;
    const auto jobs = jobs_on("Office");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].title, "Morvenkast pallet sheet");

    const auto got = printer.connections();
    ASSERT_EQ(got.size(), 1u);
    const auto sheet = read_raster(got[0]);
    EXPECT_EQ(sheet.pages, 1);
    // A4 at 300 dpi; 10 mm margins are 118 dots, leaving 2244 x 3272; the 8 x 12 bitmap
    // scales by 3272 / 12 to 2181 x 3272 and is centred across: x = 118 + (2244 - 2181) / 2.
    EXPECT_EQ(sheet.last.cupsWidth, 2480u);
    EXPECT_EQ(sheet.last.cupsHeight, 3508u);
    EXPECT_EQ(sheet.last.HWResolution[0], 300u);
    EXPECT_TRUE(black(sheet, 149, 118));
    EXPECT_FALSE(black(sheet, 148, 118));
    EXPECT_FALSE(black(sheet, 149, 117));
    EXPECT_TRUE(black(sheet, 149, 118 + 3271));
    EXPECT_FALSE(black(sheet, 149, 118 + 3272));
    EXPECT_FALSE(black(sheet, 149 + 300, 118));  // about 273 dots per column: column 1 white
    EXPECT_TRUE(black(sheet, 149 + 600, 118));   // column 2 black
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
