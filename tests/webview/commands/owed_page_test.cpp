// The owed labels as the working page reads and prints them, through the real program's IPC with
// its real database file and loopback printers: the list is a page of the newest owed labels with
// the count of all, and Повтор of a label whose stored bytes suit no printer it may go to now
// (its printer speaks another language, or the print store keeps them no more) prints nothing
// and hands the page what it draws the label from, for the printer as the settings name it now.

#include "core/encoding/base64.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/webview_station.h"
#include "tests/webview/commands/station_data.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace owed_page {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

using commands_test::kProgram;

Json printer_config(const std::string& role, int port, const std::string& protocol) {
    return {{"id", role},          {"active", true},       {"name", role + " printer"},
            {"connection", "tcp"}, {"protocol", protocol}, {"ip", "127.0.0.1"},
            {"port", port},        {"dpi", 203},           {"tcpJobBoundary", "eof"}};
}

// The label `text` in the printer language `protocol`, as the page would draw it for that printer.
std::string label_bytes(const std::string& protocol, const std::string& text) {
    if (protocol == "epl") return "\nN\nA50,50,0,3,1,1,N,\"" + text + "\"\nP1\n";
    return "^XA^FO20,20^FD" + text + "^FS^XZ";
}

class OwedLabels : public testing::Test {
  protected:
    void SetUp() override {
        // No fail-fast hold after a refused connection: a printer that listens again is tried at
        // once.
        station_.emplace(kProgram, dir_.path(),
                         std::map<std::string, std::optional<std::string>>{
                             {"MORVENKAST_PRINTER_FAIL_FAST_MS", "0"}});
        ASSERT_TRUE(station_->ready()) << station_->output();
        commands_test::exec_sql(db_file(),
                                "INSERT INTO station (uuid, number, name) VALUES ('st-1', 7, "
                                "'Line 7'); INSERT INTO nomenclature (id, name, article, "
                                "exp_date) VALUES (5, 'Fillet', 'F-5', 7);");
    }

    std::filesystem::path db_file() const { return station_->data_dir() / "client_data.db"; }

    Json record(const std::string& number, const std::string& box = "1") {
        auto reply = station_->call("desktop_record_pack", {{"number", number},
                                                            {"box_number", box},
                                                            {"nomenclature_id", 5},
                                                            {"weight_netto", 0.75},
                                                            {"weight_brutto", 0.8},
                                                            {"barcode_value", "BC-" + number}});
        EXPECT_EQ(reply["value"]["success"], true) << reply.dump();
        return reply["value"];
    }

    // The pack and box printers as the settings name them from now on.
    void set_printers(const Json& pack, const Json& box) {
        auto saved = station_->call("desktop_save_printer_config", {{"packPrinter", pack},
                                                                    {"boxPrinter", box},
                                                                    {"autoPrintOnStable", false},
                                                                    {"serverIp", ""},
                                                                    {"language", "ru"}});
        ASSERT_EQ(saved["ok"], true) << saved.dump();
    }

    nlohmann::ordered_json send(const Json& config, const std::string& key,
                                const std::string& text) {
        Json keyed = config;
        keyed["jobIdempotencyKey"] = key;
        return station_->call(
            "desktop_printer_send_raw",
            {{"config", keyed},
             {"dataBase64", encoding::base64_encode(label_bytes(config["protocol"], text))}});
    }

    // The job id of the one label job under `key`.
    std::string job_of(const std::string& key) {
        auto jobs = station_->call("desktop_printer_durable_jobs", Json{{"limit", 200}});
        for (const auto& job : jobs["value"])
            if (job["idempotencyKey"] == key) return job["jobId"].get<std::string>();
        ADD_FAILURE() << "no job under " << key;
        return {};
    }

    std::int64_t jobs_like(const std::string& pattern) {
        auto jobs = station_->call("desktop_printer_durable_jobs", Json{{"limit", 200}});
        std::int64_t n = 0;
        for (const auto& job : jobs["value"]) {
            const auto& key = job["idempotencyKey"];
            if (!key.is_string()) continue;
            const std::string k = key.get<std::string>();
            if (pattern.back() == '*' ? k.starts_with(pattern.substr(0, pattern.size() - 1))
                                      : k == pattern)
                ++n;
        }
        return n;
    }

    support::TempDir dir_;
    std::optional<support::WebviewStation> station_;
};

// A station that owes more labels than a page holds answers the newest page of them and how many
// it owes; the page asks for more by a larger page, and a label settled leaves the count.
TEST_F(OwedLabels, TheListIsAPageOfTheNewestWithTheCountOfAll) {
    constexpr std::size_t kOwed = 205;
    std::vector<std::int64_t> ids;
    for (std::size_t i = 1; i <= kOwed; ++i)
        ids.push_back(record("O-" + std::to_string(i))["packId"].get<std::int64_t>());

    auto first = station_->invoke("desktop_get_unlabelled_packs")["value"];
    ASSERT_TRUE(first.is_object()) << first.dump().substr(0, 200);
    EXPECT_EQ(first["total"], kOwed);
    ASSERT_EQ(first["labels"].size(), 200u);
    EXPECT_EQ(first["labels"].front()["id"], ids.back());  // newest first
    EXPECT_EQ(first["labels"].back()["id"], ids[kOwed - 200]);

    for (const auto& [limit, shown] : {std::pair{1, 1u}, {204, 204u}, {205, 205u}, {1000, 205u}}) {
        auto page = station_->call("desktop_get_unlabelled_packs", Json{{"limit", limit}});
        ASSERT_EQ(page["ok"], true) << page.dump().substr(0, 200);
        EXPECT_EQ(page["value"]["total"], kOwed) << limit;
        EXPECT_EQ(page["value"]["labels"].size(), shown) << limit;
        EXPECT_EQ(page["value"]["labels"].back()["id"], ids[kOwed - shown]) << limit;
    }
    for (const Json& refused :
         {Json{{"limit", 0}}, Json{{"limit", -3}}, Json{{"limit", "all"}}, Json{{"limit", 2.5}}}) {
        auto reply = station_->call("desktop_get_unlabelled_packs", refused);
        EXPECT_EQ(reply["ok"], false) << refused.dump() << " " << reply.dump().substr(0, 200);
    }

    // The newest declined: one fewer owed, and the page reaches one older.
    ASSERT_EQ(station_->call("desktop_dismiss_owed_label",
                             Json{{"labelKey", "record-pack:" + std::to_string(ids.back())}})["ok"],
              true);
    auto after = station_->invoke("desktop_get_unlabelled_packs")["value"];
    EXPECT_EQ(after["total"], kOwed - 1);
    ASSERT_EQ(after["labels"].size(), 200u);
    EXPECT_EQ(after["labels"].front()["id"], ids[kOwed - 2]);
    EXPECT_EQ(after["labels"].back()["id"], ids[kOwed - 201]);
}

// Each row says what the ledger knows of its label and of its newest job: a cancel in the queue
// is told by the job's state, not only by the words the queue stored.
TEST_F(OwedLabels, EachRowCarriesTheLedgersStandingAndItsJobsState) {
    support::LoopbackPrinter refusing;
    refusing.refuse();
    const Json pack = printer_config("pack", refusing.port(), "zpl");
    const auto unsent = record("S-1")["packId"].get<std::int64_t>();
    const auto failed = record("F-1")["packId"].get<std::int64_t>();
    const auto cancelled = record("C-1")["packId"].get<std::int64_t>();
    for (const auto id : {failed, cancelled})
        ASSERT_EQ(send(pack, "record-pack:" + std::to_string(id), "X")["ok"], false);
    auto jobs = station_->call("desktop_printer_durable_jobs", Json{{"limit", 50}});
    for (const auto& job : jobs["value"]) {
        if (job["idempotencyKey"] != "record-pack:" + std::to_string(cancelled)) continue;
        ASSERT_EQ(
            station_->call("desktop_printer_cancel_durable", Json{{"jobId", job["jobId"]}})["ok"],
            true);
    }

    std::map<std::int64_t, std::pair<std::string, Json>> seen;
    const auto listed = station_->invoke("desktop_get_unlabelled_packs");
    ASSERT_TRUE(listed["value"]["labels"].is_array()) << listed.dump();
    for (const auto& row : listed["value"]["labels"])
        seen[row["id"].get<std::int64_t>()] = {row.value("label_standing", ""),
                                               row.value("label_job_state", Json())};
    EXPECT_EQ(seen, (std::map<std::int64_t, std::pair<std::string, Json>>{
                        {unsent, {"not_sent", nullptr}},
                        {failed, {"not_printed", "failed"}},
                        {cancelled, {"not_printed", "cancelled"}}}));
}

// Повтор of a label whose stored bytes suit no printer it may go to now prints nothing: the page
// is answered what it draws the label from, for the printer now, as the item's own label when
// none of it was printed and as a copy when one was. The page's drawing under the pack's key then
// goes as a job of its own, in the printer's language now, once.
TEST_F(OwedLabels, ARepeatWhoseStoredBytesSuitNoPrinterNowIsDrawnAnewForIt) {
    support::LoopbackPrinter other;  // another pack printer, set since
    support::LoopbackPrinter box;
    const Json zpl_box = printer_config("box", box.port(), "zpl");
    // Where the pack printer is at Повтор: another printer speaking EPL, or the printer the label
    // went to, speaking EPL or ZPL.
    enum class Now { other_epl, same_epl, same_zpl };
    struct Case {
        std::string name;
        bool printed;    // its label was accepted before (else it failed, not one byte sent)
        bool drop_data;  // the print store keeps its bytes no more
        Now now;
    };
    const std::vector<Case> cases = {
        {"failed, another printer in another language", false, false, Now::other_epl},
        {"failed, its printer speaking another language", false, false, Now::same_epl},
        {"printed, its printer speaking another language", true, false, Now::same_epl},
        {"printed, its bytes no longer kept", true, true, Now::same_zpl},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pack printer the label first went to (it refuses the first connection when the
        // label is to fail there).
        support::LoopbackPrinter first;
        const Json zpl_first = printer_config("pack", first.port(), "zpl");
        const Json printer_now =
            c.now == Now::other_epl  ? printer_config("pack", other.port(), "epl")
            : c.now == Now::same_epl ? printer_config("pack", first.port(), "epl")
                                     : zpl_first;
        set_printers(zpl_first, zpl_box);
        const std::string number = "R-" + std::to_string(++n);
        const auto id = record(number)["packId"].get<std::int64_t>();
        const std::string key = "record-pack:" + std::to_string(id);
        if (!c.printed) first.refuse();
        const auto sent = send(zpl_first, key, "ZPL " + number);
        if (!c.printed) first.accept_again();
        ASSERT_EQ(sent["ok"], c.printed) << sent.dump();
        if (c.drop_data)
            commands_test::exec_sql(db_file(),
                                    "UPDATE printer_delivery_jobs SET payload = x'' WHERE "
                                    "idempotency_key = '" +
                                        key + "'");
        set_printers(printer_now, zpl_box);
        const auto jobs_before = jobs_like("*");
        const std::string first_before = first.print_data();

        auto repeat = station_->call("desktop_printer_repeat_pack_label", Json{{"packId", id}});
        ASSERT_EQ(repeat["ok"], true) << repeat.dump();
        const auto& value = repeat["value"];
        EXPECT_EQ(value["repeated"], false) << value.dump();
        EXPECT_EQ(value["copy"], c.printed) << value.dump();
        ASSERT_TRUE(value["redraw"].is_object()) << value.dump();
        EXPECT_EQ(value["redraw"]["id"], id);
        EXPECT_EQ(value["redraw"]["number"], number);
        EXPECT_EQ(value["redraw"]["label_key"], key);
        EXPECT_EQ(value["redraw"]["barcode_value"], "BC-" + number);
        EXPECT_DOUBLE_EQ(value["redraw"]["weight_netto"].get<double>(), 0.75);
        EXPECT_EQ(jobs_like("*"), jobs_before) << "nothing sent";
        EXPECT_EQ(first.print_data(), first_before) << "nothing sent";
        if (c.printed) {
            // A copy asked by its job, as the list asks one of a label that may be on paper:
            // nothing sent either, the page draws it.
            auto copy =
                station_->call("desktop_printer_repeat_stored_label", Json{{"jobId", job_of(key)}});
            ASSERT_EQ(copy["ok"], true) << copy.dump();
            EXPECT_EQ(copy["value"]["redraw"], true) << copy.dump();
            EXPECT_EQ(jobs_like("*"), jobs_before) << "nothing sent";
            EXPECT_EQ(first.print_data(), first_before) << "nothing sent";
            continue;
        }

        // The page's drawing for the printer now, under the pack's key: one label, in EPL.
        support::LoopbackPrinter& now = c.now == Now::same_epl ? first : other;
        const std::string before = now.print_data();
        auto drawn = send(printer_now, key, "EPL " + number);
        ASSERT_EQ(drawn["ok"], true) << drawn.dump();
        const std::string epl = label_bytes("epl", "EPL " + number);
        ASSERT_TRUE(now.wait_for_print_data(before.size() + epl.size(), 60s));
        const std::string added = now.print_data().substr(before.size());
        EXPECT_NE(added.find(epl), std::string::npos) << added;
        EXPECT_EQ(added.find("^XA"), std::string::npos) << added;
        EXPECT_EQ(jobs_like(key), 2);
        for (const auto& row : station_->invoke("desktop_get_unlabelled_packs")["value"]["labels"])
            EXPECT_NE(row["label_key"], key) << "printed, owed no more";
    }

    // A box label printed, then its printer speaks another language or its bytes are kept no
    // more: the page draws a copy of it.
    const Json zpl_pack = printer_config("pack", other.port(), "zpl");
    for (const bool drop : {false, true}) {
        SCOPED_TRACE(drop ? "box, its bytes no longer kept" : "box, its printer in EPL");
        set_printers(zpl_pack, zpl_box);
        const auto recorded = record("B-" + std::to_string(drop), drop ? "3" : "2");
        const auto box_id = recorded["boxId"].get<std::int64_t>();
        ASSERT_EQ(
            station_->call("desktop_close_box",
                           Json{{"boxId", box_id}, {"weightNetto", 0}, {"weightBrutto", 0}})["ok"],
            true);
        const std::string key = "record-box:" + std::to_string(box_id);
        ASSERT_EQ(send(zpl_box, key, "BOX " + std::to_string(box_id))["ok"], true);
        if (drop)
            commands_test::exec_sql(db_file(),
                                    "UPDATE printer_delivery_jobs SET payload = x'' WHERE "
                                    "idempotency_key = '" +
                                        key + "'");
        set_printers(zpl_pack, drop ? zpl_box : printer_config("box", box.port(), "epl"));
        const auto jobs_before = jobs_like("*");
        auto repeat = station_->call("desktop_printer_repeat_box_label", Json{{"boxId", box_id}});
        ASSERT_EQ(repeat["ok"], true) << repeat.dump();
        EXPECT_EQ(repeat["value"]["repeated"], false) << repeat.dump();
        EXPECT_EQ(repeat["value"]["noJob"], true) << repeat.dump();
        EXPECT_EQ(repeat["value"]["copy"], true) << repeat.dump();
        EXPECT_EQ(jobs_like("*"), jobs_before) << "nothing sent";
    }
}

// A copy of a printed label goes to the printer its role names now: another printer set since,
// in the same language, takes the stored bytes and the printer it first went to gets nothing;
// one set since in another language makes the page draw the copy anew, with nothing sent.
TEST_F(OwedLabels, ACopyOfAPrintedLabelGoesToThePrinterItsRoleNamesNow) {
    support::LoopbackPrinter first_pack;
    support::LoopbackPrinter first_box;
    support::LoopbackPrinter pack_now;
    support::LoopbackPrinter box_now;
    struct Case {
        std::string name;
        std::string protocol_now;
        std::string ask;  // the command that asks the copy
    };
    const std::vector<Case> cases = {
        {"Повтор of a pack, another printer in its language", "zpl",
         "desktop_printer_repeat_pack_label"},
        {"the list's copy of a pack, another printer in its language", "zpl",
         "desktop_printer_repeat_stored_label"},
        {"Повтор of a box, another printer in its language", "zpl",
         "desktop_printer_repeat_box_label"},
        {"Повтор of a pack, another printer in another language", "epl",
         "desktop_printer_repeat_pack_label"},
        {"the list's copy of a pack, another printer in another language", "epl",
         "desktop_printer_repeat_stored_label"},
        {"Повтор of a box, another printer in another language", "epl",
         "desktop_printer_repeat_box_label"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool box = c.ask == "desktop_printer_repeat_box_label";
        const Json pack_first = printer_config("pack", first_pack.port(), "zpl");
        const Json box_first = printer_config("box", first_box.port(), "zpl");
        set_printers(pack_first, box_first);
        const std::string number = "C-" + std::to_string(++n);
        const auto recorded = record(number, std::to_string(10 + n));
        std::string key = "record-pack:" + std::to_string(recorded["packId"].get<std::int64_t>());
        Json item{{"packId", recorded["packId"]}};
        if (box) {
            const auto box_id = recorded["boxId"].get<std::int64_t>();
            ASSERT_EQ(station_->call(
                          "desktop_close_box",
                          Json{{"boxId", box_id}, {"weightNetto", 0}, {"weightBrutto", 0}})["ok"],
                      true);
            key = "record-box:" + std::to_string(box_id);
            item = Json{{"boxId", box_id}};
        }
        support::LoopbackPrinter& first = box ? first_box : first_pack;
        support::LoopbackPrinter& now = box ? box_now : pack_now;
        const std::string bytes = label_bytes("zpl", "ITEM " + number);
        const std::size_t first_start = first.print_data().size();
        ASSERT_EQ(send(box ? box_first : pack_first, key, "ITEM " + number)["ok"], true);
        ASSERT_TRUE(first.wait_for_print_data(first_start + bytes.size(), 60s));
        if (c.ask == "desktop_printer_repeat_stored_label") item = Json{{"jobId", job_of(key)}};
        set_printers(printer_config("pack", pack_now.port(), c.protocol_now),
                     printer_config("box", box_now.port(), c.protocol_now));
        const std::string first_before = first.print_data();
        const std::string now_before = now.print_data();
        const auto jobs_before = jobs_like("*");

        auto copy = station_->call(c.ask, item);
        ASSERT_EQ(copy["ok"], true) << copy.dump();
        if (c.protocol_now == "epl") {
            EXPECT_EQ(copy["value"]["repeated"], false) << copy.dump();
            EXPECT_TRUE(copy["value"].contains("redraw") || copy["value"].contains("noJob"))
                << copy.dump();
            EXPECT_EQ(jobs_like("*"), jobs_before) << "nothing sent";
        } else {
            ASSERT_TRUE(now.wait_for_print_data(now_before.size() + bytes.size(), 60s))
                << copy.dump();
            EXPECT_NE(now.print_data().substr(now_before.size()).find(bytes), std::string::npos);
        }
        EXPECT_EQ(first.print_data(), first_before) << "nothing at the printer it first went to";
    }
}

}  // namespace
}  // namespace owed_page
