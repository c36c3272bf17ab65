/*
 * Opens a real station on a temporary folder for the print tests and reads back what they recorded
 * and sent. Set-up opens the station, seeds it, builds the print state on the station's store and
 * then saves the pack printer's settings, so each step leans on the one before. The SQL helpers
 * reach the database through its lock while a station is open, and the label helpers cut the
 * loopback printer's bytes into ZPL labels.
 */
#include "tests/native/native_print/print_fixture.h"

#include "core/operational/database.h"
#include "core/persisted/printer_config.h"
#include "core/transfer/demo.h"

#include <chrono>
#include <thread>

namespace native_print::test {

void PrintFixture::SetUp() {
    station::StationOptions options;
    options.data_dir = dir_.path();
    options.events = events_;
    options.program_version = "2.0.4";
    options.printer_fail_fast_hold = fail_fast_hold_;
    auto station = station::Station::open(std::move(options));
    // A fatal failure leaves SetUp here with services_.station still null, and gtest runs TearDown
    // all the same, hence the null check there.
    ASSERT_TRUE(station) << station.error().text;
    auto seeded = transfer::seed_demo_data(*(*station)->persisted(), "2.0.4");
    ASSERT_TRUE(seeded) << seeded.error().text;
    // The station goes in first with a null print state, because restarted_print_state reads
    // services_.station to reach the print store.
    services_ = {*station, nullptr};
    services_.print = restarted_print_state();
    set_printer("packPrinter", loopback_config("pack"));
}

std::shared_ptr<PrintState> PrintFixture::restarted_print_state() const {
    // The new object shares the open station's store, so a test that assigns it to services_.print
    // loses what the old one held only in memory.
    return std::make_shared<PrintState>(dir_.path(), &services_.station->printers()->store());
}

void PrintFixture::TearDown() {
    if (services_.station) services_.station->shutdown();
}

json::Json PrintFixture::loopback_config(const std::string& id) const {
    return {{"id", id},
            {"active", true},
            {"name", id},
            {"connection", "tcp"},
            {"protocol", "zpl"},
            {"ip", "127.0.0.1"},
            {"port", printer_.port()},
            {"dpi", 203}};
}

void PrintFixture::set_printer(const std::string& role, const json::Json& config) {
    const auto& persisted = *services_.station->persisted();
    json::Json all = persisted::load_printer_config(persisted);
    // Replaces the whole entry of this role; the other roles are saved back as loaded.
    all[role] = config;
    auto saved = persisted::save_printer_config(persisted, all);
    ASSERT_TRUE(saved) << saved.error().text;
}

void PrintFixture::exec(const std::string& sql) {
    auto lock = services_.station->database()->lock();
    // A failed ASSERT leaves this helper only, so the calling test records the failure and runs
    // on.
    ASSERT_TRUE(lock);
    auto done = (**lock).exec(sql);
    ASSERT_TRUE(done) << done.error().text;
}

std::vector<json::Json> PrintFixture::rows(const std::string& sql) {
    if (!services_.station) {
        auto conn = sqlite::Connection::open(dir_.path() / "client_data.db");
        // EXPECT with an explicit return, since gtest's ASSERT macros need a function returning
        // void.
        EXPECT_TRUE(conn) << conn.error().text;
        if (!conn) return {};
        // The process that owns the folder may be writing, so SQLite waits up to 5 s for its lock
        // before reporting busy.
        EXPECT_TRUE(conn->set_busy_timeout(std::chrono::seconds(5)));
        auto out = operational::query_json_rows(*conn, sql, {});
        EXPECT_TRUE(out) << out.error().text;
        return out ? *out : std::vector<json::Json>{};
    }
    auto lock = services_.station->database()->lock();
    EXPECT_TRUE(lock);
    if (!lock) return {};
    auto out = operational::query_json_rows(**lock, sql, {});
    EXPECT_TRUE(out) << out.error().text;
    return out ? *out : std::vector<json::Json>{};
}

std::vector<std::string> PrintFixture::box_fill() {
    std::vector<std::string> fill;
    // The LEFT JOIN keeps a box without packs, and COUNT(p.id) skips its NULL, so such a box reads
    // "<status> 0".
    for (const auto& box :
         rows("SELECT b.status, COUNT(p.id) AS packs FROM boxes b LEFT JOIN pack p ON p.box_id = "
              "b.id GROUP BY b.id ORDER BY b.id"))
        fill.push_back(box["status"].get<std::string>() + " " + box["packs"].dump());
    return fill;
}

void PrintFixture::use_numbered_barcode() {
    const json::Json structure = {{"fields",
                                   {{{"field_type", "constant"}, {"value", "22"}},
                                    {{"field_type", "pack_number"}, {"length", 6}},
                                    {{"field_type", "weight"}, {"length", 5}}}}};
    exec("INSERT INTO barcodes (id, name, structure) VALUES (2, 'numbered', '" + structure.dump() +
         "')");
    auto label = rows("SELECT structure FROM labels WHERE id = 1");
    ASSERT_EQ(label.size(), 1u);
    json::Json doc = json::Json::parse(label[0]["structure"].get<std::string>());
    // Barcode elements pick their template by id, so the row added above takes effect only once
    // they point to 2.
    for (auto& e : doc["elements"])
        if (e["type"] == "barcode") e["templateId"] = 2;
    exec("UPDATE labels SET structure = '" + doc.dump() + "' WHERE id = 1");
}

// The text box starts at 2 and is 54 wide, ending at 56 of 58, which leaves a margin of 2 on both
// sides.
json::Json one_text_label(const std::string& text, const std::string& type) {
    return {
        {"canvas",
         {{"width", 58}, {"height", 40}, {"widthCm", 5.8}, {"heightCm", 4.0}, {"labelType", type}}},
        {"elements",
         {{{"id", "t"},
           {"type", "text"},
           {"x", 2},
           {"y", 2},
           {"w", 54},
           {"h", 6},
           {"text", text},
           {"fontSize", 3}}}}};
}

std::vector<std::string> zpl_labels(const std::string& bytes) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (true) {
        const auto start = bytes.find("^XA", from);
        if (start == std::string::npos) break;
        const auto end = bytes.find("^XZ", start);
        // A label whose end has not arrived yet is left out: "^XAa^XZ^XAb" gives just "^XAa^XZ".
        if (end == std::string::npos) break;
        out.push_back(bytes.substr(start, end + 3 - start));
        from = end + 3;
    }
    return out;
}

std::vector<std::string> received_labels(const support::LoopbackPrinter& printer,
                                         std::size_t count) {
    // On timeout, here 60 s, the labels found so far are returned, so callers check the size
    // themselves.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto labels = zpl_labels(printer.received());
    while (labels.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        labels = zpl_labels(printer.received());
    }
    return labels;
}

}  // namespace native_print::test
