// A label template from the station server that no label can be printed from, pushed over the
// web station's sync listener and printed as the page prints it: the route plan, the generation
// plan and the generate-and-send call each refuse it by the generator's budget (the route plan
// wherever the document alone is over it), for a ZPL and an EPL printer; nothing reaches the
// printer and no print job is made. The next ordinary label prints.

#include "tests/support/hostile_sync.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/webview_station.h"
#include "tests/webview/commands/station_data.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

using commands_test::kProgram;

std::string refusal(const nlohmann::ordered_json& reply) {
    return reply.value("ok", true) ? "" : reply.value("error", "");
}

TEST(HostileLabel, EveryPrintCallRefusesItAndNothingIsPrinted) {
    support::TempDir dir;
    support::LoopbackPrinter printer;
    support::WebviewStation station(kProgram, dir.path());
    ASSERT_TRUE(station.ready()) << station.output();
    const int port = support::sync_listener_port(station);
    ASSERT_GT(port, 0) << station.invoke("desktop_ingress_summary").dump();

    for (const auto& label : support::hostile_sync_labels()) {
        SCOPED_TRACE(label.name);
        ASSERT_EQ(support::push_sync_document(port, support::hostile_sync_document(label)), 200);
        // The template as the station stored it, which the page prints.
        const auto stored = station.call("desktop_get_label", 1)["value"];
        ASSERT_TRUE(stored.is_object()) << stored.dump().substr(0, 300);
        const Json doc = stored["structure"].is_string()
                             ? Json::parse(stored["structure"].get<std::string>())
                             : Json(stored["structure"]);
        ASSERT_EQ(doc["elements"].size(), label.structure["elements"].size());
        Json data = label.extra_data;
        data["name"] = "Продукт 1 охлаждённый";
        for (const char* protocol : {"zpl", "epl"}) {
            SCOPED_TRACE(protocol);
            const Json config = {
                {"id", "pack"},         {"connection", "tcp"},
                {"ip", "127.0.0.1"},    {"port", printer.port()},
                {"protocol", protocol}, {"jobIdempotencyKey", label.name + protocol}};
            // The route plan alone has no label data: it refuses a document over the budget by
            // itself and plans the road of one whose data puts it over.
            const auto plan =
                station.call("desktop_printer_plan_backend", {{"config", config}, {"doc", doc}});
            if (label.extra_data.empty()) {
                EXPECT_NE(refusal(plan).find(label.refusal), std::string::npos) << plan.dump();
            } else {
                EXPECT_EQ(plan["value"]["ready"], true) << plan.dump();
            }
            const Json request = {{"config", config}, {"doc", doc}, {"data", data}};
            for (const char* command :
                 {"desktop_printer_plan_generation", "desktop_printer_generate_and_send"}) {
                SCOPED_TRACE(command);
                const auto reply = station.call(command, request);
                EXPECT_NE(refusal(reply).find(label.refusal), std::string::npos)
                    << reply.dump().substr(0, 300);
                EXPECT_FALSE(reply.contains("delivery")) << "nothing was sent";
            }
        }
    }
    EXPECT_EQ(printer.received().size(), 0u);
    EXPECT_EQ(station.invoke("desktop_printer_durable_jobs")["value"].size(), 0u);

    // The station still prints an ordinary label.
    const Json ordinary = {{"config",
                            {{"id", "pack"},
                             {"connection", "tcp"},
                             {"ip", "127.0.0.1"},
                             {"port", printer.port()},
                             {"protocol", "zpl"},
                             {"jobIdempotencyKey", "ordinary"}}},
                           {"doc", support::ordinary_label_doc("{{name}}")},
                           {"data", {{"name", "Cheese"}}}};
    const auto sent = station.call("desktop_printer_generate_and_send", ordinary);
    ASSERT_EQ(sent["ok"], true) << sent.dump();
    EXPECT_TRUE(printer.wait_for_bytes(1, 30s));
}

}  // namespace
