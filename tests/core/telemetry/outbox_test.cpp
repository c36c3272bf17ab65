/*
 * Exercises the queue of reports that wait on disk for the station server. Reports are spooled as
 * files, listed in spool order, and sent one by one to the fixture's fake server, whose answer
 * decides what becomes of each file: delivered ones leave the queue, refused ones are renamed, and
 * a temporary failure ends the pass with the rest untouched. The upload tests call the sending
 * step directly, with settings passed as an argument, to pin how each answer or connection failure
 * is classed.
 */
#include "core/telemetry/outbox.h"
#include "core/telemetry/report.h"
#include "tests/core/telemetry/telemetry_fixture.h"
#include "tests/support/loopback_server.h"

#include <gtest/gtest.h>

namespace {

namespace stdfs = std::filesystem;
using telemetry::UploadKind;

class Outbox : public TelemetryFixture {
  protected:
    stdfs::path outbox() const { return state_->outbox_dir(); }
    // Returns the contents in the order of the listing, so comparing with a vector checks order as
    // well as membership. A failed listing marks the test failed and yields an empty vector
    // instead of ending the test.
    std::vector<std::string> queued_contents() {
        std::vector<std::string> out;
        auto queued = telemetry::list_outbox(outbox());
        EXPECT_TRUE(queued);
        for (const auto& p : queued.value_or(std::vector<stdfs::path>{})) {
            out.push_back(support::read_text(p));
        }
        return out;
    }
    // The assertion leaves only this helper when it fails; the calling test carries on with fewer
    // files queued.
    void spool(std::initializer_list<const char*> payloads) {
        for (const char* p : payloads) ASSERT_TRUE(telemetry::spool_report(outbox(), p));
    }
};

TEST_F(Outbox, QueueIsTheMkrFilesInSpoolOrderWithinItsLimits) {
    auto empty = telemetry::outbox_usage(outbox());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->files, 0u);
    spool({"first", "second", "third"});
    // The extension alone decides, and its case matters: this name has the right prefix but is not
    // queued, while the r3.mkr style names below are counted.
    support::write_text(outbox() / "report_1_x.MKR", "upper case");
    support::write_text(outbox() / "report_1_x.json", "json");
    EXPECT_EQ(queued_contents(), (std::vector<std::string>{"first", "second", "third"}));
    auto queued = telemetry::list_outbox(outbox());
    ASSERT_TRUE(queued && !queued->empty());
    std::string name = (*queued)[0].filename().string();
    EXPECT_TRUE(name.starts_with("report_")) << name;
    EXPECT_EQ(name.size(), std::string("report_").size() + 19 + 1 + 36 + 4) << name;
    // 5 + 6 + 5 bytes for the three payloads; the .MKR and .json files add nothing.
    EXPECT_EQ(telemetry::outbox_usage(outbox())->bytes, 16u);

    // Adds 252 one-byte files to the three spooled ones, which makes 255, so one more spool still
    // fits. The total is then 16 + 252 + 9 = 277 bytes, and the refusal reports that usage without
    // the rejected payload.
    for (int i = 3; i < 255; ++i)
        support::write_text(outbox() / ("r" + std::to_string(i) + ".mkr"), "x");
    spool({"the 256th"});
    auto full = telemetry::spool_report(outbox(), "one more");
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().text, "telemetry outbox limit reached: 256 files, 277 bytes");
}

TEST_F(Outbox, DeliversOldestFirstAndStopsWhereTheServerCannotTakeMore) {
    spool({"r1", "r2", "r3"});
    // r1 gets 200 and r2 gets 503. The pass must stop there: r3 is not tried, and r2 keeps its
    // place at the head so that order survives into the next pass.
    server_.queue_upload_statuses({200, 503});
    auto flushed = telemetry::flush_outbox(*state_, state_->printer_settings());
    ASSERT_TRUE(flushed);
    // The inner optional carries a message when a report was refused. Stopping on a 503 is neither
    // an error nor such a message.
    EXPECT_FALSE(flushed->has_value());
    auto sent = uploads();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].file_content, "r1");
    EXPECT_EQ(sent[1].file_content, "r2");
    EXPECT_EQ(sent[0].file_name, "report.mkr");
    EXPECT_EQ(sent[0].lang, "de");
    EXPECT_EQ(queued_contents(), (std::vector<std::string>{"r2", "r3"}));
    EXPECT_EQ(state_->retriedReports, 1u);
    EXPECT_TRUE(state_->last_success().has_value());

    ASSERT_TRUE(telemetry::flush_outbox(*state_, state_->printer_settings()));
    sent = uploads();
    // The server's request list keeps growing across passes: two requests from the first and two
    // from this one, with r2 sent a second time.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[2].file_content, "r2");
    EXPECT_EQ(sent[3].file_content, "r3");
    EXPECT_TRUE(queued_contents().empty());
}

TEST_F(Outbox, RefusedReportIsSetAsideAndDoesNotBlockTheOthers) {
    spool({"bad", "good"});
    // A 404 will not improve by waiting, so the file is kept under the .rejected extension, which
    // takes it out of the listing, and the pass goes on to the next report.
    server_.queue_upload_statuses({404, 200});
    auto flushed = telemetry::flush_outbox(*state_, state_->printer_settings());
    ASSERT_TRUE(flushed);
    EXPECT_NE(flushed->value_or("").find("with HTTP 404; kept as report_"), std::string::npos);
    EXPECT_TRUE(queued_contents().empty());
    std::vector<std::string> aside;
    for (const auto& e : stdfs::directory_iterator(outbox())) {
        if (e.path().extension() == ".rejected") aside.push_back(support::read_text(e.path()));
    }
    EXPECT_EQ(aside, std::vector<std::string>{"bad"});
    EXPECT_EQ(uploads().size(), 2u);
    // Only the delivered report counts, although both were sent.
    EXPECT_EQ(state_->retriedReports, 1u);
}

TEST_F(Outbox, UploadOutcomesByAnswer) {
    // A local copy; the changes below reach the upload only through the argument and leave the
    // stored settings as they are.
    json::Json settings = state_->printer_settings();
    struct Case {
        int status;
        UploadKind kind;
    };
    // Server errors are worth another try, while a 404 counts as a refusal of the report itself. A
    // redirect is classed with the refusals.
    for (auto c : {Case{200, UploadKind::Delivered},
                   {204, UploadKind::Delivered},
                   {503, UploadKind::RetryLater},
                   {500, UploadKind::RetryLater},
                   {404, UploadKind::Rejected},
                   {302, UploadKind::Rejected}}) {
        server_.set_upload_status(c.status);
        auto outcome = telemetry::upload_report(*state_, "{}", settings);
        ASSERT_TRUE(outcome) << outcome.error().text;
        EXPECT_EQ(outcome->kind, c.kind) << c.status;
    }

    // A language that is not a non-empty text falls back to Russian.
    settings["language"] = 5;
    server_.set_upload_status(200);
    ASSERT_TRUE(telemetry::upload_report(*state_, "{}", settings));
    EXPECT_EQ(uploads().back().lang, "ru");

    // No address: no request at all.
    const std::size_t requests = uploads().size();
    settings["serverIp"] = "";
    EXPECT_EQ(telemetry::upload_report(*state_, "{}", settings)->kind, UploadKind::RetryLater);
    EXPECT_EQ(uploads().size(), requests);
}

TEST_F(Outbox, UnreachableOrSilentServerMeansRetryLater) {
    json::Json settings = state_->printer_settings();
    support::LoopbackServer silent;  // accepts connections but never answers
    settings["serverIp"] = "127.0.0.1:" + std::to_string(silent.port());
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(telemetry::upload_report(*state_, "{}", settings)->kind, UploadKind::RetryLater);
    // The fixture gives the HTTP client a 400 ms timeout; three seconds leaves room for a slow
    // machine and still catches a call that hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));

    silent.close();  // now refused
    EXPECT_EQ(telemetry::upload_report(*state_, "{}", settings)->kind, UploadKind::RetryLater);
}

}  // namespace
