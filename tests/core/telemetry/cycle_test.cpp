/*
 * Drives run_telemetry_cycle and the telemetry worker against a test server and checks where
 * database rows end up. A cycle records a heartbeat and gathers the new rows into a report, which
 * is uploaded, queued in the outbox or set aside as a .rejected file; the cursor file then moves
 * past those rows. The tests steer this with connected_ and the server's upload status, and read
 * back uploads, outbox files, cursor and counters. The last two tests cover the worker's start and
 * shutdown and the key order of the summary.
 */
#include "core/telemetry/events.h"
#include "core/telemetry/outbox.h"
#include "core/telemetry/report.h"
#include "core/telemetry/worker.h"
#include "tests/core/telemetry/telemetry_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <span>
#include <thread>

namespace {

namespace stdfs = std::filesystem;

class ReportCycle : public TelemetryFixture {
  protected:
    // Holds the uploads the server answered with an error too, so tests that change the status
    // must skip those or look at the last one.
    std::vector<json::Json> uploaded_reports() {
        std::vector<json::Json> out;
        for (const auto& r : uploads()) out.push_back(json::Json::parse(r.file_content));
        return out;
    }
    // Telemetry events are stored as JSON text in print_errors.message. Parsing comes before the
    // filter on the name, so all rows there must hold JSON.
    std::vector<json::Json> events(const std::string& name) {
        std::vector<json::Json> out;
        auto stmt = conn_->prepare("SELECT message FROM print_errors ORDER BY id");
        EXPECT_TRUE(stmt);
        while (stmt && *stmt->step()) {
            json::Json m = json::Json::parse(stmt->column_text(0));
            if (m["event"] == name) out.push_back(m);
        }
        return out;
    }
    // Read from the file on each call, so it shows what a restarted program would find, not what
    // state_ holds in memory.
    telemetry::ReportCursor cursor() {
        return telemetry::read_report_cursor(state_->cursor_path()).value();
    }
};

TEST_F(ReportCycle, ConnectedCycleSendsTheReportWithItsHeartbeat) {
    station_rows::add_pack(*conn_, "0001", "1.5");
    station_rows::add_pack(*conn_, "0002", "2");
    ASSERT_TRUE(telemetry::run_telemetry_cycle(*state_, "manual"));

    auto reports = uploaded_reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["printed_labels"].size(), 2u);
    ASSERT_EQ(reports[0]["logs"].size(), 1u);
    // A log's message is itself a JSON text inside the report, hence the second parse. The
    // heartbeat is recorded before the report is built, which is why it travels in the same one.
    json::Json heartbeat = json::Json::parse(reports[0]["logs"][0]["message"].get<std::string>());
    EXPECT_EQ(heartbeat["event"], "heartbeat");
    EXPECT_EQ(heartbeat["version"], "2.0.4");
    EXPECT_EQ(heartbeat["fields"]["reason"], "manual");
    EXPECT_EQ(heartbeat["fields"]["delivery"]["autoReportEnabled"], true);
    EXPECT_TRUE(heartbeat["fields"].contains("printerTransport"));
    // The cursor now stands at the highest pack sent, so the second cycle below finds no labels
    // and just its own heartbeat.
    EXPECT_EQ(cursor().lastPackId, 2);
    EXPECT_EQ(state_->sentReports, 1u);
    EXPECT_EQ(state_->reportCycles, 1u);
    EXPECT_TRUE(state_->last_success().has_value());
    auto lines = log_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "INFO telemetry report(manual): 2 labels, 0 deleted, 1 logs -> sent");

    // The next report carries only what came since: the next heartbeat.
    ASSERT_TRUE(telemetry::run_telemetry_cycle(*state_, "periodic"));
    reports = uploaded_reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[1]["printed_labels"].empty());
    EXPECT_EQ(reports[1]["logs"].size(), 1u);
}

TEST_F(ReportCycle, OfflineReportsSurviveARestartAndDrainOldestFirst) {
    connected_ = false;
    station_rows::add_pack(*conn_, "0001", "1");
    ASSERT_TRUE(telemetry::run_telemetry_cycle(*state_, "periodic"));
    station_rows::add_pack(*conn_, "0002", "1");
    // A 503 means try again later: the cycle still succeeds and both reports stay queued. The 400
    // in the next test is a final refusal and makes the cycle fail.
    server_.set_upload_status(503);  // a server that is up but cannot take reports
    connected_ = true;
    ASSERT_TRUE(telemetry::run_telemetry_cycle(*state_, "reconnect"));
    EXPECT_EQ(state_->spooledReports, 2u);
    EXPECT_EQ(telemetry::list_outbox(state_->outbox_dir())->size(), 2u);
    // The cursor passes pack 2 although nothing was delivered: the rows are kept in the outbox
    // files, and reading them again would send them twice.
    EXPECT_EQ(cursor().lastPackId, 2);

    // The program ends and starts again; the server is back.
    state_.reset();
    // The new state counts from zero, so the counters checked at the end cover the last cycle
    // alone: two queued reports as retried, the fresh one as sent.
    state_ = make_state();
    server_.set_upload_status(200);
    station_rows::add_pack(*conn_, "0003", "1");
    ASSERT_TRUE(telemetry::run_telemetry_cycle(*state_, "reconnect"));

    auto reports = uploaded_reports();
    // Two answered 503 (the queued one, then the fresh one); then two queued and one fresh.
    ASSERT_EQ(reports.size(), 5u);
    std::vector<std::int64_t> delivered;
    // Starts at 2 to skip the two uploads answered 503, which carried packs 1 and 2 as well and
    // would show up here twice.
    for (std::size_t i = 2; i < reports.size(); ++i) {
        for (const auto& label : reports[i]["printed_labels"])
            delivered.push_back(label["pack_id"]);
    }
    EXPECT_EQ(delivered, (std::vector<std::int64_t>{1, 2, 3}));  // oldest first, none lost
    EXPECT_TRUE(telemetry::list_outbox(state_->outbox_dir())->empty());
    EXPECT_EQ(state_->retriedReports, 2u);
    EXPECT_EQ(state_->sentReports, 1u);
}

TEST_F(ReportCycle, RefusedFreshReportIsSetAsideAndLaterRowsStillGo) {
    station_rows::add_pack(*conn_, "0001", "1");
    server_.set_upload_status(400);
    auto refused = telemetry::run_telemetry_cycle(*state_, "manual");
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().has_prefix(
        "server rejected telemetry report with HTTP 400; kept as report_"))
        << refused.error().text;
    // The cursor moves past the refused rows too; otherwise the next report would carry them again
    // and be refused again, holding up all later rows.
    EXPECT_EQ(cursor().lastPackId, 1);
    // list_outbox leaves out .rejected files, so a refused report is kept on disk but not retried.
    // The directory walk below is what finds it.
    EXPECT_TRUE(telemetry::list_outbox(state_->outbox_dir())->empty());
    int aside = 0;
    for (const auto& e : stdfs::directory_iterator(state_->outbox_dir())) {
        aside += e.path().extension() == ".rejected";
    }
    EXPECT_EQ(aside, 1);

    server_.set_upload_status(200);
    station_rows::add_pack(*conn_, "0002", "1");
    ASSERT_TRUE(telemetry::run_telemetry_cycle(*state_, "manual"));
    auto reports = uploaded_reports();
    EXPECT_EQ(reports.back()["printed_labels"][0]["pack_id"], 2);
}

TEST_F(ReportCycle, SetAsideReportsNeverStopLaterReports) {
    auto set_aside = [&] {
        int n = 0;
        for (const auto& e : stdfs::directory_iterator(state_->outbox_dir())) {
            n += e.path().extension() == ".rejected";
        }
        return n;
    };
    // Writes report_1000 to report_1255. The first is both the lowest numbered and the first
    // written, so it is the one expected to go when room is made.
    for (int i = 0; i < 256; ++i) {
        support::write_text(
            state_->outbox_dir() / ("report_" + std::to_string(1000 + i) + "_x.mkr.rejected"),
            "refused");
    }
    station_rows::add_pack(*conn_, "0001", "1");
    server_.set_upload_status(503);
    ASSERT_TRUE(telemetry::run_telemetry_cycle(*state_, "manual"));
    // The 256 set-aside files take no place from the queue: the report answered 503 is still
    // spooled.
    EXPECT_EQ(telemetry::list_outbox(state_->outbox_dir())->size(), 1u);

    server_.set_upload_status(200);
    // Counts the uploads made so far, so that the subspan below looks only at those of the next
    // cycle: the queued report with pack 1 and a fresh one without labels.
    const std::size_t refused_uploads = uploaded_reports().size();
    ASSERT_TRUE(telemetry::run_telemetry_cycle(*state_, "manual"));
    EXPECT_TRUE(telemetry::list_outbox(state_->outbox_dir())->empty());
    std::vector<std::int64_t> delivered;
    auto reports = uploaded_reports();
    for (const auto& report : std::span(reports).subspan(refused_uploads)) {
        for (const auto& label : report["printed_labels"]) delivered.push_back(label["pack_id"]);
    }
    EXPECT_EQ(delivered, std::vector<std::int64_t>{1});
    EXPECT_EQ(telemetry::telemetry_summary(*state_).lastError, std::nullopt);

    // A manual flush that is refused shows the refusal; the oldest set-aside files make room.
    station_rows::add_pack(*conn_, "0002", "1");
    server_.set_upload_status(422);
    ASSERT_FALSE(telemetry::run_telemetry_cycle(*state_, "manual"));
    auto last_error = telemetry::telemetry_summary(*state_).lastError;
    ASSERT_TRUE(last_error);
    EXPECT_TRUE(last_error->starts_with("server rejected telemetry report with HTTP 422"))
        << *last_error;
    // The refusal adds one more file, and the set-aside reports are then cut back to
    // kKeptSetAside, oldest first.
    EXPECT_EQ(set_aside(), static_cast<int>(telemetry::kKeptSetAside));
    EXPECT_FALSE(stdfs::exists(state_->outbox_dir() / "report_1000_x.mkr.rejected"));
}

TEST_F(ReportCycle, AutoReportOffDoesNothingAndMissingIdentityDefers) {
    // Loads the whole configuration and changes one key, so the other settings survive the save.
    // The same state_ follows the saved value at its next cycle, without a restart.
    json::Json settings = persisted::load_printer_config(*persisted_);
    settings["autoReport"] = false;
    ASSERT_TRUE(persisted::save_printer_config(*persisted_, settings));
    station_rows::add_pack(*conn_, "0001", "1");
    ASSERT_TRUE(telemetry::run_telemetry_cycle(*state_, "manual"));
    // Switched off, the cycle reports success yet leaves no trace: no count, no heartbeat.
    EXPECT_EQ(state_->reportCycles, 0u);
    EXPECT_TRUE(events("heartbeat").empty());
    EXPECT_FALSE(telemetry::telemetry_summary(*state_).autoReportEnabled);

    settings["autoReport"] = true;
    ASSERT_TRUE(persisted::save_printer_config(*persisted_, settings));
    stdfs::remove(dir_ / "identity.json");
    ASSERT_TRUE(telemetry::run_telemetry_cycle(*state_, "manual"));
    EXPECT_EQ(state_->deferredWithoutIdentity, 1u);
    EXPECT_EQ(events("heartbeat").size(), 1u);
    EXPECT_TRUE(uploads().empty());
    // Without an identity the heartbeat is recorded but no cursor is written, so pack 1 and the
    // heartbeat remain to be reported once there is one. The cycle succeeds, and the delay shows
    // only in the counter and last_error.
    EXPECT_FALSE(stdfs::exists(state_->cursor_path()));
    EXPECT_NE(state_->last_error().value_or("").find("deferred"), std::string::npos);
}

TEST_F(ReportCycle, WorkerRunsAReconnectCycleAndShutdownSpoolsTheFinalReport) {
    telemetry::TelemetryOptions o = state_->options();
    // A failing summary must not stop the heartbeat: its error text takes the summary's place. The
    // line break is dropped and the spaces on both sides stay, which gives the two spaces in
    // "store  closed" below.
    o.durable_summary = []() -> common::Result<json::OrderedJson> {
        return common::fail("durable store \n closed");
    };
    state_.reset();
    state_ = std::make_unique<telemetry::TelemetryState>(*persisted_, o);
    station_rows::add_pack(*conn_, "0001", "1");

    ASSERT_TRUE(telemetry::start_telemetry_worker(*state_));
    ASSERT_TRUE(telemetry::start_telemetry_worker(*state_));  // already running: nothing new
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The worker runs on its own, so the test polls; the 60 seconds are used up only when no
    // report gets through.
    while (state_->sentReports == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(state_->sentReports, 1u);
    EXPECT_TRUE(telemetry::telemetry_summary(*state_).workerRunning);
    auto heartbeats = events("heartbeat");
    ASSERT_EQ(heartbeats.size(), 1u);
    EXPECT_EQ(heartbeats[0]["fields"]["reason"], "reconnect");
    EXPECT_EQ(heartbeats[0]["fields"]["durablePrintQueue"],
              json::Json({{"error", "durable store  closed"}}));

    // Stopping records runtime_stopped first and builds the final report after it, so that event
    // is the report's last log. The report goes to the outbox for the next start to send.
    telemetry::stop_telemetry(*state_);
    EXPECT_FALSE(telemetry::telemetry_summary(*state_).workerRunning);
    // One runtime_started event shows that the second start above did not launch another worker.
    EXPECT_EQ(events("runtime_started").size(), 1u);
    ASSERT_EQ(events("runtime_stopped").size(), 1u);
    auto queued = telemetry::list_outbox(state_->outbox_dir());
    ASSERT_TRUE(queued);
    ASSERT_EQ(queued->size(), 1u);
    json::Json final_report = json::Json::parse(support::read_text((*queued)[0]));
    json::Json last = json::Json::parse(final_report["logs"].back()["message"].get<std::string>());
    EXPECT_EQ(last["event"], "runtime_stopped");
    EXPECT_EQ(log_lines().back(), "INFO telemetry report(shutdown) spooled during shutdown");
    EXPECT_EQ(uploads().size(), 1u);  // the shutdown report is never uploaded
}

TEST(TelemetrySummaryForm, KeysInCommandOrder) {
    telemetry::TelemetrySummary s;
    // Only lastError is set; lastSuccessAt is left as it is, and its key must appear all the same.
    s.lastError = "x";
    std::vector<std::string> keys;
    // OrderedJson keeps the order of insertion, where a plain JSON object would sort its keys and
    // make this comparison meaningless.
    const json::OrderedJson form = telemetry::serialize_summary(s);
    for (auto it = form.begin(); it != form.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{
                  "workerRunning", "autoReportEnabled", "intervalMs", "uptimeMs", "recordedEvents",
                  "reportCycles", "sentReports", "spooledReports", "retriedReports",
                  "failedReports", "deferredWithoutIdentity", "pendingFiles", "pendingBytes",
                  "outboxFileLimit", "outboxByteLimit", "lastSuccessAt", "lastError"}));
    // 256 * 1024 * 1024 bytes, that is 256 MiB.
    EXPECT_EQ(form["outboxByteLimit"], 268435456);
}

}  // namespace
