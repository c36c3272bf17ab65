// The station's main road through the commands, as the page walks it: an operator logs in with
// a PIN, the scale reports a stable weight, the pack is recorded, its label is planned,
// generated in ZPL and delivered to a loopback TCP printer through the durable queue; the
// same pack sent again prints once.

#include "tests/support/hostile_sync.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/webview_station.h"
#include "tests/webview/commands/station_data.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Json = nlohmann::json;

using commands_test::kProgram;

Json label_request(int printer_port, const std::string& key, const Json& data) {
    const Json config = {{"id", "pack"},
                         {"name", "Pack printer"},
                         {"connection", "tcp"},
                         {"ip", "127.0.0.1"},
                         {"port", printer_port},
                         {"protocol", "zpl"},
                         {"compatibilityMode", "compatible"},
                         {"jobIdempotencyKey", key}};
    const Json doc = Json::parse(R"({
        "canvas": {"width": 400, "height": 300}, "widthMm": 58, "heightMm": 40,
        "elements": [
          {"id": "t", "type": "text", "x": 10, "y": 10, "w": 300, "h": 24,
           "text": "Net {{weight}} kg"},
          {"id": "b", "type": "barcode", "x": 10, "y": 60, "w": 300, "h": 80,
           "barcodeType": "code128", "value": "{{barcode}}"}
        ]})");
    return {{"config", config}, {"doc", doc}, {"data", data}};
}

// An event payload's keys as they came over the stream, comma-separated.
std::string keys_of(const nlohmann::ordered_json& payload) {
    std::string keys;
    for (const auto& [key, value] : payload.items()) keys += (keys.empty() ? "" : ",") + key;
    return keys;
}

TEST(MainRoad, WeighRecordGenerateAndDeliverOncePerPack) {
    support::TempDir dir;
    support::LoopbackPrinter printer;
    support::WebviewStation station(kProgram, dir.path());
    ASSERT_TRUE(station.ready()) << station.output();

    commands_test::exec_sql(
        station.data_dir() / "client_data.db",
        "INSERT INTO station (uuid, number, name) VALUES ('st-1', 7, 'Line 7');"
        "INSERT INTO operators (uuid, full_name, short_code, pin_hash) VALUES ('op-1', 'Анна', "
        "'A1', '" +
            commands_test::pin_hash("4321", "salt-1") +
            "');"
            "INSERT INTO nomenclature (id, name, article, exp_date) VALUES (5, 'Fillet', 'F-5', "
            "7);");

    auto operators = station.invoke("desktop_list_operators")["value"];
    ASSERT_EQ(operators["operators"].size(), 1u);
    EXPECT_EQ(operators["operators"][0]["has_pin"], true);

    // A wrong PIN is refused without a session; the right one logs in and says so.
    EXPECT_EQ(station.call("desktop_session_set", {{"uuid", "op-1"}, {"pin", "0000"}}).dump(),
              R"({"ok":true,"value":{"ok":false,"reason":"bad_pin"}})");
    EXPECT_EQ(
        station.call("desktop_session_set", {{"uuid", "op-1"}, {"pin", "4321"}}).dump(),
        R"({"ok":true,"value":{"ok":true,"operator":{"uuid":"op-1","full_name":"Анна","short_code":"A1"}}})");
    auto session_event = station.wait_event("session-changed", 60s);
    ASSERT_TRUE(session_event);
    EXPECT_EQ(session_event->payload["uuid"], "op-1");
    EXPECT_EQ(keys_of(session_event->payload), "uuid,full_name,short_code");

    // The simulated scale runs from the start; take its first stable reading.
    std::optional<double> weight;
    for (std::size_t i = 0; i < 200 && !weight; ++i) {
        auto reading = station.wait_event("scale-reading", 60s, i);
        ASSERT_TRUE(reading) << "no scale reading";
        if (reading->payload["stable"] == true) weight = reading->payload["weight"].get<double>();
        EXPECT_EQ(keys_of(reading->payload), "weight,unit,stable");
    }
    ASSERT_TRUE(weight);

    auto recorded = station.call("desktop_record_pack", {{"number", "U-1"},
                                                         {"box_number", "1"},
                                                         {"nomenclature_id", 5},
                                                         {"weight_netto", *weight},
                                                         {"weight_brutto", *weight + 0.05},
                                                         {"barcode_value", "2000000000017"}});
    ASSERT_EQ(recorded["ok"], true) << recorded.dump();
    const auto& pack = recorded["value"];
    EXPECT_EQ(pack["success"], true);
    EXPECT_EQ(pack["newBoxCreated"], true);
    EXPECT_EQ(pack["barcodeValue"], "2000000000017");

    const std::string key = "pack-" + std::to_string(pack["packId"].get<int>());
    const Json request =
        label_request(printer.port(), key,
                      {{"weight", std::to_string(*weight)}, {"barcode", pack["barcodeValue"]}});
    auto plan = station.call("desktop_printer_plan_generation", request)["value"];
    EXPECT_EQ(plan["nativeEligible"], true) << plan.dump();

    auto sent = station.call("desktop_printer_generate_and_send", request);
    ASSERT_EQ(sent["ok"], true) << sent.dump();
    const auto& receipt = sent["value"]["transport"];
    EXPECT_EQ(receipt["deduplicated"], false);
    EXPECT_EQ(receipt["idempotencyKey"], key);
    const auto bytes = sent["value"]["generation"]["bytes"].get<std::size_t>();
    // Before the first label the station asks the printer, on a connection of its own, whether
    // it answers its status: that query is no print data.
    ASSERT_TRUE(printer.wait_for_print_data(bytes, 60s));
    const std::string printed = printer.print_data();
    EXPECT_TRUE(printed.starts_with("^XA")) << printed.substr(0, 20);
    EXPECT_NE(printed.find("2000000000017"), std::string::npos);

    // The durable job is accepted and the page heard of it.
    auto jobs = station.call("desktop_printer_durable_jobs", {{"state", "accepted"}})["value"];
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0]["jobId"], receipt["durableJobId"]);
    EXPECT_EQ(jobs[0]["payloadBytes"], bytes);
    EXPECT_FALSE(jobs[0].contains("payload"));  // the list never carries the label itself
    bool accepted_event = false;
    for (std::size_t i = 0; i < 10 && !accepted_event; ++i) {
        auto update = station.wait_event("printer-durable-job-update", 60s, i);
        ASSERT_TRUE(update);
        accepted_event = update->payload["state"] == "accepted" &&
                         update->payload["jobId"] == receipt["durableJobId"];
        EXPECT_EQ(keys_of(update->payload), "jobId,state,error,updatedAtMs");
    }
    auto status = station.wait_event("printer-status-update", 60s);
    ASSERT_TRUE(status);
    EXPECT_EQ(keys_of(status->payload),
              "id,status,deliveryState,confirmationMode,idempotencyKey,deduplicated");
    EXPECT_TRUE(accepted_event);

    // The same pack again: answered from the first delivery, nothing more reaches the printer.
    auto again = station.call("desktop_printer_generate_and_send", request);
    ASSERT_EQ(again["ok"], true) << again.dump();
    EXPECT_EQ(again["value"]["transport"]["deduplicated"], true);
    EXPECT_EQ(again["value"]["transport"]["durableJobId"], receipt["durableJobId"]);
    station.settle(300ms);
    EXPECT_EQ(printer.print_data().size(), printed.size());

    auto counters = station.invoke("desktop_get_latest_counters")["value"];
    EXPECT_EQ(counters["totalUnits"], 1);
    EXPECT_EQ(counters["unitsInBox"], 1);
    EXPECT_EQ(counters["currentBoxId"], pack["boxId"]);
    auto summary = station.invoke("desktop_printer_durable_summary")["value"];
    EXPECT_EQ(summary["accepted"], 1);
    EXPECT_EQ(summary["total"], 1);
    auto generator_summary = station.invoke("desktop_printer_generator_summary")["value"];
    EXPECT_EQ(generator_summary["generatedJobs"], 2);

    // The open box keeps the operator at the station; no screen has its product chosen.
    auto logout = station.invoke("desktop_session_logout")["value"];
    EXPECT_EQ(logout.dump(),
              R"({"ok":false,"reason":"open_entities","openBoxCount":1,"openBoxNumber":"1",)"
              R"("openBoxProduct":5,"openPalletCount":0,"openBoxScreen":null})");
}

// The page asks its printer's status before the first label: a printer busy or waking from
// power save that answers within the wait behind a label is shown as what it answered, not as
// one of unknown state; one that answers nothing is of unknown state.
TEST(MainRoad, ThePagesStatusQuestionWaitsAsLongAsTheAnswerBehindALabel) {
    support::TempDir dir;
    support::WebviewStation station(kProgram, dir.path());
    ASSERT_TRUE(station.ready()) << station.output();
    struct Case {
        std::chrono::milliseconds delay;
        bool answers;
        const char* status;
    };
    for (const Case c : {Case{1500ms, true, "ready"}, Case{0ms, false, "unknown"}}) {
        SCOPED_TRACE(c.delay.count());
        support::LoopbackPrinter printer;
        if (c.answers) printer.answer_status(support::kZplReadyStatus, c.delay);
        Json config = label_request(printer.port(), "status", Json::object())["config"];
        config.erase("jobIdempotencyKey");
        auto report = station.call("desktop_printer_query_status", config);
        ASSERT_EQ(report["ok"], true) << report.dump();
        EXPECT_EQ(report["value"]["supportsBidirectionalStatus"], c.answers) << report.dump();
        EXPECT_EQ(report["value"]["status"], c.status) << report.dump();
        EXPECT_TRUE(report["value"]["held"].is_null()) << report.dump();
    }
    // A state that holds a label is named beside the report by the hold it puts a label in: the
    // page's chip and automatic print read it, not the status word.
    const std::pair<const char*, const char*> stops[] = {
        {"\x02"
         "030,0,0,0245,000,0,0,0,000,0,0,0\x03\r\n\x02"
         "000,0,0,1,0,2,4,0,00000000,1,000\x03\r\n\x02"
         "1234,0\x03\r\n",
         "ribbon_out"},
        {"\x02"
         "030,0,0,0245,000,1,0,0,000,0,0,0\x03\r\n\x02"
         "000,0,0,0,0,2,4,0,00000000,1,000\x03\r\n\x02"
         "1234,0\x03\r\n",
         "buffer_full"}};
    for (const auto& [answer, held] : stops) {
        SCOPED_TRACE(held);
        support::LoopbackPrinter printer;
        printer.answer_status(answer);
        Json config = label_request(printer.port(), "status", Json::object())["config"];
        config.erase("jobIdempotencyKey");
        auto report = station.call("desktop_printer_query_status", config);
        ASSERT_EQ(report["ok"], true) << report.dump();
        EXPECT_EQ(report["value"]["held"], held) << report.dump();
    }
}

// While the station runs on its sample data the route plan gives the page the line its labels
// carry, "DEMO" within the label, and a label drawn with it prints so; outside that mode the plan
// gives none.
TEST(MainRoad, TheRoutePlanGivesADemonstrationLabelItsMark) {
    support::TempDir dir;
    support::WebviewStation station(kProgram, dir.path());
    ASSERT_TRUE(station.ready()) << station.output();
    support::LoopbackPrinter printer;
    const Json config = {{"id", "pack"},           {"connection", "tcp"},
                         {"ip", "127.0.0.1"},      {"port", printer.port()},
                         {"protocol", "zpl"},      {"compatibilityMode", "advanced"},
                         {"tcpJobBoundary", "eof"}};
    Json doc = support::ordinary_label_doc("{{name}}");
    const auto plan = [&] {
        return station.call("desktop_printer_plan_backend", {{"config", config}, {"doc", doc}});
    };
    const auto outside = plan();
    ASSERT_EQ(outside["ok"], true) << outside.dump();
    EXPECT_TRUE(outside["value"]["demoMark"].is_null()) << outside.dump();
    std::ofstream(station.data_dir() / "demo.flag") << "1";
    const auto demo = plan();
    ASSERT_EQ(demo["ok"], true) << demo.dump();
    const auto& mark = demo["value"]["demoMark"];
    ASSERT_TRUE(mark.is_object()) << demo.dump();
    EXPECT_EQ(mark["text"], "DEMO");
    doc["elements"].push_back(Json::parse(mark.dump()));
    const auto sent =
        station.call("desktop_printer_generate_and_send",
                     {{"config", config}, {"doc", doc}, {"data", {{"name", "Cheese"}}}});
    ASSERT_EQ(sent["ok"], true) << sent.dump();
    ASSERT_TRUE(printer.wait_for_print_data(1, 30s));
    EXPECT_TRUE(printer.wait_for_closed(2, 30s));
    EXPECT_NE(printer.print_data().find("DEMO"), std::string::npos) << printer.print_data();
}

// A recorded pack whose label the printer did not take: one that never reads it, or reads one
// byte and closes. The page is told the send failed and why, and the durable job is uncertain,
// never accepted.
TEST(MainRoad, LabelThePrinterDidNotTakeIsUncertainNotAccepted) {
    support::TempDir dir;
    support::WebviewStation station(kProgram, dir.path());
    ASSERT_TRUE(station.ready()) << station.output();
    commands_test::exec_sql(station.data_dir() / "client_data.db",
                            "INSERT INTO station (uuid, number, name) VALUES ('st-1', 7, 'Line 7');"
                            "INSERT INTO nomenclature (id, name, article, exp_date) VALUES (5, "
                            "'Fillet', 'F-5', 7);");
    const auto& cases = support::kUntakingPrinters;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        support::LoopbackPrinter printer;
        cases[i].mode(printer);
        auto recorded = station.call("desktop_record_pack", {{"number", "U-" + std::to_string(i)},
                                                             {"box_number", "1"},
                                                             {"nomenclature_id", 5},
                                                             {"weight_netto", 1.25},
                                                             {"weight_brutto", 1.3},
                                                             {"barcode_value", "2000000000017"}});
        ASSERT_EQ(recorded["ok"], true) << recorded.dump();
        Json request = label_request(printer.port(), "pack-" + std::to_string(i),
                                     {{"weight", "1.25"}, {"barcode", "2000000000017"}});
        // A label of some kilobytes, as a real one with a logo and a text block is: more than
        // the never-reading printer's window takes.
        for (int line = 0; line < 60; ++line)
            request["doc"]["elements"].push_back(
                {{"id", "l" + std::to_string(line)},
                 {"type", "text"},
                 {"x", 10},
                 {"y", 150 + line},
                 {"w", 380},
                 {"h", 10},
                 {"text", "Ingredients line " + std::to_string(line) + ": fish, salt, water"}});
        auto sent = station.call("desktop_printer_generate_and_send", request);
        ASSERT_EQ(sent["ok"], false) << sent.dump();
        const std::string error = sent["error"];
        EXPECT_TRUE(error.find(std::string("DELIVERY_UNCERTAIN: TCP printer write: ") +
                               cases[i].cause) != std::string::npos)
            << error;
        auto jobs = station.call("desktop_printer_durable_jobs", Json::object())["value"];
        ASSERT_EQ(jobs.size(), i + 1);
        EXPECT_EQ(jobs[0]["state"], "uncertain");  // newest first
        EXPECT_GE(jobs[0]["payloadBytes"].get<int>(), 4000);
        EXPECT_LT(printer.print_data().size(), 2u);
    }
    auto summary = station.invoke("desktop_printer_durable_summary")["value"];
    EXPECT_EQ(summary["uncertain"], 2);
    EXPECT_EQ(summary["accepted"], 0);
}

}  // namespace
