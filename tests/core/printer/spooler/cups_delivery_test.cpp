#include "core/printer/durable/list.h"
#include "core/printer/durable/spooler_cancels.h"
#include "core/printer/durable_recovery.h"
#include "core/printer/payloads.h"
#include "core/printer/spooler/spooler.h"
#include "core/printer/status/query.h"
#include "core/printer/transport_state.h"
#include "platform/spooler/spooler.h"
#include "tests/core/printer/printer_test_support.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/private_cups.h"

#include <cups/cups.h>
#include <cups/raster.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

using namespace printer;
using namespace printer_test;

struct SeenJob {
    std::string title, format;
    ipp_jstate_t state;
    int id;
};

// Every job the scheduler remembers on a queue.
std::vector<SeenJob> jobs_on(const std::string& queue) {
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
    std::vector<SeenJob> out;
    for (int i = 0; i < n; ++i)
        out.push_back({jobs[i].title, jobs[i].format, jobs[i].state, jobs[i].id});
    cupsFreeJobs(n, jobs);
    return out;
}

// Polls until `done` holds; false after a minute.
template <class Done>
bool eventually(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::optional<ipp_jstate_t> only_job_state(const std::string& queue) {
    const auto jobs = jobs_on(queue);
    if (jobs.size() != 1) return std::nullopt;
    return jobs[0].state;
}

// The job's "job-cancel-after", 0 when it has none.
int cancel_after(int job_id) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 "ipp://localhost/");
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    ipp_attribute_t* a =
        response ? ippFindAttribute(response, "job-cancel-after", IPP_TAG_INTEGER) : nullptr;
    const int seconds = a ? ippGetInteger(a, 0) : 0;
    ippDelete(response);
    return seconds;
}

std::size_t kept_cancels(PrinterTransportState& s) {
    auto kept = durable::spooler_cancels(s.store());
    return kept ? kept->size() : 999;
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
    // Named by the label's own job, whatever other station or client prints to the queue.
    ASSERT_TRUE(receipt->durable_job_id);
    EXPECT_EQ(jobs[0].title,
              spooler::job_name(spooler::kRawDocumentName, *receipt->durable_job_id));
    EXPECT_EQ(jobs[0].title,
              std::string(spooler::kRawDocumentName) + " " + *receipt->durable_job_id);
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
    // Cancelled for sure: nothing is left at the scheduler to come out later.
    EXPECT_FALSE(spooler_cancel_kept(sent.error().message)) << sent.error().message;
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

// A queue that holds every job reached the station's label: the label is told held by the queue
// (cancelled there, not printed) as soon as the queue is seen to hold it, well within the
// station's wait, not its printer unreachable. The job is failed, so the queue's retry and a
// repeat are tried at once: held again while the queue holds jobs, printed once it lets them go.
TEST_F(CupsDelivery, AJobTheQueueHeldIsToldHeldAndARepeatAfterItIsTried) {
    support::LoopbackPrinter printer;
    cups->add_raw_queue("Holding", printer.port(), {"job-hold-until-default=indefinite"});
    const std::string label = "^XA^FDheld^FS^XZ";
    const auto told_held = [&](const PrintOutcome& outcome, const char* what) {
        ASSERT_FALSE(outcome) << what << ": accepted";
        EXPECT_FALSE(outcome.error().uncertain) << what << ": " << outcome.error().text;
        EXPECT_NE(outcome.error().text.find("was held by the queue for"), std::string::npos)
            << what << ": " << outcome.error().text;
        EXPECT_NE(outcome.error().text.find("ms and not printed"), std::string::npos)
            << what << ": " << outcome.error().text;
        EXPECT_EQ(outcome.error().text.find("unreachable"), std::string::npos)
            << what << ": " << outcome.error().text;
    };
    const auto started = std::chrono::steady_clock::now();
    auto held = submit_raw(*state, sink, config(system_printer("Holding")), bytes(label));
    // The station's wait is for a printer that takes long; a queue that holds the job is not one.
    EXPECT_LT(std::chrono::steady_clock::now() - started, spooler::kJobWait);
    told_held(held, "the label");
    auto stored = durable::list_jobs(state->store(), std::nullopt, std::nullopt);
    ASSERT_TRUE(stored && stored->size() == 1u);
    EXPECT_EQ((*stored)[0].state, "failed");
    // The queue's retry is the same label again: held again, told so, nothing printed.
    told_held(retry_and_dispatch(*state, sink, (*stored)[0].job_id), "the queue's retry");
    EXPECT_TRUE(printer.connections().empty());
    ASSERT_EQ(
        cups->run_tool("lpadmin", {"-p", "Holding", "-o", "job-hold-until-default=no-hold"}).first,
        0);
    auto again = submit_raw(*state, sink, config(system_printer("Holding")), bytes(label));
    ASSERT_TRUE(again) << again.error().text;
    EXPECT_EQ(printer.connections(), std::vector<std::string>{label});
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
    ASSERT_TRUE(receipt->durable_job_id);
    EXPECT_EQ(jobs[0].title,
              spooler::job_name(spooler::kBitmapDocumentName, *receipt->durable_job_id));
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
    ASSERT_TRUE(receipt->durable_job_id);
    EXPECT_EQ(jobs[0].title, "Morvenkast pallet sheet " + *receipt->durable_job_id);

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

// A short wait for the tests that must outlast it; the station's own is 40 s.
constexpr std::chrono::seconds kShortWait{3};

TEST_F(CupsDelivery,
       AJobGivenUpWhileTheSchedulerIsDownIsCancelledOnceItIsBackAcrossAStationRestart) {
    support::LoopbackPrinter printer;
    printer.refuse();  // the job stays with CUPS, its backend trying the printer
    cups->add_raw_queue("Late", printer.port());
    std::optional<TransportResult<SendResult>> sent;
    std::thread station([&, keeper = state->cancel_keeper()] {
        sent = spooler::print_raw(config(system_printer("Late")), bytes("^XA^FDlate^FS^XZ"),
                                  kShortWait, [&](const SpoolerCancel& c) { keeper->keep(c); });
    });
    ASSERT_TRUE(eventually([] { return only_job_state("Late") == IPP_JSTATE_PROCESSING; }));
    const int job_id = jobs_on("Late").at(0).id;
    EXPECT_EQ(cancel_after(job_id), 3);  // CUPS ends it by itself after the station's wait
    cups->stop_scheduler();
    station.join();
    ASSERT_TRUE(sent && !*sent);
    EXPECT_TRUE(sent->error().uncertain) << sent->error().message;
    EXPECT_NE(sent->error().message.find("cancelling it failed"), std::string::npos)
        << sent->error().message;
    // The operator is told the label may still come out once the scheduler is back.
    EXPECT_TRUE(spooler_cancel_kept(sent->error().message)) << sent->error().message;

    // The station stops before the scheduler is back; the cancel waits in the print store.
    ASSERT_TRUE(eventually([&] { return kept_cancels(*state) == 1; }));
    state.reset();
    auto restarted = init_transport_state(wal_database(dir.path()));
    ASSERT_TRUE(restarted);
    EXPECT_EQ(kept_cancels(**restarted), 1u);
    cups->start_scheduler();
    ASSERT_TRUE(start_recovery_worker(*restarted, sink));
    EXPECT_TRUE(eventually([&] { return kept_cancels(**restarted) == 0; }));
    EXPECT_TRUE(eventually([] { return only_job_state("Late") == IPP_JSTATE_CANCELED; }));
    EXPECT_EQ(printer.received(), "");
}

TEST_F(CupsDelivery, ASchedulerThatComesBackBeforeAnyCancelReachesItPrintsTheJobAgain) {
    // What the station cannot prevent: CUPS starts the jobs of its spool again the moment it
    // comes back, whatever their time limit (it counts from each start), before any client can
    // ask it anything. Here nobody asks at all: the station is not running by then.
    support::LoopbackPrinter printer;
    printer.refuse();  // not there yet: the job waits at CUPS
    cups->add_raw_queue("Again", printer.port());
    const std::string label = "^XA^FDagain^FS^XZ";
    std::optional<TransportResult<SendResult>> sent;
    std::thread station([&, keeper = state->cancel_keeper()] {
        sent = spooler::print_raw(config(system_printer("Again")), bytes(label), kShortWait,
                                  [&](const SpoolerCancel& c) { keeper->keep(c); });
    });
    ASSERT_TRUE(eventually([] { return only_job_state("Again") == IPP_JSTATE_PROCESSING; }));
    cups->stop_scheduler();
    station.join();
    ASSERT_TRUE(sent && !*sent);
    EXPECT_TRUE(sent->error().uncertain) << sent->error().message;
    ASSERT_TRUE(eventually([&] { return kept_cancels(*state) == 1; }));
    state.reset();

    printer.accept_again();
    cups->start_scheduler();
    EXPECT_TRUE(printer.wait_for_bytes(label.size(), std::chrono::seconds(60)));
    EXPECT_TRUE(eventually([] { return only_job_state("Again") == IPP_JSTATE_COMPLETED; }));
    EXPECT_EQ(printer.received(), label);
    // The next start finds the job ended and keeps the cancel no longer.
    auto restarted = init_transport_state(wal_database(dir.path()));
    ASSERT_TRUE(restarted);
    ASSERT_TRUE(start_recovery_worker(*restarted, sink));
    EXPECT_TRUE(eventually([&] { return kept_cancels(**restarted) == 0; }));
}

TEST_F(CupsDelivery, ASchedulerThatTakesConnectionsAndNeverAnswersCannotHoldTheLabel) {
    support::LoopbackPrinter printer;
    printer.hold_open_at_end();
    cups->add_raw_queue("Hung", printer.port());
    const std::string label = "^XA^FDhung^FS^XZ";
    using Clock = std::chrono::steady_clock;
    const auto limit = platform::spooler::kRequestLimit;

    // Silent before the job: no job exists, the label is refused within one request's limit.
    cups->freeze_scheduler();
    auto began = Clock::now();
    auto refused = submit_raw(*state, sink, config(system_printer("Hung")), bytes(label));
    EXPECT_LT(Clock::now() - began, 2 * limit);
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().uncertain) << refused.error().text;
    EXPECT_NE(refused.error().text.find("did not answer within"), std::string::npos)
        << refused.error().text;
    cups->thaw_scheduler();

    // Silent during the job: the answer comes at the end of the wait plus one last request's
    // limit, and the cancel is asked again once the scheduler answers.
    std::optional<TransportResult<SendResult>> sent;
    std::optional<Clock::duration> took;
    std::thread station([&, keeper = state->cancel_keeper()] {
        const auto start = Clock::now();
        sent = spooler::print_raw(config(system_printer("Hung")), bytes(label), kShortWait,
                                  [&](const SpoolerCancel& c) { keeper->keep(c); });
        took = Clock::now() - start;
    });
    ASSERT_TRUE(printer.wait_for_bytes(label.size(), std::chrono::seconds(60)));
    cups->freeze_scheduler();
    station.join();
    ASSERT_TRUE(sent && !*sent && took);
    EXPECT_LT(*took, kShortWait + 3 * limit);
    EXPECT_TRUE(sent->error().uncertain) << sent->error().message;
    EXPECT_TRUE(eventually([&] { return kept_cancels(*state) == 1; }));
    cups->thaw_scheduler();
    EXPECT_TRUE(eventually([&] { return kept_cancels(*state) == 0; }));
    EXPECT_TRUE(eventually([] { return only_job_state("Hung") == IPP_JSTATE_CANCELED; }));
    EXPECT_EQ(printer.received(), label);
}

// A renewed spool gives job ids again from 1. The cancel kept for the station's job before
// must not touch another client's job that has the same id now, though that client names its
// jobs as every station once named its raw labels.
TEST_F(CupsDelivery, AKeptCancelLeavesAnotherClientsJobUnderTheSameIdAlone) {
    support::LoopbackPrinter printer;
    printer.refuse();  // the station's job stays with CUPS, its backend trying the printer
    cups->add_raw_queue("Renewed", printer.port());
    cups->renew_spool();
    std::optional<TransportResult<SendResult>> sent;
    std::thread station([&, keeper = state->cancel_keeper()] {
        sent = spooler::print_raw(
            config(system_printer("Renewed")), bytes("^XA^FDmine^FS^XZ"), kShortWait,
            [&](const SpoolerCancel& c) { keeper->keep(c); },
            "0b7c6c1e-1d52-4c1a-9a43-5f2d1e0c9a01");
    });
    ASSERT_TRUE(eventually([] { return only_job_state("Renewed") == IPP_JSTATE_PROCESSING; }));
    const SeenJob mine = jobs_on("Renewed").at(0);
    EXPECT_EQ(mine.title, "Morvenkast RAW label 0b7c6c1e-1d52-4c1a-9a43-5f2d1e0c9a01");
    cups->stop_scheduler();
    station.join();
    ASSERT_TRUE(sent && !*sent);
    ASSERT_TRUE(eventually([&] { return kept_cancels(*state) == 1; }));
    state.reset();

    // While the station is down the scheduler comes back on a new spool, and another client's
    // job, held for now, takes the id the station's job had.
    cups->renew_spool();
    support::write_text(dir / "theirs.zpl", "^XA^FDtheirs^FS^XZ");
    auto [code, out] =
        cups->run_tool("lp", {"-d", "Renewed", "-H", "hold", "-o", "raw", "-t",
                              spooler::kRawDocumentName, (dir / "theirs.zpl").string()});
    ASSERT_EQ(code, 0) << out;
    const auto theirs = jobs_on("Renewed");
    ASSERT_EQ(theirs.size(), 1u);
    ASSERT_EQ(theirs[0].id, mine.id);
    ASSERT_EQ(theirs[0].state, IPP_JSTATE_HELD);

    // The station starts again and settles its kept cancel without touching that job.
    auto restarted = init_transport_state(wal_database(dir.path()));
    ASSERT_TRUE(restarted);
    ASSERT_TRUE(start_recovery_worker(*restarted, sink));
    EXPECT_TRUE(eventually([&] { return kept_cancels(**restarted) == 0; }));
    EXPECT_EQ(only_job_state("Renewed"), IPP_JSTATE_HELD);
}

// A kept cancel ends after a day, whatever its id (a text id too), with a log line: a scheduler
// gone for good must not be asked for the station's whole life. A younger one stays kept.
TEST_F(CupsDelivery, CancelsKeptLongerThanADayEndWithALogLine) {
    const std::int64_t day_ms = 24 * 3600 * 1000;
    const std::int64_t now = durable::now_ms();
    struct Row {
        const char* server;
        sqlite::Value job_id;
        std::int64_t kept_at_ms;
    } rows[] = {
        {"/gone/cups.sock", std::int64_t{41}, now - day_ms - 60'000},
        {"/gone/cups.sock", std::string("x7"), now - 3 * day_ms},
        {"/gone/cups.sock", std::int64_t{42}, now - day_ms + 3'600'000},
    };
    {
        auto locked = state->store().lock();
        auto insert = locked.connection.prepare(
            "INSERT INTO spooler_cancels (server, queue, job_id, title, created_at_ms) "
            "VALUES (?1, 'Gone', ?2, 'Morvenkast RAW label', ?3)");
        ASSERT_TRUE(insert);
        for (const auto& row : rows) {
            ASSERT_TRUE(insert->execute({row.server, row.job_id, row.kept_at_ms}));
            insert->reset();
        }
    }
    auto log = std::make_shared<common::RecordingEventSink>();
    ASSERT_TRUE(start_recovery_worker(state, log));
    ASSERT_TRUE(eventually([&] { return kept_cancels(*state) == 1; }));
    auto kept = durable::spooler_cancels(state->store());
    ASSERT_TRUE(kept && kept->size() == 1u);
    EXPECT_EQ((*kept)[0].job_id, 42);
    std::vector<std::string> ended;
    for (const auto& line : log->logs())
        if (line.message.starts_with("spooler cancel no longer kept after 24 h unconfirmed: "))
            ended.push_back(line.message.substr(line.message.find("job=")));
    EXPECT_EQ(ended, (std::vector<std::string>{
                         "job=x7 title=Morvenkast RAW label; should that scheduler still hold "
                         "the job, it may print",
                         "job=41 title=Morvenkast RAW label; should that scheduler still hold "
                         "the job, it may print"}));
}

}  // namespace

int main(int argc, char** argv) {
    return support::private_cups_test_main(argc, argv);
}
