// The desktop commands through the station's real IPC: calls with good and bad arguments and
// their exact replies, the events that follow, and the files a command writes or must not.

#include "tests/support/temp_dir.h"
#include "tests/support/webview_station.h"
#include "tests/webview/commands/station_data.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Json = nlohmann::json;

using commands_test::kProgram;

class Commands : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(station_.ready()) << station_.output(); }

    support::TempDir dir_;
    support::WebviewStation station_{kProgram, dir_.path()};
};

struct Case {
    const char* command;
    const char* body;   // the argument object as sent
    const char* reply;  // the whole reply body, or its beginning when `prefix`
    bool prefix = false;
};

void check_cases(const support::WebviewStation& station, std::initializer_list<Case> cases) {
    for (const auto& c : cases) {
        const std::string reply = station.post(c.command, c.body);
        if (c.prefix) {
            EXPECT_TRUE(reply.starts_with(c.reply)) << c.command << " " << c.body << "\n" << reply;
        } else {
            EXPECT_EQ(reply, c.reply) << c.command << " " << c.body;
        }
    }
}

TEST_F(Commands, ArgumentsAreTakenInOrderWithExactErrorTexts) {
    check_cases(
        station_,
        {
            {"desktop_Get_version", "{}",
             R"({"error":"Command desktop_Get_version not found","ok":false})"},
            {"desktop_get_version", R"({"payload":[1,2]})", R"({"ok":true,"value":"2.0.4"})"},
            {"desktop_delete_box", "{}",
             R"({"error":"invalid args `payload` for command `desktop_delete_box`: command desktop_delete_box missing required key payload","ok":false})"},
            {"desktop_delete_box", R"({"payload":12.0})",
             R"({"error":"invalid args `payload` for command `desktop_delete_box`: invalid type: floating point `12.0`, expected i64","ok":false})"},
            {"desktop_delete_box", R"({"payload":"12"})",
             R"({"error":"invalid args `payload` for command `desktop_delete_box`: invalid type: string \"12\", expected i64","ok":false})"},
            {"desktop_delete_box", R"({"payload":9223372036854775808})",
             R"({"error":"invalid args `payload` for command `desktop_delete_box`: invalid value: integer `9223372036854775808`, expected i64","ok":false})"},
            {"desktop_delete_box", "[12]",
             R"({"error":"invalid args `payload` for command `desktop_delete_box`: command desktop_delete_box expected a value for key payload but the IPC call used a bytes payload","ok":false})"},
            {"desktop_delete_box", "not json",
             R"({"error":"invalid args `payload` for command `desktop_delete_box`: command desktop_delete_box expected a value for key payload but the IPC call used a bytes payload","ok":false})"},
            {"desktop_delete_box", R"({"payload":12,"payload":13})",
             R"({"error":"invalid args `payload` for command `desktop_delete_box`: duplicate key \"payload\")",
             true},
            {"desktop_close_box", R"({"payload":{"boxId":1,"boxId":2}})",
             R"({"error":"invalid args `payload` for command `desktop_close_box`: duplicate key \"boxId\")",
             true},
            // Names are matched whole: a blank or a tab around one is another name.
            {"desktop_get_version%20", "{}",
             R"({"error":"Command desktop_get_version  not found","ok":false})"},
            {"%09desktop_get_version", "{}",
             R"({"error":"Command \tdesktop_get_version not found","ok":false})"},
            {"desktop_delete_box", R"({"payload":12})", R"({"error":"Box not found","ok":false})"},
            {"desktop_delete_pack", R"({"payload":0})",
             R"({"error":"packId must be a positive integer","ok":false})"},
            {"desktop_close_box", R"({"payload":null})",
             R"({"error":"invalid args `payload` for command `desktop_close_box`: invalid type: null, expected struct CloseBoxPayload","ok":false})"},
            {"desktop_close_box", R"({"payload":{"boxId":1,"weightNetto":1}})",
             R"({"error":"invalid args `payload` for command `desktop_close_box`: missing field `weightBrutto`","ok":false})"},
            {"desktop_close_box", R"({"payload":[1,2.5,3]})",
             R"({"ok":true,"value":{"success":false}})"},
            {"desktop_close_pallet", "{}", R"({"ok":true,"value":{"success":false}})"},
            {"desktop_get_open_pallet_content", R"({"payload":null})",
             R"({"ok":true,"value":null})"},
            {"desktop_get_open_pallet_content", R"({"payload":"7"})",
             R"({"error":"invalid args `payload` for command `desktop_get_open_pallet_content`: invalid type: string \"7\", expected i64","ok":false})"},
            {"desktop_get_pallet_render_data", "{}", R"({"ok":true,"value":null})"},
            {"desktop_get_next_sequence", R"({"payload":"crate"})",
             R"({"ok":true,"value":{"success":false,"message":"unsupported sequence type: crate"}})"},
            {"desktop_get_next_sequence", R"({"payload":"unit"})",
             R"({"ok":true,"value":{"success":false,"message":"Station identity not loaded"}})"},
            {"desktop_get_next_sequence", R"({"payload":null})",
             R"({"error":"invalid args `payload` for command `desktop_get_next_sequence`: invalid type: null, expected a string","ok":false})"},
            {"desktop_save_numbering_config", R"({"payload":[]})",
             R"({"error":"numbering config must be a JSON object","ok":false})"},
            {"desktop_get_identity", "{}", R"({"ok":true,"value":null})"},
            {"desktop_get_print_jobs", R"({"payload":"   "})", R"({"ok":true,"value":[]})"},
            {"desktop_update_print_job_progress", R"({"payload":{"jobId":5,"printedQty":1}})",
             R"({"error":"Print job #5 not found","ok":false})"},
            {"desktop_update_print_job_progress", R"({"payload":{"jobId":5.5,"printedQty":1}})",
             R"({"error":"invalid args `payload` for command `desktop_update_print_job_progress`: invalid type: floating point `5.5`, expected i64 for field `jobId`","ok":false})"},
            {"desktop_get_label", R"({"payload":0})",
             R"({"error":"labelId must be a positive integer","ok":false})"},
            {"desktop_get_label", R"({"payload":5})", R"({"ok":true,"value":null})"},
            {"desktop_get_barcode_template", R"({"payload":-1})",
             R"({"error":"barcodeTemplateId must be a positive integer","ok":false})"},
            {"desktop_get_products", R"({"payload":null})", R"({"ok":true,"value":[]})"},
            {"desktop_session_set", R"({"payload":{"uuid":"x","pin":null}})",
             R"({"error":"invalid args `payload` for command `desktop_session_set`: invalid type: null, expected a string for field `pin`","ok":false})"},
            {"desktop_session_set", R"({"payload":{"pin":"1"}})",
             R"({"error":"invalid args `payload` for command `desktop_session_set`: missing field `uuid`","ok":false})"},
            {"desktop_session_set", R"({"payload":{"uuid":"nobody"}})",
             R"({"ok":true,"value":{"ok":false,"reason":"not_found"}})"},
            {"desktop_session_get", "{}", R"({"ok":true,"value":null})"},
            {"desktop_list_operators", "{}",
             R"({"ok":true,"value":{"operators":[],"lastOperatorUuid":null}})"},
            {"desktop_session_logout", "{}", R"({"ok":true,"value":{"ok":true}})"},
            {"desktop_demo_status", "{}", R"({"ok":true,"value":{"isDemo":false}})"},
            {"desktop_printer_plan_generation",
             R"({"payload":[{"protocol":"zpl"},{"canvas":{"width":100,"height":50},"elements":[]}]})",
             R"({"error":"label data must be an object","ok":false})"},
            {"desktop_printer_plan_generation",
             R"({"payload":[{"protocol":"epl"},{"canvas":{"width":100,"height":50},"elements":[{"id":"b","type":"barcode","x":100,"y":0,"w":40,"h":20,"value":"1"}]},{}]})",
             R"({"error":"element b lies outside the label","ok":false})"},
            {"desktop_printer_durable_jobs", R"({"payload":{"state":"FAILED"}})",
             R"({"error":"invalid durable print state filter: FAILED","ok":false})"},
            {"desktop_printer_durable_jobs", R"({"payload":{"limit":-1}})",
             R"({"error":"invalid args `payload` for command `desktop_printer_durable_jobs`: invalid value: integer `-1`, expected u64 for field `limit`","ok":false})"},
            {"desktop_printer_durable_jobs", R"({"payload":{"state":" failed "}})",
             R"({"ok":true,"value":[]})"},
            {"desktop_printer_retry_durable", R"({"payload":{"jobId":"abc"}})",
             R"({"error":"durable print job id must be a UUID","ok":false})"},
            {"desktop_printer_last_pack_label", "{}", R"({"ok":true,"value":null})"},
            {"desktop_printer_repeat_stored_label", R"({"payload":{"jobId":"abc"}})",
             R"({"error":"durable print job id must be a UUID","ok":false})"},
            {"desktop_printer_cancel_durable", R"({"payload":{"jobId":"abc"}})",
             R"({"error":"durable print job id must be a UUID","ok":false})"},
            {"desktop_printer_cancel_durable",
             R"({"payload":{"jobId":"abc","declineLabel":"yes"}})",
             R"({"error":"invalid args `payload` for command `desktop_printer_cancel_durable`: invalid type: string \"yes\", expected a boolean for field `declineLabel`","ok":false})"},
            {"desktop_printer_send_raw",
             R"({"payload":{"config":{"id":"p","connection":"tcp","ip":"127.0.0.1","port":9},"dataBase64":""}})",
             R"({"error":"raw print data is empty","ok":false})"},
            {"desktop_printer_send_raw",
             R"({"payload":{"config":{"id":"p","connection":"tcp","ip":"127.0.0.1","port":9},"dataBase64":"QQ"}})",
             R"({"error":"invalid raw print base64: )", true},
            {"desktop_printer_send_raw", R"({"payload":{"dataBase64":"QQ=="}})",
             R"({"error":"invalid args `payload` for command `desktop_printer_send_raw`: missing field `config`","ok":false})"},
            {"desktop_printer_send_driver_bitmap",
             R"({"payload":{"config":{"id":"p","connection":"tcp","ip":"127.0.0.1"},"widthDots":8,"heightDots":1,"dataBase64":"AA=="}})",
             R"({"error":"driver bitmap printing requires windows_driver connection","ok":false})"},
            {"desktop_printer_send_driver_page",
             R"({"payload":{"config":{"id":"p","connection":"tcp","ip":"127.0.0.1"},"widthDots":-8,"heightDots":1,"dataBase64":"AA==","pageWidthMm":100,"pageHeightMm":100}})",
             R"({"error":"invalid args `payload` for command `desktop_printer_send_driver_page`: invalid value: integer `-8`, expected u32 for field `widthDots`","ok":false})"},
            {"desktop_printer_warmup_raw", R"({"payload":{"id":"p","connection":"usb"}})",
             R"({"error":"unsupported printer connection: usb","ok":false})"},
            {"desktop_save_printer_config", R"({"payload":[]})",
             R"({"error":"printer config must be a JSON object","ok":false})"},
            {"desktop_printer_transport_summary", "{}",
             R"({"ok":true,"value":{"workerCount":0,"queuedNow":0,)", true},
            {"desktop_printer_generator_summary", "{}",
             R"({"ok":true,"value":{"generatedJobs":0,"fallbackJobs":0,"failedJobs":0,"bytesGenerated":0,"fallbackBytesGenerated":0,"maxElements":1024,"maxInputBytes":8388608,"maxGeneratedBytes":16777216,"supportedProtocols":["zpl","tspl","epl","cpcl","dpl","sbpl"]}})"},
            {"desktop_get_scale_config", "{}",
             R"({"ok":true,"value":{"pollingInterval":250,"protocolId":"simulator","stabilityCount":4,"type":"simulator"}})"},
            {"desktop_scale_summary", "{}", R"({"ok":true,"value":{"status":")", true},
        });
}

TEST_F(Commands, ScaleConfigurationIsSavedOnlyWhenTheWorkerAcceptsIt) {
    const fs::path file = station_.data_dir() / "scale-config.json";
    check_cases(station_,
                {
                    {"desktop_connect_scale", R"({"payload":{}})",
                     R"({"error":"type must be a string","ok":false})"},
                    {"desktop_connect_scale",
                     R"({"payload":{"type":"serial","protocolId":"cas_simple","path":""}})",
                     R"({"error":"serial scale path must not be empty","ok":false})"},
                    {"desktop_connect_scale",
                     R"({"payload":{"type":"tcp","protocolId":"generic","host":"h","port":0}})",
                     R"({"error":"TCP scale port must be in 1..65535","ok":false})"},
                    {"desktop_save_scale_config",
                     R"({"payload":{"type":"tcp","protocolId":"generic","host":"h","port":70000}})",
                     R"({"error":"invalid scale config: )", true},
                    {"desktop_connect_scale",
                     R"({"payload":{"type":"simulator","protocolId":"simulator","baudRate":299}})",
                     R"({"error":"scale baudRate must be in 300..3000000","ok":false})"},
                });
    EXPECT_FALSE(fs::exists(file));

    // Accepted: saved as sent (the worker clamps its own copy) and the worker restarted.
    const auto before = station_.events("scale-status").size();
    auto reply = station_.call("desktop_save_scale_config", Json{{"type", "simulator"},
                                                                 {"protocolId", "simulator"},
                                                                 {"pollingInterval", 10},
                                                                 {"stabilityCount", 100},
                                                                 {"note", "kept"}});
    ASSERT_EQ(reply.dump(), R"({"ok":true,"value":null})");
    auto saved = Json::parse(support::read_text(file));
    EXPECT_EQ(saved["pollingInterval"], 10);
    EXPECT_EQ(saved["note"], "kept");
    auto status = station_.wait_event("scale-status", 60s, before);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->payload, "reconnecting");
    auto log = support::read_text(station_.log_dir() / "morvenkast-webview.log");
    EXPECT_NE(log.find("[INFO] scale config persisted and connected by Backend runtime"),
              std::string::npos);

    EXPECT_EQ(station_.invoke("desktop_disconnect_scale").dump(), R"({"ok":true,"value":null})");
    EXPECT_EQ(station_.invoke("desktop_get_scale_status").dump(),
              R"({"ok":true,"value":"disconnected"})");
    auto summary = station_.invoke("desktop_scale_summary")["value"];
    EXPECT_EQ(summary["workerRunning"], false);
    EXPECT_EQ(summary["connectionType"], "simulator");
}

TEST_F(Commands, PrintTaskChangesAnnounceThemselves) {
    commands_test::exec_sql(
        station_.data_dir() / "client_data.db",
        "INSERT INTO nomenclature (id, name, article, exp_date) VALUES (3, 'Хек', 'A-3', 10);"
        "INSERT INTO print_jobs (job_id, nomenclature_id, nomenclature_name, quantity, status) "
        "VALUES (41, 3, 'Хек', 10, 'pending');");
    check_cases(
        station_,
        {
            {"desktop_update_print_job_progress", R"({"payload":[41,9]})",
             R"({"ok":true,"value":{"printed_qty":9.0,"quantity":10.0,"status":"in_progress","success":true}})"},
            {"desktop_update_print_job_progress", R"({"payload":{"jobId":41,"printedQty":10}})",
             R"({"ok":true,"value":{"printed_qty":10.0,"quantity":10.0,"status":"completed","success":true}})"},
            {"desktop_delete_print_job", R"({"payload":999})",
             R"({"ok":true,"value":{"success":true}})"},
            {"desktop_complete_print_job", R"({"payload":41})",
             R"({"ok":true,"value":{"discardedEmptyBoxes":0,"success":true}})"},
            {"desktop_complete_print_job", R"({"payload":42})",
             R"({"error":"Print job #42 not found","ok":false})"},
        });
    // One event per change that went through; none for the refused completion.
    ASSERT_TRUE(station_.wait_event("print-jobs-updated", 60s, 3));
    station_.settle();
    EXPECT_EQ(station_.events("print-jobs-updated").size(), 4u);
    EXPECT_TRUE(station_.events("print-jobs-updated")[0].payload.is_null());
}

TEST_F(Commands, InstalledPrintersListDefaultFirstThenByName) {
    for (auto [name, is_default] :
         {std::pair{"Brother", false}, {"Zebra", true}, {"acme", false}}) {
        support::write_text(dir_ / "spool" / name / "printer.json",
                            Json{{"default", is_default}}.dump());
    }
    auto printers = station_.invoke("desktop_get_printers");
    ASSERT_EQ(printers["ok"], true) << printers.dump();
    std::vector<std::string> names;
    for (const auto& p : printers["value"]) names.push_back(p["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"Zebra", "acme", "Brother"}));
    EXPECT_EQ(
        printers["value"][0].dump(),
        R"({"name":"Zebra","displayName":"Zebra","description":"","status":0,"isDefault":true})");
}

TEST_F(Commands, ApplicationCommands) {
    auto contract = station_.invoke("desktop_contract_summary")["value"];
    EXPECT_EQ(contract["invokeChannels"], 61);
    EXPECT_EQ(contract["sendChannels"], 11);
    EXPECT_EQ(contract["eventChannels"], 20);
    ASSERT_EQ(contract["migratedCommands"].size(), 70u);
    EXPECT_EQ(contract["migratedCommands"].back(), "print-label");

    const auto folder = station_.invoke("desktop_open_logs_folder");
    EXPECT_EQ(folder["value"], station_.log_dir().string());
    auto log = support::read_text(station_.log_dir() / "morvenkast-webview.log");
    EXPECT_NE(log.find("[INFO] opening runtime log directory"), std::string::npos);

    auto protocols = station_.invoke("desktop_get_protocols")["value"];
    ASSERT_EQ(protocols.size(), 20u);
    EXPECT_EQ(
        protocols[0].dump(),
        R"x({"id":"cas_simple","name":"CAS (Simple/PDS)","description":"Standard CAS protocol (AD-1, ER, SW models)","pollingRequired":true,"defaultBaudRate":9600,"serialFormat":"8N1"})x");
    EXPECT_EQ(protocols[19]["id"], "generic");
}

}  // namespace
