// What a failed print delivery answers the page, and the pack labels of two stations on one data
// folder, through the real program's IPC. A printer that took bytes and dropped the connection
// may have printed the label: the answer says "delivery": "uncertain"; a refused connection sent
// nothing: the plain refusal. A pack the native station queued a label for ("native-pack:<id>") is
// no pack without a label, its web-road label ("record-pack:<id>") is refused before anything is
// sent, and the queue names both stations' pack labels by their pack. One label per pack: a
// refused label sent once more under its key is the same job sent again, and a pack label that
// a later job (a repeat, "record-repeat:<id>:<n>") printed is done by it, never sent again.

#include "core/encoding/base64.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/webview_station.h"
#include "tests/webview/commands/station_data.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

using commands_test::kProgram;

// The print data of one label of native_guard_label.
constexpr std::size_t kLabelBytes = 4020;

Json native_guard_config(int port, const std::string& key) {
    return {
        {"id", "pack"}, {"name", "Pack printer"}, {"connection", "tcp"},     {"ip", "127.0.0.1"},
        {"port", port}, {"protocol", "zpl"},      {"jobIdempotencyKey", key}};
}

// A raw ZPL label of about 4 KB, so a printer that reads one byte leaves most of it unread.
Json native_guard_label(int port, const std::string& key) {
    const std::string zpl = "^XA^FO20,20^FD" + std::string(4000, 'x') + "^FS^XZ";
    return {{"config", native_guard_config(port, key)},
            {"dataBase64", encoding::base64_encode(zpl)}};
}

// A small label that says `text`, so the printer's bytes tell each label apart.
Json text_label(int port, const std::string& key, const std::string& text) {
    return {{"config", native_guard_config(port, key)},
            {"dataBase64", encoding::base64_encode("^XA^FO20,20^FD" + text + "^FS^XZ")}};
}

Json native_guard_pack(const std::string& number) {
    return {{"number", number},     {"box_number", "1"},    {"nomenclature_id", 5},
            {"weight_netto", 0.75}, {"weight_brutto", 0.8}, {"barcode_value", "BC-" + number}};
}

class PackLabels : public testing::Test {
  protected:
    void SetUp() override {
        station_.emplace(kProgram, dir_.path());
        ASSERT_TRUE(station_->ready()) << station_->output();
        commands_test::exec_sql(station_->data_dir() / "client_data.db",
                                "INSERT INTO station (uuid, number, name) VALUES ('st-1', 7, "
                                "'Line 7'); INSERT INTO nomenclature (id, name, article, "
                                "exp_date) VALUES (5, 'Fillet', 'F-5', 7);");
    }

    std::int64_t record(const std::string& number, int product = 5) {
        Json pack = native_guard_pack(number);
        pack["nomenclature_id"] = product;
        auto reply = station_->call("desktop_record_pack", pack);
        EXPECT_EQ(reply["value"]["success"], true) << reply.dump();
        return reply["value"]["packId"].get<std::int64_t>();
    }

    // The station again on the same folder, with no fail-fast hold after a refused connection:
    // a printer that listens again is tried at once.
    void restart_without_hold() {
        station_.reset();
        station_.emplace(kProgram, dir_.path(),
                         std::map<std::string, std::optional<std::string>>{
                             {"MORVENKAST_PRINTER_FAIL_FAST_MS", "0"}});
        ASSERT_TRUE(station_->ready()) << station_->output();
    }

    support::TempDir dir_;
    std::optional<support::WebviewStation> station_;
};

// Nothing on the scale is no pack: a record of no gross weight is refused and leaves no pack
// behind, so the next pack opens the first box.
TEST_F(PackLabels, APackOfNoGrossWeightIsRefused) {
    for (const Json& gross : {Json(0), Json(0.0), Json(-0.0)}) {
        Json pack = native_guard_pack("Z-1");
        pack["weight_brutto"] = gross;
        pack["weight_netto"] = 0;
        auto refused = station_->call("desktop_record_pack", pack);
        EXPECT_EQ(refused["ok"], false) << refused.dump();
        EXPECT_EQ(refused.value("error", ""), "вес брутто должен быть больше нуля")
            << refused.dump();
    }
    auto first = station_->call("desktop_record_pack", native_guard_pack("Z-2"));
    ASSERT_EQ(first["ok"], true) << first.dump();
    EXPECT_EQ(first["value"]["packId"], 1) << first.dump();
    EXPECT_EQ(first["value"]["boxNumber"], "1") << first.dump();
}

TEST_F(PackLabels, AFailedDeliveryAnswersWhetherTheLabelMayBeOnPaper) {
    // Bytes reached the printer before it dropped the connection: it may have printed.
    support::LoopbackPrinter dropping;
    dropping.read_one_byte_and_close();
    auto unconfirmed = station_->call("desktop_printer_send_raw",
                                      native_guard_label(dropping.port(), "record-pack:1"));
    EXPECT_EQ(unconfirmed["ok"], false) << unconfirmed.dump();
    EXPECT_EQ(unconfirmed["delivery"], "uncertain") << unconfirmed.dump();
    EXPECT_TRUE(dropping.wait_for_bytes(1, 5s));

    // Nothing was sent to a printer that refused the connection.
    support::LoopbackPrinter refusing;
    refusing.refuse();
    auto refused = station_->call("desktop_printer_send_raw",
                                  native_guard_label(refusing.port(), "record-pack:2"));
    EXPECT_EQ(refused["ok"], false) << refused.dump();
    EXPECT_FALSE(refused.contains("delivery")) << refused.dump();

    // Nor does a refusal that is no delivery at all.
    auto malformed = station_->call("desktop_printer_send_raw", Json{{"config", 1}});
    EXPECT_EQ(malformed["ok"], false);
    EXPECT_FALSE(malformed.contains("delivery")) << malformed.dump();
}

TEST_F(PackLabels, APackOfEitherStationHasItsLabelAndIsNotLabelledTwice) {
    support::LoopbackPrinter printer;
    const std::int64_t native_printed = record("N-1");
    const std::int64_t native_unconfirmed = record("N-2");
    const std::int64_t web = record("W-3");
    const std::int64_t none = record("X-4");
    // The native station's label jobs, keyed as it keys them: one taken, one whose printer
    // dropped the connection.
    auto taken = station_->call(
        "desktop_printer_send_raw",
        native_guard_label(printer.port(), "native-pack:" + std::to_string(native_printed)));
    ASSERT_EQ(taken["ok"], true) << taken.dump();
    support::LoopbackPrinter dropping;
    dropping.read_one_byte_and_close();
    (void)station_->call(
        "desktop_printer_send_raw",
        native_guard_label(dropping.port(), "native-pack:" + std::to_string(native_unconfirmed)));
    auto web_label =
        station_->call("desktop_printer_send_raw",
                       native_guard_label(printer.port(), "record-pack:" + std::to_string(web)));
    ASSERT_EQ(web_label["ok"], true) << web_label.dump();
    ASSERT_TRUE(printer.wait_for_closed(2, 5s));

    // Packs of an earlier run: the station starts again on the same folder.
    station_.reset();
    station_.emplace(kProgram, dir_.path());
    ASSERT_TRUE(station_->ready()) << station_->output();
    auto listed = station_->invoke("desktop_get_unlabelled_packs")["value"]["labels"];
    ASSERT_EQ(listed.size(), 1u) << listed.dump();
    EXPECT_EQ(listed[0]["id"], none);

    // The web road's label for a native pack is refused, whatever became of the native one,
    // and nothing reaches the printer; a pack without any job still prints.
    const auto before = printer.job_connections().size();
    const auto printed_before = printer.print_data().size();
    for (const std::int64_t id : {native_printed, native_unconfirmed}) {
        auto again =
            station_->call("desktop_printer_send_raw",
                           native_guard_label(printer.port(), "record-pack:" + std::to_string(id)));
        EXPECT_EQ(again["ok"], false) << again.dump();
        EXPECT_FALSE(again.contains("delivery")) << again.dump();
        EXPECT_NE(again["error"].get<std::string>().find("already has a label job of the native "
                                                         "station"),
                  std::string::npos)
            << again.dump();
    }
    auto first =
        station_->call("desktop_printer_send_raw",
                       native_guard_label(printer.port(), "record-pack:" + std::to_string(none)));
    EXPECT_EQ(first["ok"], true) << first.dump();
    ASSERT_TRUE(printer.wait_for_print_data(printed_before + 1, 5s));
    EXPECT_EQ(printer.job_connections().size(), before + 1);

    // The queue names every pack label by its pack.
    auto jobs = station_->call("desktop_printer_durable_jobs", Json{{"limit", 50}});
    ASSERT_EQ(jobs["ok"], true) << jobs.dump();
    std::map<std::string, std::string> numbers;
    for (const auto& job : jobs["value"]) {
        if (!job.contains("pack")) continue;
        numbers[job["idempotencyKey"].get<std::string>()] = job["pack"]["number"];
        EXPECT_EQ(job["pack"]["productName"], "Fillet");
        EXPECT_DOUBLE_EQ(job["pack"]["netWeightKg"].get<double>(), 0.75);
    }
    EXPECT_EQ(numbers, (std::map<std::string, std::string>{
                           {"native-pack:" + std::to_string(native_printed), "N-1"},
                           {"native-pack:" + std::to_string(native_unconfirmed), "N-2"},
                           {"record-pack:" + std::to_string(web), "W-3"},
                           {"record-pack:" + std::to_string(none), "X-4"}}));
}

TEST_F(PackLabels, APackWhoseLabelThePageRefusedIsListedWithItsReasonAtOnceAndAfterARestart) {
    const std::int64_t refused = record("R-1");
    const std::int64_t other = record("R-2");
    const std::string why =
        "шаблон этикетки #3, товар «Fillet»: table t1 takes more drawing than one label may cost";
    auto noted = station_->call("desktop_note_pack_label_refusal",
                                Json{{"packId", refused}, {"reason", why}});
    ASSERT_EQ(noted["ok"], true) << noted.dump();
    // Listed in this run, with the reason; a pack of this run without a job is listed at once
    // too, as owed and not sent (its label is the station's debt from its record on).
    auto listed = station_->invoke("desktop_get_unlabelled_packs")["value"]["labels"];
    ASSERT_EQ(listed.size(), 2u) << listed.dump();
    EXPECT_EQ(listed[0]["id"], other);
    EXPECT_EQ(listed[0]["label_unsent"], "not-sent");
    EXPECT_EQ(listed[1]["id"], refused);
    EXPECT_EQ(listed[1]["label_refusal"], why);
    EXPECT_TRUE(listed[1]["label_unsent"].is_null()) << listed.dump();
    EXPECT_EQ(station_->call("desktop_note_pack_label_refusal",
                             Json{{"packId", other}, {"reason", ""}})["ok"],
              false);

    // After a restart the reason is the stored one, not a stopped station's.
    station_.reset();
    station_.emplace(kProgram, dir_.path());
    ASSERT_TRUE(station_->ready()) << station_->output();
    listed = station_->invoke("desktop_get_unlabelled_packs")["value"]["labels"];
    ASSERT_EQ(listed.size(), 2u) << listed.dump();
    EXPECT_EQ(listed[0]["id"], other);
    EXPECT_TRUE(listed[0]["label_refusal"].is_null()) << listed.dump();
    EXPECT_TRUE(listed[0]["label_unsent"].is_null()) << listed.dump();
    EXPECT_EQ(listed[1]["label_refusal"], why);

    // Once it has its label job it is no pack without a label.
    support::LoopbackPrinter printer;
    auto printed = station_->call(
        "desktop_printer_send_raw",
        native_guard_label(printer.port(), "record-pack:" + std::to_string(refused)));
    ASSERT_EQ(printed["ok"], true) << printed.dump();
    listed = station_->invoke("desktop_get_unlabelled_packs")["value"]["labels"];
    ASSERT_EQ(listed.size(), 1u) << listed.dump();
    EXPECT_EQ(listed[0]["id"], other);
}

TEST_F(PackLabels, ARefusedPackLabelSentAgainUnderItsKeyIsTheSameJob) {
    restart_without_hold();
    support::LoopbackPrinter printer;
    const std::int64_t pack = record("R-1");
    const std::string key = "record-pack:" + std::to_string(pack);
    printer.refuse();
    auto refused =
        station_->call("desktop_printer_send_raw", native_guard_label(printer.port(), key));
    ASSERT_EQ(refused["ok"], false) << refused.dump();
    EXPECT_FALSE(refused.contains("delivery")) << refused.dump();

    // The page's second try: nothing of the first left the station, so the same job goes out now
    // that the printer listens, instead of a refusal as a duplicate of the first.
    printer.accept_again();
    auto again =
        station_->call("desktop_printer_send_raw", native_guard_label(printer.port(), key));
    EXPECT_EQ(again["ok"], true) << again.dump();
    ASSERT_TRUE(printer.wait_for_print_data(kLabelBytes, 5s));
    EXPECT_EQ(printer.job_connections().size(), 1u);

    auto jobs = station_->call("desktop_printer_durable_jobs", Json{{"limit", 50}});
    ASSERT_EQ(jobs["ok"], true) << jobs.dump();
    ASSERT_EQ(jobs["value"].size(), 1u) << jobs.dump();
    EXPECT_EQ(jobs["value"][0]["state"], "accepted");
    EXPECT_EQ(jobs["value"][0]["attemptCount"], 2);
}

TEST_F(PackLabels, APackLabelPrintedByALaterRepeatIsDoneAndNotSentAgain) {
    restart_without_hold();
    support::LoopbackPrinter printer;
    const std::int64_t pack = record("L-1");
    const std::int64_t other = record("L-2");
    const std::string id = std::to_string(pack);
    printer.refuse();
    auto refused = station_->call("desktop_printer_send_raw",
                                  native_guard_label(printer.port(), "record-pack:" + id));
    ASSERT_EQ(refused["ok"], false) << refused.dump();
    auto other_refused =
        station_->call("desktop_printer_send_raw",
                       native_guard_label(printer.port(), "record-pack:" + std::to_string(other)));
    ASSERT_EQ(other_refused["ok"], false) << other_refused.dump();
    printer.accept_again();

    // Повтор prints the pack's label under a key of its own that names the pack.
    auto repeat = station_->call("desktop_printer_send_raw",
                                 native_guard_label(printer.port(), "record-repeat:" + id + ":a1"));
    ASSERT_EQ(repeat["ok"], true) << repeat.dump();
    ASSERT_TRUE(printer.wait_for_print_data(kLabelBytes, 5s));

    auto jobs = station_->call("desktop_printer_durable_jobs", Json{{"limit", 50}});
    ASSERT_EQ(jobs["ok"], true) << jobs.dump();
    std::map<std::string, Json> by_key;
    for (const auto& job : jobs["value"]) by_key[job["idempotencyKey"].get<std::string>()] = job;
    ASSERT_EQ(by_key.size(), 3u) << jobs.dump();
    const Json& failed = by_key["record-pack:" + id];
    const Json& repeated = by_key["record-repeat:" + id + ":a1"];
    // The repeat is listed with its pack; the refused job is done by it.
    EXPECT_EQ(repeated["pack"]["number"], "L-1") << repeated.dump();
    EXPECT_EQ(failed["state"], "failed");
    EXPECT_EQ(failed["labelledBy"], repeated["jobId"]) << failed.dump();
    EXPECT_FALSE(by_key["record-pack:" + std::to_string(other)].contains("labelledBy"));

    // Its retry is refused and nothing reaches the printer; the other pack's retry prints.
    auto retry = station_->call("desktop_printer_retry_durable", Json{{"jobId", failed["jobId"]}});
    EXPECT_EQ(retry["ok"], false) << retry.dump();
    EXPECT_FALSE(retry.contains("delivery")) << retry.dump();
    EXPECT_NE(retry["error"].get<std::string>().find("already has its label"), std::string::npos)
        << retry.dump();
    auto other_retry =
        station_->call("desktop_printer_retry_durable",
                       Json{{"jobId", by_key["record-pack:" + std::to_string(other)]["jobId"]}});
    EXPECT_EQ(other_retry["ok"], true) << other_retry.dump();
    ASSERT_TRUE(printer.wait_for_print_data(2 * kLabelBytes, 5s));
    EXPECT_EQ(printer.job_connections().size(), 2u);

    // The page's second try under the pack's own key is no way round it either.
    auto resent = station_->call("desktop_printer_send_raw",
                                 native_guard_label(printer.port(), "record-pack:" + id));
    EXPECT_EQ(resent["ok"], false) << resent.dump();
    EXPECT_EQ(printer.job_connections().size(), 2u);
}

// A printer that read the label and answered behind it that it is paused holds the label: the
// answer says it may be on paper (it comes out once the printer is ready) and why.
TEST_F(PackLabels, ALabelHeldByAPausedPrinterIsAnsweredWithTheHold) {
    support::LoopbackPrinter printer;
    printer.answer_status(
        "\x02"
        "030,0,1,0245,000,0,0,0,000,0,0,0\x03\r\n\x02"
        "000,0,0,0,0,2,4,0,00000000,1,000\x03\r\n\x02"
        "1234,0\x03\r\n");
    const std::int64_t pack = record("H-1");
    auto held =
        station_->call("desktop_printer_send_raw",
                       native_guard_label(printer.port(), "record-pack:" + std::to_string(pack)));
    EXPECT_EQ(held["ok"], false) << held.dump();
    EXPECT_EQ(held["delivery"], "uncertain") << held.dump();
    EXPECT_EQ(held["held"], "paused") << held.dump();

    // A refusal that is no hold carries no such field.
    support::LoopbackPrinter refusing;
    refusing.refuse();
    auto refused = station_->call("desktop_printer_send_raw",
                                  native_guard_label(refusing.port(), "record-pack:9999"));
    EXPECT_EQ(refused["ok"], false) << refused.dump();
    EXPECT_FALSE(refused.contains("held")) << refused.dump();
}

// Two demonstrations with real packs before, between and after them: the demo numbers its packs
// from the ids the real ones have, and each side's label under "record-pack:<id>" is its own. Every
// label of either side reaches the printer once, and no real pack is left without its label.
TEST_F(PackLabels, EveryPackPrintsOnceOnEachSideOfADemo) {
    support::LoopbackPrinter printer;
    std::vector<std::string> labels;
    auto print = [&](std::int64_t id, const std::string& text) {
        auto reply =
            station_->call("desktop_printer_send_raw",
                           text_label(printer.port(), "record-pack:" + std::to_string(id), text));
        EXPECT_EQ(reply["ok"], true) << text << ": " << reply.dump();
        labels.push_back(text);
    };
    auto real_packs = [&](const std::string& round) {
        for (int i = 1; i <= 3; ++i) {
            const std::string number = "R" + round + "-" + std::to_string(i);
            print(record(number), "REAL " + number);
        }
    };
    real_packs("0");
    for (const std::string demo : {"1", "2"}) {
        SCOPED_TRACE("demo " + demo);
        ASSERT_EQ(station_->invoke("desktop_seed_demo_data")["value"]["success"], true);
        for (int i = 1; i <= 3; ++i) {
            const std::string number = "D" + demo + "-" + std::to_string(i);
            print(record(number, 1), "DEMO " + number);
        }
        auto left = station_->invoke("desktop_exit_demo");
        ASSERT_EQ(left["value"]["success"], true) << left.dump();
        real_packs(demo);
    }
    std::size_t bytes = 0;
    for (const std::string& text : labels) bytes += text.size() + 20;
    ASSERT_TRUE(printer.wait_for_print_data(bytes, 10s)) << printer.print_data();
    const std::string printed = printer.print_data();
    for (const std::string& text : labels) {
        const std::string label = "^FD" + text + "^FS";
        const auto first = printed.find(label);
        EXPECT_NE(first, std::string::npos) << text;
        EXPECT_EQ(printed.find(label, first + 1), std::string::npos) << text << " twice";
    }
    EXPECT_EQ(printed.size(), bytes);

    // Nothing real is left unlabelled, in this run or the next.
    EXPECT_EQ(station_->invoke("desktop_get_unlabelled_packs")["value"]["labels"].size(), 0u);
    station_.reset();
    station_.emplace(kProgram, dir_.path());
    ASSERT_TRUE(station_->ready()) << station_->output();
    auto listed = station_->invoke("desktop_get_unlabelled_packs")["value"]["labels"];
    EXPECT_EQ(listed.size(), 0u) << listed.dump();
}

// Every pack whose label did not go out is listed with its true reason, in this run and after a
// restart: a label job that failed at a printer refusing the connection with that job's cause, a
// label the page could not hand to the queue with the cause it stored, a refused template with
// its own, a pack without any label job (not sent in this run; the station was stopped after a
// restart), and a pack a later job labelled never.
TEST_F(PackLabels, EveryPackWhoseLabelDidNotGoOutIsListedWithItsTrueReason) {
    restart_without_hold();
    support::LoopbackPrinter refusing;
    support::LoopbackPrinter printer;
    refusing.refuse();
    const std::int64_t failed = record("F-1");
    const std::int64_t never = record("N-1");
    const std::int64_t templated = record("T-1");
    const std::int64_t not_handed = record("S-1");
    const std::int64_t later = record("L-1");
    const std::string template_why =
        "шаблон этикетки #3, товар «Fillet»: table t1 takes more drawing than one label may cost";
    const std::string not_handed_why = "idempotency key conflict for printer Pack ZPL";
    for (const auto& [pack, why] :
         {std::pair{templated, template_why}, {not_handed, not_handed_why}})
        ASSERT_EQ(station_->call("desktop_note_pack_label_refusal",
                                 Json{{"packId", pack}, {"reason", why}})["ok"],
                  true);
    for (const std::int64_t pack : {failed, later}) {
        auto refused = station_->call(
            "desktop_printer_send_raw",
            native_guard_label(refusing.port(), "record-pack:" + std::to_string(pack)));
        ASSERT_EQ(refused["ok"], false) << refused.dump();
    }
    auto repeat = station_->call(
        "desktop_printer_send_raw",
        native_guard_label(printer.port(), "record-repeat:" + std::to_string(later) + ":r1"));
    ASSERT_EQ(repeat["ok"], true) << repeat.dump();

    auto jobs = station_->call("desktop_printer_durable_jobs", Json{{"limit", 50}});
    std::string failed_cause;
    for (const auto& job : jobs["value"])
        if (job["idempotencyKey"] == "record-pack:" + std::to_string(failed))
            failed_cause = job.value("lastError", "");
    ASSERT_FALSE(failed_cause.empty()) << jobs.dump();

    struct Expected {
        std::int64_t id;
        Json refusal;
        Json failure;
    };
    auto check = [&](const std::vector<Expected>& expected) {
        auto listed = station_->invoke("desktop_get_unlabelled_packs")["value"]["labels"];
        ASSERT_EQ(listed.size(), expected.size()) << listed.dump();
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(listed[i]["id"], expected[i].id) << listed.dump();
            EXPECT_EQ(listed[i]["label_refusal"], expected[i].refusal) << listed.dump();
            EXPECT_EQ(listed[i]["label_failure"], expected[i].failure) << listed.dump();
        }
    };
    const std::vector<Expected> with_reasons = {{not_handed, not_handed_why, nullptr},
                                                {templated, template_why, nullptr},
                                                {failed, nullptr, failed_cause}};
    {
        // The pack without a job is owed from its record on: listed at once.
        SCOPED_TRACE("this run");
        check({with_reasons[0], with_reasons[1], {never, nullptr, nullptr}, with_reasons[2]});
    }
    station_.reset();
    station_.emplace(kProgram, dir_.path());
    ASSERT_TRUE(station_->ready()) << station_->output();
    {
        SCOPED_TRACE("after a restart");
        check({with_reasons[0], with_reasons[1], {never, nullptr, nullptr}, with_reasons[2]});
    }
}

}  // namespace

namespace {

// Повтор as the station decides it: only the newest pack label of a live pack is repeated, and
// taps that reach the station at once (a double tap, a renderer that sends twice) make one copy.
TEST_F(PackLabels, RepeatIsTheNewestLiveLabelOnceForTapsAtOnce) {
    support::LoopbackPrinter printer;
    const std::int64_t older = record("R-1");
    const std::int64_t newest = record("R-2");
    for (const std::int64_t id : {older, newest}) {
        auto sent = station_->call("desktop_printer_send_raw",
                                   text_label(printer.port(), "record-pack:" + std::to_string(id),
                                              "PACK " + std::to_string(id)));
        ASSERT_EQ(sent["ok"], true) << sent.dump();
    }
    ASSERT_TRUE(printer.wait_for_closed(2, 5s));

    // A page that still names the older label prints nothing and learns the newest.
    auto stale = station_->call("desktop_printer_repeat_pack_label", Json{{"packId", older}});
    ASSERT_EQ(stale["ok"], true) << stale.dump();
    EXPECT_EQ(stale["value"]["repeated"], false) << stale.dump();
    EXPECT_EQ(stale["value"]["newest"]["packId"], newest) << stale.dump();

    constexpr int kTaps = 4;
    std::vector<nlohmann::ordered_json> replies(kTaps);
    {
        std::vector<std::jthread> taps;
        for (int i = 0; i < kTaps; ++i)
            taps.emplace_back([&, i] {
                replies[i] =
                    station_->call("desktop_printer_repeat_pack_label", Json{{"packId", newest}});
            });
    }
    int copies = 0, already = 0;
    for (const auto& reply : replies) {
        ASSERT_EQ(reply["ok"], true) << reply.dump();
        copies += reply["value"].value("repeated", false) ? 1 : 0;
        already += reply["value"].value("alreadySent", false) ? 1 : 0;
    }
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(already, kTaps - 1);
    // Right after the copy is still within the window: no second copy either.
    auto right_after =
        station_->call("desktop_printer_repeat_pack_label", Json{{"packId", newest}});
    EXPECT_EQ(right_after["value"]["alreadySent"], true) << right_after.dump();
    ASSERT_TRUE(printer.wait_for_closed(3, 5s));
    int repeat_jobs = 0;
    const std::string repeat_key = "record-repeat:" + std::to_string(newest) + ":";
    const auto jobs = station_->call("desktop_printer_durable_jobs", Json{{"limit", 50}});
    for (const auto& job : jobs["value"]) {
        const auto& key = job["idempotencyKey"];
        if (key.is_string() && key.get<std::string>().starts_with(repeat_key)) ++repeat_jobs;
    }
    EXPECT_EQ(repeat_jobs, 1);

    // A deleted pack's label is never repeated, and no older label takes its place.
    const std::int64_t deleted = record("R-3");
    auto labelled =
        station_->call("desktop_printer_send_raw",
                       text_label(printer.port(), "record-pack:" + std::to_string(deleted),
                                  "PACK " + std::to_string(deleted)));
    ASSERT_EQ(labelled["ok"], true) << labelled.dump();
    ASSERT_EQ(station_->call("desktop_delete_pack", deleted)["ok"], true);
    auto gone = station_->call("desktop_printer_repeat_pack_label", Json{{"packId", deleted}});
    EXPECT_EQ(gone["value"]["repeated"], false) << gone.dump();
    EXPECT_TRUE(gone["value"]["newest"].is_null()) << gone.dump();
    ASSERT_TRUE(printer.wait_for_closed(4, 5s));
    EXPECT_EQ(printer.job_connections().size(), 4u);
}

// What one page changes of the station is told to every page by an event.
TEST_F(PackLabels, RecordsDeletesAndChoicesAreToldToEveryPage) {
    const std::int64_t pack = record("E-1");
    ASSERT_TRUE(station_->wait_event("production-changed", 5s).has_value());
    ASSERT_EQ(station_->call("desktop_delete_pack", pack)["ok"], true);
    auto deleted = station_->wait_event("production-changed", 5s, 1);
    ASSERT_TRUE(deleted.has_value());
    EXPECT_EQ(deleted->payload["change"], "pack-deleted");
    ASSERT_EQ(station_->call("desktop_chosen_product",
                             Json{{"screen", "weighing"}, {"product", 5}})["ok"],
              true);
    auto chosen = station_->wait_event("station-choice", 5s);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->payload["screen"], "weighing");
    EXPECT_EQ(chosen->payload["product"], 5);
}

}  // namespace
