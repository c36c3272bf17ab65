/*
 * Runs the load, save and store_server_ip functions for the printer settings against a real
 * directory, so both the returned values and the bytes on disk are checked. A PersistedState
 * answers from memory once a save has gone through, so a test that must see the disk afterwards
 * builds a second state over the same directory, which stands for a restarted station. Error and
 * log texts are compared literally, so rewording a message breaks these tests.
 */
#include "core/persisted/printer_config.h"
#include "core/persisted/json_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using json::Json;

class PrinterConfig : public ::testing::Test {
  protected:
    fs::path file() const { return dir_ / "printer-config.json"; }
    void store(const std::string& text) { support::write_text(file(), text); }
    support::TempDir dir_;
    common::RecordingEventSink sink_;
    // Declared last because its initialiser uses dir_ and sink_: members are built in declaration
    // order and destroyed in reverse, so both exist for as long as the state does.
    persisted::PersistedState state_{dir_.path(), &sink_};
};

TEST_F(PrinterConfig, MissingFileGivesDefaultsWithThreeInactiveDevices) {
    Json config = persisted::load_printer_config(state_);
    EXPECT_EQ(config["autoPrintOnStable"], true);
    EXPECT_EQ(config["serverIp"], "");
    EXPECT_EQ(config["language"], "ru");
    EXPECT_EQ(config["boxPrinter"],
              persisted::default_printer_device("box_default", "Box Printer"));
    for (const char* role : {"packPrinter", "boxPrinter", "palletPrinter"}) {
        EXPECT_EQ(config[role]["active"], false) << role;
    }
    // Three plain settings plus three printers make six; a new default key has to be counted here.
    EXPECT_EQ(config.size(), 6u);
    EXPECT_FALSE(fs::exists(file()));  // loading writes nothing
}

TEST_F(PrinterConfig, SaveWritesTheNormalisedObjectAndLoadReturnsItFromCache) {
    Json config = persisted::load_printer_config(state_);
    // A deliberately untidy device: the boundary has spaces and a capital, persistentConnection is
    // a key that saving drops, and vendorNote is an unknown key that saving keeps.
    config["packPrinter"] = {{"id", "p1"},
                             {"active", true},
                             {"name", "Line 1"},
                             {"connection", "tcp"},
                             {"protocol", "zpl"},
                             {"ip", "10.0.0.5"},
                             {"port", 9100},
                             {"tcpJobBoundary", " Stream "},
                             {"persistentConnection", true},
                             {"vendorNote", "kept"}};
    config["extraTopLevel"] = 1;
    ASSERT_TRUE(persisted::save_printer_config(state_, config));

    std::string text = support::read_text(file());
    EXPECT_TRUE(text.starts_with("{\n  \"autoPrintOnStable\": true,\n  \"boxPrinter\": {\n"))
        << text;
    // Four spaces mean the key sits inside a device, and the comma is there because vendorNote
    // sorts after it. " Stream " has been trimmed and put in lower case on the way to the file.
    EXPECT_NE(text.find("    \"tcpJobBoundary\": \"stream\",\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("persistentConnection"), std::string::npos);
    auto on_disk = persisted::read_json_file(file());
    // Both the read result and the value inside it must be present before the double dereference
    // below, so the test has to stop here otherwise.
    ASSERT_TRUE(on_disk && *on_disk);
    EXPECT_EQ((**on_disk)["extraTopLevel"], 1);
    EXPECT_EQ((**on_disk)["packPrinter"]["vendorNote"], "kept");

    // Another program's change is not seen: the cache answers.
    store("{}");
    // Comparing with what was written, not with config, shows that the cache holds the normalised
    // object: config itself still says " Stream ".
    EXPECT_EQ(persisted::load_printer_config(state_), **on_disk);
    // A new station run reads the file.
    persisted::PersistedState restarted(dir_.path());
    // The file now holds "{}", so the id is the default one again and "p1" is gone.
    EXPECT_EQ(persisted::load_printer_config(restarted)["packPrinter"]["id"], "pack_default");
}

TEST_F(PrinterConfig, LoadNormalisesStoredDevices) {
    // Each printer carries a different mix: a boundary that becomes valid after trimming ("  EOF "
    // to "eof"), one that is dropped ("close"), and one that is not even a string.
    store(R"({"packPrinter": {"connection": "tcp", "ip": "10.1.1.1", "widthMm": 58, "heightMm": 40,
               "tcpJobBoundary": "  EOF ", "persistentConnection": false},
              "boxPrinter": {"widthMm": 58, "heightMm": 30, "tcpJobBoundary": "close"},
              "palletPrinter": {"tcpJobBoundary": 5},
              "language": "de"})");
    Json config = persisted::load_printer_config(state_);
    // A stored device is not filled up from its default: no id or active key appears. Only absent
    // top-level keys are, which is why autoPrintOnStable is true below.
    EXPECT_EQ(config["packPrinter"],
              Json({{"connection", "tcp"}, {"ip", "10.1.1.1"}, {"tcpJobBoundary", "eof"}}));
    EXPECT_EQ(config["boxPrinter"], Json({{"widthMm", 58}, {"heightMm", 30}}));
    // Loading passes a boundary of the wrong type through unchanged, while saving the same 5 is
    // refused in the next test.
    EXPECT_EQ(config["palletPrinter"]["tcpJobBoundary"], 5);
    EXPECT_EQ(config["language"], "de");
    EXPECT_EQ(config["autoPrintOnStable"], true);
}

TEST_F(PrinterConfig, SaveRefusesTheFirstFailingKeyAndWritesNothing) {
    store("{\"language\": \"uk\"}");
    Json base = persisted::load_printer_config(state_);
    // Copies the loaded config for each case and spoils one key, so the expected message can come
    // from that key alone.
    auto with = [&](const char* role, const char* key, Json value) {
        Json c = base;
        c[role][key] = std::move(value);
        return c;
    };
    // Candidates with a single top-level key show that absent ones raise no error ahead of a bad
    // one: {"language": false} is reported for language, not for the printers it lacks. Inside a
    // device id is required, so a printer with only connection and ip fails on it.
    struct Case {
        Json candidate;
        std::string message;
    } cases[] = {
        {Json("not an object"), "printer config must be a JSON object"},
        {Json::array(), "printer config must be a JSON object"},
        {Json({{"packPrinter", {{"connection", "tcp"}, {"ip", "1.2.3.4"}}}}),
         "id must be a string"},
        {Json({{"boxPrinter", nullptr}}), "boxPrinter must be a JSON object"},
        {with("packPrinter", "active", "yes"), "active must be a boolean"},
        {with("packPrinter", "connection", "usb"), "connection has unsupported value usb"},
        {with("boxPrinter", "protocol", "ZPL"), "protocol has unsupported value ZPL"},
        {with("boxPrinter", "protocol", 1), "protocol must be a string"},
        {with("boxPrinter", "compatibilityMode", "fast"),
         "compatibilityMode has an unsupported value"},
        {with("palletPrinter", "driverName", 3), "driverName must be a string when present"},
        {with("palletPrinter", "port", "9100"), "port must be a number when present"},
        {with("palletPrinter", "ramCache", true), "ramCache has an unsupported value"},
        {with("palletPrinter", "z64", "true"), "z64 must be a boolean when present"},
        {with("palletPrinter", "tcpJobBoundary", 5), "tcpJobBoundary has an unsupported value"},
        {Json({{"autoPrintOnStable", 1}}), "autoPrintOnStable must be a boolean"},
        {Json({{"serverIp", nullptr}}), "serverIp must be a string"},
        {Json({{"language", false}}), "language must be a string"},
    };
    for (const auto& c : cases) {
        auto s = persisted::save_printer_config(state_, c.candidate);
        // Has to be an assertion that stops the test, since the next line reads the error, which
        // an accepted save does not have.
        ASSERT_FALSE(s) << c.candidate.dump();
        EXPECT_EQ(s.error().text, c.message);
    }
    // The compact one-line text would have come back indented had any save rewritten the file,
    // even with equal content.
    EXPECT_EQ(support::read_text(file()), "{\"language\": \"uk\"}");
    // A refused candidate must not reach the cache either.
    EXPECT_EQ(persisted::load_printer_config(state_)["language"], "uk");
}

TEST_F(PrinterConfig, OptionalKeysAcceptNullAndAnyNumber) {
    Json config = persisted::load_printer_config(state_);
    // Null counts as absent for port and compatibilityMode. Darkness shows that numbers are
    // checked by type only, so a negative fraction passes, and ramCache takes the word "auto"
    // although it refuses true.
    config["packPrinter"]["port"] = nullptr;
    config["packPrinter"]["darkness"] = -2.5;
    config["packPrinter"]["ramCache"] = "auto";
    config["packPrinter"]["compatibilityMode"] = nullptr;
    EXPECT_TRUE(persisted::save_printer_config(state_, config));
}

TEST_F(PrinterConfig, StoreServerIpKeepsEverythingElse) {
    Json config = persisted::load_printer_config(state_);
    // Moved away from the default "ru", so that a server address stored over fresh defaults would
    // be noticed.
    config["language"] = "en";
    ASSERT_TRUE(persisted::save_printer_config(state_, config));
    auto stored = persisted::store_server_ip(state_, "192.168.1.20");
    ASSERT_TRUE(stored) << stored.error().text;
    EXPECT_EQ((*stored)["serverIp"], "192.168.1.20");
    EXPECT_EQ((*stored)["language"], "en");
    persisted::PersistedState restarted(dir_.path());
    // The second state reads the file, which proves that the returned config is also the one
    // written.
    EXPECT_EQ(persisted::load_printer_config(restarted), *stored);
}

TEST_F(PrinterConfig, BrokenFileGivesDefaultsWarnsAndKeepsACopy) {
    const std::string broken = "{\"packPrinter\": {\"id\": \"p1\",";
    store(broken);
    Json config = persisted::load_printer_config(state_);
    EXPECT_EQ(config["packPrinter"]["id"], "pack_default");
    auto logs = sink_.logs();
    // Must hold before logs[0] is used.
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].level, "WARN");
    EXPECT_TRUE(
        logs[0].message.starts_with("printer-config.json cannot be used, defaults apply: "
                                    "failed to parse "))
        << logs[0].message;
    fs::path copy = dir_ / "printer-config.json.broken";
    EXPECT_NE(logs[0].message.find(copy.string()), std::string::npos) << logs[0].message;
    EXPECT_EQ(support::read_text(copy), broken);

    // Saving replaces the broken file with a good one, so from here the copy is the last place
    // where the broken bytes exist.
    ASSERT_TRUE(persisted::save_printer_config(state_, config));
    EXPECT_EQ(support::read_text(copy), broken);

    // A second, different breakage keeps its own copy; the same bytes are not copied twice.
    store("[");
    // state_ would answer from its cache after the save and never meet the new "[", so each
    // further load needs a state of its own.
    persisted::PersistedState restarted(dir_.path(), &sink_);
    (void)persisted::load_printer_config(restarted);
    persisted::PersistedState again(dir_.path(), &sink_);
    (void)persisted::load_printer_config(again);
    EXPECT_EQ(support::read_text(dir_ / "printer-config.json.broken.1"), "[");
    // The second restart meets the same "[" that .broken.1 already holds, so no third copy
    // appears.
    EXPECT_FALSE(fs::exists(dir_ / "printer-config.json.broken.2"));
    EXPECT_EQ(support::read_text(copy), broken);
}

}  // namespace
