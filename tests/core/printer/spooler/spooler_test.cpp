/*
 * Checks job naming and page placement as pure calculations, then prints through a spooler whose
 * printers are folders inside a temporary directory. The fixture points the spooler at that
 * directory through an environment variable and creates two queues, so each test submits a job and
 * then reads the resulting document back from the queue's folder. Submissions that go through the
 * shared transport state return a receipt whose durable job id must reappear in the document's
 * name. Direct calls to the raw printing function skip that state and show the spooler's own
 * errors.
 */
#include "core/printer/spooler/spooler.h"
#include "core/printer/payloads.h"
#include "core/printer/status/query.h"
#include "platform/spooler/spooler.h"
#include "tests/core/printer/printer_test_support.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using namespace printer;
using namespace printer_test;

// A job's name is its document's and its job key: the key always whole, the whole within what
// the spooler keeps, and a document name too long for both cut between characters.
TEST(JobName, KeepsTheKeyWholeWithinTheSpoolersLimit) {
    // The key is 36 bytes long and a space precedes it. A document name cut to 218 bytes therefore
    // gives 218 + 1 + 36 = 255 bytes in all.
    const std::string key = "0b7c6c1e-1d52-4c1a-9a43-5f2d1e0c9a01";
    const std::string long_latin(300, 'a');
    // 150 two-byte letters make 300 bytes. Cut at 218 bytes they end exactly after the 109th
    // letter. With a one-byte "x" in front, 218 would fall inside a letter, so the cut moves back
    // to 217: the "x" and 216 bytes of whole letters.
    std::string long_cyrillic;
    for (int i = 0; i < 150; ++i) long_cyrillic += "Я";  // two bytes each
    const struct {
        std::string document, expected;
    } cases[] = {
        {"Morvenkast RAW label", "Morvenkast RAW label " + key},
        {"", " " + key},
        {long_latin, std::string(218, 'a') + " " + key},
        {long_cyrillic, long_cyrillic.substr(0, 218) + " " + key},
        {"x" + long_cyrillic, "x" + long_cyrillic.substr(0, 216) + " " + key},
    };
    for (const auto& c : cases) {
        const std::string name = spooler::job_name(c.document, key);
        EXPECT_EQ(name, c.expected) << c.document.size();
        EXPECT_LE(name.size(), spooler::kJobNameLimit);
        // An empty document name still leaves the separating space, so the key can be found the
        // same way at the end of every name here.
        EXPECT_TRUE(name.ends_with(" " + key));
    }
}

// Margins become dots first: 10 mm at 300 dpi is 118, leaving 2164 by 3064 of 2400 by 3300. The
// 800 by 1200 bitmap grows by the smaller ratio, 3064 / 1200, to 2043 by 3064, and half the spare
// width puts x at 118 + 60 = 178. In the "actual-size" case the page less its margins, 90 by 140
// mm, limits the bitmap instead, giving 992 by 1654 centred in the printable area.
TEST(PagePlacement, CentresTheScaledBitmapInThePrintableArea) {
    struct Case {
        std::uint32_t bw, bh;
        std::int32_t pw, ph, dpi;
        PageMetadata page;
        spooler::PagePlacement expected;
    } cases[] = {
        {832,
         1200,
         832,
         1200,
         203,
         {832, 1200, 104, 150, {}, "fit-printable", "x"},
         {0, 0, 832, 1200}},
        {800,
         1200,
         2400,
         3300,
         300,
         {800, 1200, 210, 297, {10, 10, 10, 10}, "fit-printable", "x"},
         {178, 118, 2043, 3064}},
        {600,
         1000,
         2400,
         3300,
         300,
         {600, 1000, 100, 150, {5, 5, 5, 5}, "actual-size", "x"},
         {704, 823, 992, 1654}},
    };
    for (const auto& c : cases) {
        auto placed = spooler::place_page(c.bw, c.bh, c.pw, c.ph, c.dpi, c.dpi, c.page);
        ASSERT_TRUE(placed) << placed.error().text;
        EXPECT_EQ(*placed, c.expected) << c.bw << "x" << c.bh;
    }
    // Two 30 mm margins on one axis take 354 dots each at 300 dpi, 708 together, more than the 600
    // the printer offers.
    PageMetadata wide{100, 100, 210, 297, {0, 30, 0, 30}, "fit-printable", "x"};
    EXPECT_EQ(spooler::place_page(100, 100, 600, 600, 300, 300, wide).error().text,
              "page margins exceed the printer printable area");
    // The same oversized margins with one resolution at zero report the metrics instead, so the
    // metrics are checked before the margins are converted with them.
    EXPECT_EQ(spooler::place_page(100, 100, 600, 600, 300, 0, wide).error().text,
              "Windows printer returned invalid page metrics");
}

class SpoolerPrintingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto s = init_transport_state(wal_database(dir.path()));
        ASSERT_TRUE(s);
        state = *s;
        // This queue is the default one, so jobs without a usable driver name land here. Its
        // resolution also shows up in the status test's details.
        zebra = spool_printer(
            spool.path(), "Zebra ZD421",
            {{"default", true}, {"dpiX", 203}, {"dpiY", 203}, {"horzRes", 832}, {"vertRes", 1218}});
        office =
            spool_printer(spool.path(), "Office",
                          {{"dpiX", 300}, {"dpiY", 300}, {"horzRes", 2400}, {"vertRes", 3300}});
    }
    // A null name leaves driverName out of the configuration altogether, while an empty one writes
    // it as empty text. The raw tests use both forms to reach the default printer.
    json::Json driver(const char* name) {
        json::Json j = {{"id", "d1"}, {"connection", "windows_driver"}};
        if (name) j["driverName"] = name;
        return j;
    }

    support::TempDir dir, spool;
    // Must stay declared after the spool directory: members are built in declaration order and
    // this one reads the directory's path. In reverse order it is also destroyed before that
    // directory.
    support::ScopedEnv env{platform::spooler::kSpoolDirEnv, spool.path().c_str()};
    std::filesystem::path zebra, office;
    SharedTransportState state;
    SharedSink sink = std::make_shared<common::NullEventSink>();
};

TEST_F(SpoolerPrintingTest, Raw_GoesToTheDefaultPrinterUnchanged) {
    auto receipt = submit_raw(*state, sink, config(driver("")), bytes("^XA^FDraw^XZ"));
    ASSERT_TRUE(receipt) << receipt.error().text;
    EXPECT_EQ(receipt->delivery_state, "spooler-accepted");
    EXPECT_EQ(receipt->confirmation_mode, "windows-spooler");
    // The key records that the default was asked for, not the name of the queue that took the job.
    EXPECT_EQ(receipt->physical_key, "spooler:<default>");
    const auto docs = spooled_documents(zebra);
    ASSERT_EQ(docs.size(), 1u);
    // Asserted before the name is compared, because the next expectation dereferences the optional
    // id.
    ASSERT_TRUE(receipt->durable_job_id);
    EXPECT_EQ(docs[0].filename(),
              "000001 Morvenkast RAW label " + *receipt->durable_job_id + ".raw");
    EXPECT_EQ(support::read_text(docs[0]), "^XA^FDraw^XZ");
}

TEST_F(SpoolerPrintingTest, Raw_SpoolerFailuresNameTheirCall) {
    // Removing the folder of the only default queue leaves the spooler with no default printer to
    // report.
    std::filesystem::remove_all(zebra);
    auto none = spooler::print_raw(config(driver(nullptr)), bytes("x"));
    ASSERT_FALSE(none);
    EXPECT_TRUE(none.error().message.starts_with("Windows spooler GetDefaultPrinterW: "));
    // The queue takes two bytes at most, so a write of four comes up short. That must be an error,
    // not a timeout, and the folder must hold no partial document afterwards.
    spool_printer(spool.path(), "Short", {{"writeLimit", 2}});
    auto short_write = spooler::print_raw(config(driver("Short")), bytes("abcd"));
    ASSERT_FALSE(short_write);
    EXPECT_TRUE(short_write.error().message.starts_with("Windows spooler WritePrinter: "));
    EXPECT_FALSE(short_write.error().timed_out);
    EXPECT_TRUE(spooled_documents(spool.path() / "Short").empty());
    EXPECT_TRUE(spooler::print_raw(config(driver("Nowhere")), bytes("x"))
                    .error()
                    .message.starts_with("Windows spooler OpenPrinterW: "));
}

TEST_F(SpoolerPrintingTest, Bitmap_AndPage_AreDrawnWhereThePlacementSays) {
    // 9 x 2 dots: two bytes per row.
    auto bitmap = submit_driver_bitmap(*state, sink, driver("Zebra ZD421"), 9, 2, "/4D/gA==");
    ASSERT_TRUE(bitmap) << bitmap.error().text;
    // Nine dots round up to two bytes per row, and two rows make the four bytes counted here.
    EXPECT_EQ(bitmap->bytes, 4u);

    DriverPageRequest page;
    // The queue was created as "Office". The lower-case name here, like the padded and capitalised
    // fit mode below, must still be recognised.
    page.config = driver("office");
    page.width_dots = 8;
    page.height_dots = 12;
    // Eight dots fill one byte per row, so twelve rows need exactly twelve bytes.
    page.data_base64 = encode_base64(Bytes(12, 0xAA).data(), 12);
    page.page_width_mm = 210;
    page.page_height_mm = 297;
    page.margins_mm = {10, 10, 10, 10};
    page.fit_mode = " Fit-Printable ";
    auto printed = submit_driver_page(*state, sink, page);
    ASSERT_TRUE(printed) << printed.error().text;

    auto label = *json::parse(support::read_text(spooled_documents(zebra).at(0)));
    EXPECT_EQ(label["documentName"], "Morvenkast bitmap label " + bitmap->durable_job_id.value());
    EXPECT_EQ(label["pages"][0]["drawWidth"], 9);
    EXPECT_EQ(label["pages"][0]["rows"], "/4D/gA==");
    auto sheet = *json::parse(support::read_text(spooled_documents(office).at(0)));
    EXPECT_EQ(sheet["documentName"], "Morvenkast pallet sheet " + printed->durable_job_id.value());
    // An 8 by 12 bitmap has the proportions of the 800 by 1200 placement case, so it gets the same
    // rectangle: 121 spare dots halve to 60 in integer division, and x is 178.
    EXPECT_EQ(sheet["pages"][0]["x"], 118 + (2164 - 2043) / 2);
    EXPECT_EQ(sheet["pages"][0]["drawHeight"], 3064);
    // Pages and bitmaps have separate counters, so one job of each kind raises each by one.
    EXPECT_EQ(transport_summary(*state).driver_page_jobs, 1u);
    EXPECT_EQ(transport_summary(*state).driver_bitmap_jobs, 1u);
}

TEST_F(SpoolerPrintingTest, Status_ReadsTheQueueFlagsAndDriverResolution) {
    auto ready = status::query_status(config(driver("Zebra ZD421")));
    ASSERT_TRUE(ready) << ready.error().message;
    EXPECT_EQ(ready->status, "ready");
    EXPECT_EQ(ready->details, (std::vector<std::string>{"Windows print queue Zebra ZD421 is ready",
                                                        "Windows driver DPI: 203"}));
    // The queue's flags are a 32-bit value, and the report shows them as four raw bytes even when
    // none is set.
    EXPECT_EQ(ready->raw_response_hex, "00 00 00 00");
    EXPECT_EQ(ready->response_bytes, 4u);
    spool_printer(spool.path(), "Offline", {{"status", 0x80}});
    EXPECT_EQ(status::query_status(config(driver("Offline")))->status, "offline");
}

}  // namespace
