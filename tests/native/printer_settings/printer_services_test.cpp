/*
 * Calls the printer services directly, without a page or a runtime, and judges them by their
 * answers, the settings file, the events they emit and what a loopback printer sees. The fixture
 * builds the services over a fresh directory and notes the name of each emitted event; its helpers
 * read the file back and count those names. Most tests save a form or a whole configuration first
 * and then ask for a detection, a readiness probe or the status rows. A wrong form comes back as
 * an error, while a printer that does not answer is an ordinary result. The last test saves from
 * two threads at once to show that neither loses the other's key.
 */
#include "core/persisted/printer_config.h"
#include "core/printer/transport_state.h"
#include "native/native_ui/printer_settings.h"
#include "native/native_ui/printer_status.h"
#include "tests/native/printer_settings/backend.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using native_ui::PrinterSettingsForm;

const std::string kReadyStatus = support::kZplReadyStatus;

// The event callback captures this fixture, and the list and its mutex are declared after the
// services, so they are destroyed first. That is why TearDown shuts the station down while all the
// members still exist.
class PrinterServices : public testing::Test {
  protected:
    // Keeps only emitted events and drops the other kinds. The callback may run on a thread of the
    // back end, so the list is touched under the mutex here and in count().
    void SetUp() override {
        auto built = native_ui::build_services(dir.path(), [this](native_ui::RuntimeEvent event) {
            if (auto* emitted = std::get_if<native_ui::EmittedEvent>(&event)) {
                std::lock_guard lock(events_mutex);
                events.push_back(emitted->name);
            }
        });
        ASSERT_TRUE(built.has_value()) << built.error().text;
        services = *built;
    }
    void TearDown() override {
        // When building the services failed, SetUp stopped before the assignment, yet gtest still
        // calls TearDown; the station is then null.
        if (services.station) services.station->shutdown();
    }
    // A missing file gives a null value, so a comparison of before and after also notices a file
    // that was created where there was none.
    json::Json file() const {
        if (!std::filesystem::exists(dir.path() / "printer-config.json")) return nullptr;
        std::ifstream in(dir.path() / "printer-config.json");
        std::stringstream text;
        text << in.rdbuf();
        return json::Json::parse(text.str());
    }
    std::size_t count(const std::string& name) {
        std::lock_guard lock(events_mutex);
        return static_cast<std::size_t>(std::count(events.begin(), events.end(), name));
    }
    // The host is fixed to the loopback address, so a test varies only the port, and changes other
    // fields on the copy it gets.
    PrinterSettingsForm loopback_form(std::uint16_t port) const {
        return printer_settings_test::zpl_network_form("127.0.0.1", port);
    }

    support::TempDir dir;
    support::ScopedEnv ingress{"MORVENKAST_INGRESS_PORT", "0"};
    native_ui::ProductionServices services;
    std::mutex events_mutex;
    std::vector<std::string> events;
};

TEST_F(PrinterServices, SaveWritesTheFileKeepsOtherKeysAndAnswersTheModel) {
    // Puts a key into the file that the form knows nothing about. The save must carry it over
    // instead of writing a file of its own fields alone.
    ASSERT_TRUE(persisted::store_server_ip(*services.station->persisted(), "10.9.9.9"));
    // The last argument is the automatic printing switch: the false passed here comes back in the
    // file and in the returned model.
    auto model = native_ui::save_printer_settings(services, loopback_form(9100), false);
    ASSERT_TRUE(model) << model.error().text;
    const json::Json stored = file();
    EXPECT_EQ(stored["packPrinter"]["ip"], "127.0.0.1");
    EXPECT_EQ(stored["packPrinter"]["connection"], "tcp");
    EXPECT_EQ(stored["serverIp"], "10.9.9.9");
    EXPECT_EQ(stored["autoPrintOnStable"], false);
    EXPECT_EQ(model->roles[0].ip, "127.0.0.1");
    EXPECT_EQ(model->roles[0].profile_id, "generic-zpl-safe");
    EXPECT_FALSE(model->autoPrintOnStable);
    // Exactly one event for the save, and none of this name from storing the server address before
    // it.
    EXPECT_EQ(count("printer-config-updated"), 1u);
}

// Each case spoils one field of a fresh valid form. The texts are the bare messages, without the
// name of the action that the page puts in front. The port field holds 70000 unshortened, so the
// range check sees the real number.
TEST_F(PrinterServices, BadFormsSaveNothing) {
    const auto before = file();
    const std::pair<std::function<void(PrinterSettingsForm&)>, const char*> cases[] = {
        {[](auto& f) { f.ip = ""; }, "укажите IP-адрес или имя TCP-принтера"},
        {[](auto& f) { f.port = 0; }, "TCP-порт должен быть в диапазоне 1–65535"},
        {[](auto& f) { f.port = 70000; }, "TCP-порт должен быть в диапазоне 1–65535"},
        {[](auto& f) { f.baudRate = 299; }, "скорость Serial должна быть в диапазоне 300–921600"},
    };
    for (const auto& [change, message] : cases) {
        PrinterSettingsForm form = loopback_form(9100);
        change(form);
        auto saved = native_ui::save_printer_settings(services, form, true);
        ASSERT_FALSE(saved) << message;
        EXPECT_EQ(saved.error().text, message);
    }
    EXPECT_EQ(file(), before);
    // A refused form must not announce a change either, or listeners would reload settings that
    // stayed the same.
    EXPECT_EQ(count("printer-config-updated"), 0u);
}

TEST_F(PrinterServices, SaveRetiresTheWorkerOfAPrinterNoLongerConfigured) {
    support::LoopbackPrinter old_printer, new_printer;
    old_printer.answer_status(kReadyStatus);
    ASSERT_TRUE(
        native_ui::save_printer_settings(services, loopback_form(old_printer.port()), true));
    auto& printers = *services.station->printers();
    ASSERT_TRUE(
        printer::ensure_worker(printers, "tcp:127.0.0.1:" + std::to_string(old_printer.port())));
    ASSERT_TRUE(
        native_ui::save_printer_settings(services, loopback_form(new_printer.port()), true));
    // The map is shared with the station, so it is read under its mutex. The lock ends with the
    // test body, before TearDown shuts the station down.
    std::lock_guard lock(printers.workers_mutex);
    EXPECT_FALSE(printers.workers.contains("tcp:127.0.0.1:" + std::to_string(old_printer.port())));
}

TEST_F(PrinterServices, DetectionSavesWhatTheAnsweringPrinterIs) {
    support::LoopbackPrinter printer;
    printer.answer_status(kReadyStatus);
    // Nothing was saved beforehand, so the pack printer read from the file below was written by
    // the detection.
    auto detection = native_ui::detect_printer(services, loopback_form(printer.port()), true);
    ASSERT_TRUE(detection) << detection.error().text;
    EXPECT_TRUE(detection->reachable);
    EXPECT_TRUE(detection->saved);
    EXPECT_EQ(detection->status, "ready");
    EXPECT_EQ(detection->language, "zpl");
    EXPECT_EQ(detection->profile_id, "generic-zpl-safe");
    // The same key must appear in the answer and in the file: it ties the stored profile to the
    // address and port at which it was detected.
    const std::string endpoint = "tcp:127.0.0.1:" + std::to_string(printer.port());
    EXPECT_EQ(detection->endpoint_key, endpoint);
    const json::Json pack = file()["packPrinter"];
    EXPECT_EQ(pack["detectedEndpointKey"], endpoint);
    EXPECT_EQ(pack["detectedProfileId"], "generic-zpl-safe");
    EXPECT_GT(pack["detectedProfileAt"].get<std::uint64_t>(), 0u);
    // The printer reports its state, so it can share a stream.
    EXPECT_EQ(pack["tcpJobBoundary"], "stream");
}

TEST_F(PrinterServices, DetectionOfASilentPrinterWritesNothing) {
    const auto before = file();
    std::uint16_t port = 0;
    {
        support::LoopbackPrinter gone;
        port = gone.port();
        gone.refuse();
        // A refused connection still gives a value and not an error. The caller has to look at
        // reachable and saved, and finds the reason in details.
        auto detection = native_ui::detect_printer(services, loopback_form(port), true);
        ASSERT_TRUE(detection) << detection.error().text;
        EXPECT_FALSE(detection->reachable);
        EXPECT_FALSE(detection->saved);
        EXPECT_FALSE(detection->details.empty());
    }
    EXPECT_EQ(file(), before);

    // Switching the printer off does not excuse a missing address: detection checks the form first
    // and returns an error, unlike the silent printer above.
    PrinterSettingsForm inactive = loopback_form(port);
    inactive.active = false;
    inactive.ip = "";
    auto refused = native_ui::detect_printer(services, inactive, true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "укажите IP-адрес или имя TCP-принтера");
}

}  // namespace

namespace {

TEST_F(PrinterServices, ReadinessProbesThePackAndBoxPrinters) {
    support::LoopbackPrinter pack;
    // Starts from the loaded configuration and replaces two roles, so the pallet role and the
    // other keys keep what they had.
    json::Json config = persisted::load_printer_config(*services.station->persisted());
    config["packPrinter"] = {{"id", "pack"},        {"active", true},    {"name", "Pack"},
                             {"connection", "tcp"}, {"protocol", "zpl"}, {"ip", "127.0.0.1"},
                             {"port", pack.port()}};
    // The test relies on nothing listening on port 1 of this machine, which makes the box printer
    // unreachable next to a pack printer that is ready.
    config["boxPrinter"] = {
        {"id", "box"},       {"active", true},    {"name", "Box"}, {"connection", "tcp"},
        {"protocol", "zpl"}, {"ip", "127.0.0.1"}, {"port", 1}};
    ASSERT_TRUE(native_ui::save_printer_config(services, config));
    auto readiness = native_ui::printer_readiness(services);
    ASSERT_TRUE(readiness) << readiness.error().text;
    EXPECT_EQ((*readiness)["results"]["pack"], "ready");
    EXPECT_EQ((*readiness)["results"]["box"], "unreachable");
    EXPECT_EQ((*readiness)["staticFonts"], 6);
    // The printer's side notes the probe's connection on its own thread.
    ASSERT_TRUE(pack.wait_for_connections(1, std::chrono::seconds(60)));

    // Only the switch changes; the address remains valid and the printer keeps listening. The
    // answer "unconfigured" therefore comes from the switch alone.
    config["packPrinter"]["active"] = false;
    ASSERT_TRUE(native_ui::save_printer_config(services, config));
    readiness = native_ui::printer_readiness(services);
    ASSERT_TRUE(readiness);
    EXPECT_EQ((*readiness)["results"]["pack"], "unconfigured");
    // Nothing is asked of a switched-off printer.
    EXPECT_FALSE(pack.wait_for_connections(2, std::chrono::milliseconds(300)));
}

// One row for each role in the order pack, box, pallet, covering a ready printer, a faulty one and
// an unset one. The faulty printer becomes a row with its own state and does not fail the whole
// call.
TEST_F(PrinterServices, StatusRowsReportEveryRoleWithoutFailing) {
    support::LoopbackPrinter pack;
    pack.answer_status(kReadyStatus);
    json::Json config = persisted::load_printer_config(*services.station->persisted());
    config["packPrinter"] = {{"id", "pack"},        {"active", true},    {"name", "Pack"},
                             {"connection", "tcp"}, {"protocol", "zpl"}, {"ip", "127.0.0.1"},
                             {"port", pack.port()}};
    config["boxPrinter"] = {{"id", "box"},
                            {"active", true},
                            {"name", "Box"},
                            {"connection", "serial"},
                            {"protocol", "zpl"}};
    ASSERT_TRUE(native_ui::save_printer_config(services, config));
    auto rows = native_ui::printer_role_assignments(services);
    ASSERT_TRUE(rows) << rows.error().text;
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[0].status, "ready");
    EXPECT_TRUE((*rows)[0].reachable);
    // A serial printer without its port is asked all the same, and the row says what is missing.
    EXPECT_EQ((*rows)[1].status, "error");
    // The question mark takes the place of the port name that the settings lack.
    EXPECT_EQ((*rows)[1].endpoint, "serial:?");
    EXPECT_GT((*rows)[1].asked_at, 0u);
    EXPECT_EQ((*rows)[2].status, "unconfigured");
    EXPECT_EQ((*rows)[2].printer_name, "Не настроен");
    // Zero marks a role that was not asked, which sets it apart from the box printer, whose
    // question failed but has a time.
    EXPECT_EQ((*rows)[2].asked_at, 0u);
}

TEST_F(PrinterServices, TheHostOverrideStandsInForPackAndBoxOnly) {
    support::LoopbackPrinter virtual_printer;
    virtual_printer.answer_status(kReadyStatus);
    // Set after SetUp has built the services, so the variables must be read when the rows are
    // asked for and not once at the start. Both are put back when the test ends.
    support::ScopedEnv host{"MORVENKAST_PRINTER_HOST", "127.0.0.1"};
    support::ScopedEnv port{"MORVENKAST_PRINTER_PORT",
                            std::to_string(virtual_printer.port()).c_str()};
    auto rows = native_ui::printer_role_assignments(services);
    ASSERT_TRUE(rows);
    EXPECT_EQ((*rows)[0].status, "ready");
    EXPECT_EQ((*rows)[1].status, "ready");
    EXPECT_EQ((*rows)[2].status, "unconfigured");
}

}  // namespace

namespace {

// Two threads change different keys of the same file. Each save has to keep the other's key, so if
// one wrote back an outdated copy, an older number or no address at all could be left at the end.
TEST_F(PrinterServices, SavesOfThePrinterAndOfTheServerAddressNeverUndoEachOther) {
    constexpr int kRounds = 25;
    std::jthread printers([&] {
        for (int i = 1; i <= kRounds; ++i) {
            PrinterSettingsForm form = loopback_form(9100);
            form.ip = "10.0.0." + std::to_string(i);
            // A failed ASSERT in here ends this thread's function only; the failure is recorded
            // and the other thread goes on.
            ASSERT_TRUE(native_ui::save_printer_settings(services, form, true));
        }
    });
    std::jthread server([&] {
        for (int i = 1; i <= kRounds; ++i) {
            ASSERT_TRUE(persisted::store_server_ip(*services.station->persisted(),
                                                   "10.9.9." + std::to_string(i)));
        }
    });
    // Both threads must be done before the file is read. Left to their destructors, they would be
    // joined only at the end of the test, after the checks.
    printers.join();
    server.join();
    const json::Json stored = file();
    EXPECT_EQ(stored["packPrinter"]["ip"], "10.0.0." + std::to_string(kRounds));
    EXPECT_EQ(stored["serverIp"], "10.9.9." + std::to_string(kRounds));
}

}  // namespace
