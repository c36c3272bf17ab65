// The printer settings page inside the runtime with a real back end: the load fills the form,
// the handlers read it back, workers run on the pool and report through the channel, and the
// settings file and a loopback printer show what happened.
#include "core/persisted/printer_config.h"
#include "native/native_runtime/frame/runtime.h"
#include "native/native_ui/printer_settings.h"
#include "tests/native/printer_settings/backend.h"
#include "tests/native/support/backend_fixture.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

namespace native_runtime {
namespace {

using namespace std::chrono_literals;

// Each test gets its own directory, loopback printer, root state and runtime, so nothing saved by
// one test reaches the next. Members are built in the order they are declared and destroyed in
// reverse, so the runtime goes before the root it was built from, and the directory outlives both.
class PrinterPage : public testing::Test {
  protected:
    // Starts the load and ticks until it ends, so each test body begins with a filled form, no
    // edits and no worker of the page still busy. If an ASSERT fails here, gtest skips the test
    // body but still runs TearDown.
    void SetUp() override {
        auto attached = native_test::attach_backend(runtime, dir.path());
        ASSERT_TRUE(attached) << attached.error().text;
        root.set_current_page(3);
        root.reset_printer_settings();
        ASSERT_TRUE(tick_until([&] { return !root.printer_settings_busy(); }));
    }
    void TearDown() override { native_test::detach_backend(runtime); }
    // The handlers return before their work is done, and results take effect while the runtime
    // ticks. A plain sleep on this thread would therefore leave the busy flag up; waits have to go
    // through here, and the answer has to be asserted.
    bool tick_until(const std::function<bool()>& done) {
        return native_test::tick_until(runtime, done);
    }
    // Gives the raw text, not parsed JSON, so two calls can be compared to show that not one byte
    // was rewritten. When the file does not exist the stream yields nothing and the result is an
    // empty string, so a file created in between still shows up as a difference.
    std::string file() const {
        std::ifstream in(dir.path() / "printer-config.json");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Puts a valid TCP form for the loopback printer on the page without saving it. It sets the
    // fields that the bad-input cases spoil, so calling it again repairs whatever the previous
    // case did.
    void network_form() {
        root.set_printer_connection(QStringLiteral("tcp"));
        root.set_printer_language(QStringLiteral("zpl"));
        root.set_printer_host(QStringLiteral("127.0.0.1"));
        // The loopback printer has its own port in each test, and the form holds it as text, which
        // is why a value that is not a number can be entered at all.
        root.set_printer_port(QString::number(printer.port()));
        root.set_printer_baud(QStringLiteral("9600"));
        // The setters stand in for typing, and the tests raise the edit flag themselves. A later
        // check that the flag is down then proves that the save or the detection lowered it.
        root.set_printer_settings_dirty(true);
    }

    support::TempDir dir;
    // A member rather than a local of SetUp, so the variable is in place before the back end is
    // attached and stays until after TearDown has detached it.
    support::ScopedEnv ingress{"MORVENKAST_INGRESS_PORT", "0"};
    support::LoopbackPrinter printer;
    weighing::RootState root;
    // Has to stay below root: it is constructed from it, and members are initialised in the order
    // of declaration, whatever order the tests use them in.
    NativeRuntime runtime{root, nullptr, Switches{}};
};

// The load already ran in SetUp, with nothing saved in the new directory, so these are the values
// a first start shows: the pack role selected out of three and the port preset to 9100.
TEST_F(PrinterPage, LoadFillsTheFormOfThePackPrinter) {
    EXPECT_EQ(root.printer_role(), QStringLiteral("packPrinter"));
    EXPECT_EQ(root.printer_role_rows().size(), 3);
    EXPECT_EQ(root.printer_port(), QStringLiteral("9100"));
    // Just the head of the status line is compared, so whatever follows it may vary from run to
    // run.
    EXPECT_TRUE(root.settings_status().startsWith(QStringLiteral("Системные устройства обновлены")))
        << root.settings_status().toStdString();
    EXPECT_FALSE(root.printer_settings_dirty());
}

TEST_F(PrinterPage, SaveStoresTheNetworkPrinterAndTestPrintReachesIt) {
    network_form();
    root.save_printer_settings();
    // The handler raises the flag before it returns. This has to be checked before the first tick,
    // because ticking may already deliver the worker's answer and lower it again.
    EXPECT_TRUE(root.printer_settings_busy());
    ASSERT_TRUE(tick_until([&] { return !root.printer_settings_busy(); }));
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    // A search in the text, so it depends on the space that the writer puts after the colon as
    // well as on the key and the value.
    EXPECT_NE(file().find("\"ip\": \"127.0.0.1\""), std::string::npos) << file();
    EXPECT_FALSE(root.printer_settings_dirty());
    // The save refills the form from its answer, and the address that was typed must survive that.
    EXPECT_EQ(root.printer_host(), QStringLiteral("127.0.0.1"));

    // The test print starts only after the save has finished, since both use the same busy flag
    // and the wait below could not tell them apart.
    root.test_label();
    ASSERT_TRUE(tick_until([&] { return !root.printer_settings_busy(); }));
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    EXPECT_TRUE(
        root.settings_status().startsWith(QStringLiteral("Тестовая этикетка отправлена · ")))
        << root.settings_status().toStdString();
    // The page can report the label as sent before the printer's side has noted the bytes, so the
    // test waits for them before it reads what was received. "^XA" is the command that opens a ZPL
    // label.
    EXPECT_TRUE(printer.wait_for_bytes(1, 30s));
    EXPECT_NE(printer.received().find("^XA"), std::string::npos);
}

// Runs the page's three handlers with one wrong field at a time. The same fault is reported under
// the name of the action: port 0 gives "Настройки принтера: …" from a save and "Тестовая печать:
// …" from a test print.
TEST_F(PrinterPage, BadInputShowsItsMessageAndSavesNothing) {
    struct Case {
        const char* field;
        const char* value;
        const char* callback;
        const char* alert;
    };
    // The ports take two different paths: "70000" is a whole number but above 65535, so the range
    // message appears, while "91OO" ends in letters and already fails as a number. "299" lies one
    // below the lowest speed, and the speed is checked although the form is set to TCP. A host of
    // a single space counts as empty.
    const Case cases[] = {
        {"printer_host", "", "save_printer_settings",
         "Настройки принтера: укажите IP-адрес или имя TCP-принтера"},
        {"printer_port", "0", "save_printer_settings",
         "Настройки принтера: TCP-порт должен быть в диапазоне 1–65535"},
        {"printer_port", "70000", "save_printer_settings",
         "Настройки принтера: TCP-порт должен быть в диапазоне 1–65535"},
        {"printer_port", "91OO", "save_printer_settings",
         "Настройки принтера: TCP-порт: требуется целое число"},
        {"printer_baud", "fast", "save_printer_settings",
         "Настройки принтера: Скорость Serial: требуется целое число"},
        {"printer_baud", "299", "save_printer_settings",
         "Настройки принтера: скорость Serial должна быть в диапазоне 300–921600"},
        {"printer_port", "0", "test_label",
         "Тестовая печать: TCP-порт должен быть в диапазоне 1–65535"},
        {"printer_host", " ", "detect_printer",
         "Определение принтера: укажите IP-адрес или имя TCP-принтера"},
    };
    // Taken before the loop and compared after it, so one comparison covers every case.
    const std::string before = file();
    for (const Case& c : cases) {
        // Undoes the field spoiled by the previous case. Without it the faults would add up, and a
        // case could show the message of an earlier one.
        network_form();
        // Fields are set by property name so that the table can hold them. For a name the class
        // does not declare, Qt merely adds a dynamic property; the form would stay valid and the
        // missing alert below would reveal the misspelling.
        root.setProperty(c.field, QString::fromUtf8(c.value));
        // Lowers the alert of the previous case, so a visible alert below must have been raised by
        // this one.
        root.set_alert_visible(false);
        QMetaObject::invokeMethod(&root, c.callback);
        // Waits even though the input is refused, so the check holds whether the handler refuses
        // at once or through a worker.
        ASSERT_TRUE(tick_until([&] { return !root.printer_settings_busy(); })) << c.field;
        EXPECT_TRUE(root.alert_visible()) << c.field << " " << c.value;
        EXPECT_EQ(root.alert_text().toStdString(), c.alert) << c.field << " " << c.value;
    }
    EXPECT_EQ(file(), before);
    // Covers the test print and the detection too: both must stop at the form and send the printer
    // nothing.
    EXPECT_EQ(printer.received(), "");
}

// Two detections in a row, the first answered and the second refused. The second must leave both
// the file and the edits as they were, and it reports its outcome in the check result instead of a
// toast of success.
TEST_F(PrinterPage, DetectionAppliesTheProfileOfAnAnsweringPrinterOnly) {
    printer.answer_status(support::kZplReadyStatus);
    network_form();
    // No save comes before this call, so what the file holds afterwards was put there by the
    // detection itself.
    root.detect_printer();
    ASSERT_TRUE(tick_until([&] { return !root.printer_settings_busy(); }));
    EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    EXPECT_EQ(root.printer_check_result(),
              QStringLiteral("Профиль generic-zpl-safe определён и сохранён"));
    EXPECT_EQ(root.toast_text(), QStringLiteral("Профиль принтера применён"));
    EXPECT_FALSE(root.printer_settings_dirty());
    EXPECT_NE(file().find("detectedEndpointKey"), std::string::npos);

    // Read after the first detection, which did write, so the comparison at the end concerns the
    // second one alone.
    const std::string before = file();
    printer.refuse();
    network_form();
    // A language other than the saved one. The result then names generic-tspl-safe, which shows
    // that the profile comes from the form on screen and not from what the first detection stored.
    root.set_printer_language(QStringLiteral("tspl"));
    root.detect_printer();
    ASSERT_TRUE(tick_until([&] { return !root.printer_settings_busy(); }));
    EXPECT_TRUE(root.printer_check_result().startsWith(
        QStringLiteral("Принтер не отвечает · 203 DPI · generic-tspl-safe · ")))
        << root.printer_check_result().toStdString();
    EXPECT_EQ(root.settings_status(), QStringLiteral("Определение завершено без применения"));
    // The form still holds a language that is not in the file, so the flag must stay up; lowering
    // it would let a card switch throw the edit away.
    EXPECT_TRUE(root.printer_settings_dirty());
    EXPECT_EQ(file(), before);
}

// There is no tick in this test: both the refusal and the switch take effect within the call.
TEST_F(PrinterPage, CardSwitchWaitsForUnsavedEdits) {
    root.set_printer_host(QStringLiteral("10.0.0.5"));
    root.set_printer_settings_dirty(true);
    root.save_station_card(QStringLiteral("boxPrinter"));
    EXPECT_EQ(root.printer_role(), QStringLiteral("packPrinter"));
    EXPECT_EQ(root.toast_text(), QStringLiteral("Сохраните или обновите текущую карточку"));
    // Stands in for a save or a refresh. The same call as before now goes through, so the flag
    // alone decided the refusal.
    root.set_printer_settings_dirty(false);
    root.save_station_card(QStringLiteral("boxPrinter"));
    EXPECT_EQ(root.printer_role(), QStringLiteral("boxPrinter"));
    EXPECT_EQ(root.printer_role_caption(), QStringLiteral("Этикетка короба"));
    // The address typed above belonged to the pack card. The switch refills the form from the box
    // printer, which has none, instead of carrying the text over.
    EXPECT_TRUE(root.printer_host().isEmpty());
    // This name is not one of the three roles, so the call changes nothing and the box card stays
    // open.
    root.save_station_card(QStringLiteral("labelPrinter"));
    EXPECT_EQ(root.printer_role(), QStringLiteral("boxPrinter"));
}

// Finds the pack printer's row by its role and not by its position. Without such a row it returns
// an empty map, whose values read as empty strings, so the caller's comparison fails with a clear
// text instead of an index error.
QVariantMap pack_card(const weighing::RootState& root) {
    for (const QVariant& row : root.diagnostics_device_rows()) {
        if (row.toMap().value(u"role"_qs) == u"packPrinter"_qs) return row.toMap();
    }
    return {};
}

// Only the pack printer is set up, so the status line counts 1 of 1 or 0 of 1, while the rows
// still number three: unset roles get a card but are left out of the count.
TEST_F(PrinterPage, DeviceCheckShowsEachRoleAndFollowsThePrinter) {
    network_form();
    root.save_printer_settings();
    ASSERT_TRUE(tick_until([&] { return !root.printer_settings_busy(); }));
    ASSERT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
    root.set_current_page(2);

    struct Case {
        bool answers;
        const char* state_word;
        const char* status_head;
        bool chip_ready;
    };
    // Both cases run against the same saved settings. Only the printer's behaviour changes, so the
    // second result must replace the first and take the header chip from ready to not ready.
    const Case cases[] = {
        {true, "ГОТОВ", "Готовы к печати 1 из 1 настроенных · ", true},
        {false, "НЕДОСТУПЕН", "Готовы к печати 0 из 1 настроенных · ", false},
    };
    for (const Case& c : cases) {
        if (c.answers)
            printer.answer_status(support::kZplReadyStatus);
        else
            printer.refuse();
        root.poll_devices();
        // The busy flag and the "asking" text are set by the call itself, before any tick, so the
        // page shows at once that the check has begun.
        EXPECT_TRUE(root.diagnostics_busy());
        EXPECT_EQ(root.diagnostics_status(), u"Опрашиваем настроенные устройства…"_qs);
        ASSERT_TRUE(tick_until([&] { return !root.diagnostics_busy(); })) << c.state_word;
        // A printer that cannot be reached is a result of the check and not a failure of it, so no
        // alert may appear in either case.
        EXPECT_FALSE(root.alert_visible()) << root.alert_text().toStdString();
        EXPECT_EQ(root.diagnostics_device_rows().size(), 3);
        const QVariantMap pack = pack_card(root);
        EXPECT_EQ(pack.value(u"state_word"_qs).toString().toStdString(), c.state_word);
        EXPECT_EQ(pack.value(u"endpoint"_qs).toString().contains(QString::number(printer.port())),
                  true)
            << pack.value(u"endpoint"_qs).toString().toStdString();
        EXPECT_TRUE(root.diagnostics_status().startsWith(QString::fromUtf8(c.status_head)))
            << root.diagnostics_status().toStdString();
        EXPECT_EQ(root.printer_ready(), c.chip_ready) << c.state_word;
    }
}

// The printer page's cards name each role's printer state in the words of the diagnostics and
// the header chip, from the same answer, never "switched on" for a printer that refuses every
// connection; a printer nothing asked yet says so.
TEST_F(PrinterPage, EachRolesCardTellsThePrinterStateTheDiagnosticsAndTheChipTell) {
    network_form();
    root.save_printer_settings();
    ASSERT_TRUE(tick_until([&] { return !root.printer_settings_busy(); }));
    {
        // Writes the settings behind the page's back. The box printer becomes a copy of the pack
        // printer with its own id, so both roles lead to the one loopback printer and must show
        // the same state.
        const auto& persisted = *runtime.services->station->persisted();
        json::Json config = persisted::load_printer_config(persisted);
        config["boxPrinter"] = config["packPrinter"];
        config["boxPrinter"]["id"] = "box";
        ASSERT_TRUE(persisted::save_printer_config(persisted, config));
    }
    // An empty text stands for "not asked yet". Qt treats a null and an empty QString as equal, so
    // either one passes.
    EXPECT_EQ(root.printer_box_state_text(), QString()) << "nothing asked the box printer yet";
    EXPECT_EQ(root.printer_pallet_state_text(), QString());
    root.set_current_page(2);

    // The three texts are keys of the text table, not words. They are looked up through table_text
    // when compared, so the cases hold in whatever language the window has.
    struct Case {
        const char* what;
        std::function<void()> become;
        const char16_t* word;  // as the diagnostics card says it
        const char16_t* chip;
        const char16_t* summary;  // the card's line beneath its word
    };
    // The printer's behaviour changes from case to case, so each poll must overwrite the state
    // before it. The refusing case has to stay last: the language check after the loop expects the
    // words for an unreachable printer.
    const Case cases[] = {
        {"ready", [&] { printer.answer_status(support::kZplReadyStatus); },
         u"printer_word_ready_text", u"printer_ready_text", u"printer_summary_ready_text"},
        {"paused", [&] { printer.answer_status(support::kZplPausedStatus); },
         u"printer_word_paused_text", u"printer_chip_paused_text", u"printer_summary_paused_text"},
        // It sends nothing back: it did not answer, rather than answered without a state.
        {"never reading", [&] { printer.never_read(); }, u"printer_word_unknown_text",
         u"printer_chip_unknown_text", u"printer_summary_silent_text"},
        {"refusing", [&] { printer.refuse(); }, u"printer_word_unreachable_text",
         u"printer_unavailable_text", u"printer_summary_unreachable_text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.become();
        root.poll_devices();
        ASSERT_TRUE(tick_until([&] { return !root.diagnostics_busy(); }));
        // Collects the word for each role. A role without a row reads as an empty string, so a
        // lost pack row, which would also skip the summary check, still fails in the comparison
        // below.
        std::map<QString, QString> diagnostics;
        for (const QVariant& row : root.diagnostics_device_rows()) {
            diagnostics[row.toMap().value(u"role"_qs).toString()] =
                row.toMap().value(u"state_word"_qs).toString();
            if (row.toMap().value(u"role"_qs).toString() == u"packPrinter"_qs) {
                EXPECT_EQ(row.toMap().value(u"summary"_qs).toString(), root.table_text(c.summary));
            }
        }
        const QString word = root.table_text(c.word);
        EXPECT_EQ(diagnostics[u"packPrinter"_qs], word);
        EXPECT_EQ(diagnostics[u"boxPrinter"_qs], word);
        EXPECT_EQ(root.printer_pack_state_text(), word);
        EXPECT_EQ(root.printer_box_state_text(), word);
        EXPECT_EQ(root.printer_status_text(), root.table_text(c.chip));
        // The unset pallet role is asked too: its card says what the diagnostics say.
        EXPECT_EQ(root.printer_pallet_state_text(), diagnostics[u"palletPrinter"_qs]);
        // Pins the word itself, since two empty texts would also agree in the comparison before
        // it.
        EXPECT_EQ(root.printer_pallet_state_text(), root.printer_word_unconfigured_text());
    }
    // The cards follow a change of the window's language without asking again.
    root.set_language(u"de"_qs);
    // Compared with written-out German words. A lookup through table_text would also pass if the
    // change of language had had no effect at all.
    EXPECT_EQ(root.printer_box_state_text(), u"NICHT VERFÜGBAR"_qs);
    EXPECT_EQ(root.printer_pack_state_text(), u"NICHT VERFÜGBAR"_qs);
}

// Opened from elsewhere, the printers page asks its printers as the diagnostics page does: its
// role cards say the paused pack and box printers are paused and the unset pallet role that it
// is not set up, in the diagnostics' words, never "not asked" beside them.
TEST_F(PrinterPage, OpenedItsRoleCardsTellWhatTheDiagnosticsTell) {
    network_form();
    root.save_printer_settings();
    ASSERT_TRUE(tick_until([&] { return !root.printer_settings_busy(); }));
    {
        // Both roles again share the loopback printer, while the pallet role stays unset, so one
        // opening of the page yields both kinds of card.
        const auto& persisted = *runtime.services->station->persisted();
        json::Json config = persisted::load_printer_config(persisted);
        config["boxPrinter"] = config["packPrinter"];
        config["boxPrinter"]["id"] = "box";
        ASSERT_TRUE(persisted::save_printer_config(persisted, config));
    }
    // Set before the page is opened, because opening it is what asks the printers; no call to
    // poll_devices is made in this test.
    printer.answer_status(support::kZplPausedStatus);
    // SetUp left the printers page open, so the test moves away first to make the opening below a
    // real change of page.
    root.set_current_page(0);
    root.open_settings_tab(3);
    ASSERT_EQ(root.current_page(), 3);
    const QString paused = root.table_text(u"printer_word_paused_text");
    // The two busy flags alone are not enough, as both may be down before the asking has begun.
    // The box printer's word is part of the condition, and on a timeout the word last shown is
    // printed.
    ASSERT_TRUE(tick_until([&] {
        return !root.diagnostics_busy() && !root.printer_settings_busy() &&
               root.printer_box_state_text() == paused;
    })) << root.printer_box_state_text().toStdString();
    EXPECT_EQ(root.printer_pack_state_text(), paused);
    EXPECT_EQ(root.printer_pallet_state_text(), root.printer_word_unconfigured_text());
    root.open_settings_tab(2);
    ASSERT_TRUE(tick_until([&] { return !root.diagnostics_busy(); }));
    for (const QVariant& row : root.diagnostics_device_rows()) {
        const QVariantMap card = row.toMap();
        const QString role = card.value(u"role"_qs).toString();
        EXPECT_EQ(card.value(u"state_word"_qs).toString(),
                  role == u"palletPrinter"_qs ? root.printer_word_unconfigured_text() : paused)
            << role.toStdString();
    }
}

// The header chip's answers come back from workers in whatever order they end. One whose work
// started before the device check on show is older news and leaves the chip as the check set
// it; one started after it is newer and takes the chip over.
TEST_F(PrinterPage, AnAnswerOlderThanTheShownOneLeavesTheChipAlone) {
    network_form();
    root.save_printer_settings();
    // Besides the save, this waits for any reload of the workstation still in flight. Its answer
    // also carries a chip ticket and could otherwise change the chip in the middle of a case.
    ASSERT_TRUE(tick_until([&] {
        return !root.printer_settings_busy() && !runtime.guards.workstation_load.in_flight;
    }));
    root.set_current_page(2);
    printer.answer_status(support::kZplReadyStatus);
    const nlohmann::json saved = nlohmann::json::parse(file());

    // Each case builds its answer from a ticket, so the very same answer can be sent twice, once
    // as older and once as newer than the check.
    struct Case {
        const char* what;
        std::function<RuntimeMessage(std::uint64_t)> late;
    };
    const Case cases[] = {
        {"a reread of the printer settings (the chip says connecting)",
         [&](std::uint64_t ticket) {
             WorkstationLoaded loaded;
             loaded.printer_config = saved;
             loaded.printer_chip_ticket = ticket;
             return RuntimeMessage{std::move(loaded)};
         }},
        {"a status poll the printer did not answer",
         [](std::uint64_t ticket) {
             return RuntimeMessage{
                 PackPrinterStatus{PackPrinterState{"unreachable", false}, ticket}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before the check starts, so an answer carrying it counts as older although it is
        // sent later. Only the order in which tickets are taken matters, not their values.
        const std::uint64_t started_before = runtime.printer_chip.take();
        root.poll_devices();
        ASSERT_TRUE(tick_until([&] { return !root.diagnostics_busy(); }));
        // The previous case ended with the chip not ready, so the check has to bring it back
        // first; otherwise the older answer would have nothing to spoil.
        ASSERT_TRUE(root.printer_ready());
        // The older answer arrives after the check's.
        runtime.sender().send(c.late(started_before));
        // Sending only queues the message; this tick handles it on the test's own thread, so the
        // chip can be read straight afterwards.
        runtime.tick();
        EXPECT_TRUE(root.printer_ready());
        EXPECT_EQ(root.printer_status_text().toStdString(),
                  root.table_text(u"printer_ready_text").toStdString());

        // The same answer with a ticket taken after the check. It must now change the chip, which
        // proves that the first one was passed over for its age and not for its content.
        runtime.sender().send(c.late(runtime.printer_chip.take()));
        runtime.tick();
        EXPECT_FALSE(root.printer_ready());
        EXPECT_NE(root.printer_status_text().toStdString(),
                  root.table_text(u"printer_ready_text").toStdString());
    }
}

// The "~HS" answer of a ZPL printer out of labels: the paper-out flag of the first line set.
constexpr char kPaperOutStatus[] =
    "\x02"
    "030,1,0,0245,000,0,0,0,000,0,0,0\x03\r\n"
    "\x02"
    "000,0,0,0,0,2,4,0,00000000,1,000\x03\r\n"
    "\x02"
    "1234,0\x03\r\n";

// The cards of a device check already on screen and its status line change language with the
// window; the printers are not asked again. (The header chip may meanwhile be rewritten by the
// start-up readiness the saved settings ask for; its language is checked elsewhere.)
TEST_F(PrinterPage, ALanguageChangeRewritesTheDeviceCardsWithoutAskingAgain) {
    network_form();
    root.save_printer_settings();
    ASSERT_TRUE(tick_until([&] { return !root.printer_settings_busy(); }));
    root.set_current_page(2);
    // The printer answers but cannot print, so it is set up without being ready and the status
    // line counts 0 of 1.
    printer.answer_status(kPaperOutStatus);
    root.poll_devices();
    ASSERT_TRUE(tick_until([&] { return !root.diagnostics_busy(); }));
    ASSERT_EQ(pack_card(root).value(u"state_word"_qs).toString(), u"НЕТ БУМАГИ"_qs);
    // The last 8 characters follow the translated part of the status line. They are kept so that
    // each rewritten line can be shown to end in the same text.
    const QString checked_at = root.diagnostics_status().right(8);
    const QString answer = pack_card(root).value(u"details"_qs).toString();
    // The number of connections once the check is over. It is compared after the last language, so
    // a single new question to the printer during the loop would show.
    const std::size_t asked = printer.connections().size();

    struct Case {
        const char* language;
        const char16_t* word;
        const char16_t* summary;
        const char16_t* status;
        const char16_t* pack_role;
        const char16_t* unset_name;
    };
    // Russian comes last although the window started in it, so the texts must also find their way
    // back after three other languages.
    const Case cases[] = {
        {"en", u"OUT OF PAPER", u"The printer is out of labels", u"0 of 1 set up ready to print · ",
         u"Pack label", u"Not set up"},
        {"de", u"KEIN PAPIER", u"Der Drucker hat keine Etiketten mehr",
         u"0 von 1 eingerichteten druckbereit · ", u"Packungsetikett", u"Nicht eingerichtet"},
        {"uk", u"НЕМАЄ ПАПЕРУ", u"У принтері закінчилися етикетки",
         u"Готові до друку 0 з 1 налаштованих · ", u"Етикетка упаковки", u"Не налаштований"},
        {"ru", u"НЕТ БУМАГИ", u"В принтере кончились этикетки",
         u"Готовы к печати 0 из 1 настроенных · ", u"Этикетка упаковки", u"Не настроен"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        root.set_language(QString::fromUtf8(c.language));
        // Read straight after the change, without a tick: the cards are rewritten within the call
        // and no new check has begun.
        EXPECT_FALSE(root.diagnostics_busy());
        ASSERT_EQ(root.diagnostics_device_rows().size(), 3);
        const QVariantMap pack = pack_card(root);
        EXPECT_EQ(pack.value(u"state_word"_qs).toString(), QString::fromUtf16(c.word));
        EXPECT_EQ(pack.value(u"summary"_qs).toString(), QString::fromUtf16(c.summary));
        // The printer's own answer stays as the detail line.
        EXPECT_EQ(pack.value(u"details"_qs).toString(), answer);
        EXPECT_EQ(root.diagnostics_status(), QString::fromUtf16(c.status) + checked_at);
        EXPECT_EQ(pack.value(u"role_title"_qs).toString(), QString::fromUtf16(c.pack_role));
        for (const QVariant& row : root.diagnostics_device_rows()) {
            const QVariantMap card = row.toMap();
            // The box and pallet roles were not set up, so their name is a translated placeholder,
            // whereas the pack printer keeps its own.
            if (card.value(u"role"_qs) != u"packPrinter"_qs) {
                EXPECT_EQ(card.value(u"name"_qs).toString(), QString::fromUtf16(c.unset_name));
            }
        }
    }
    EXPECT_EQ(printer.connections().size(), asked);
}

TEST_F(PrinterPage, ChangedSettingsReloadThePageUnlessItHasEdits) {
    // Saved by another front end: the event reaches the page through the runtime's channel.
    auto saved = [&](const std::string& ip) {
        // Goes straight to the service, past the page's handlers, so the page can learn of the
        // change only from the event.
        auto model = native_ui::save_printer_settings(
            *runtime.services, printer_settings_test::zpl_network_form(ip, 9100), false);
        // A failed ASSERT leaves only this lambda, not the test, which then goes on to fail at its
        // next wait.
        ASSERT_TRUE(model) << model.error().text;
    };
    saved("10.0.0.7");
    ASSERT_TRUE(tick_until([&] { return root.printer_host() == u"10.0.0.7"_qs; }));
    // The new address may appear while the page is still busy. The edits below have to wait until
    // it is idle, or the end of the reload could overwrite them.
    ASSERT_TRUE(tick_until([&] { return !root.printer_settings_busy(); }));

    root.set_printer_host(u"10.0.0.9"_qs);
    root.set_printer_settings_dirty(true);
    saved("10.0.0.8");
    const QString notice = u"Конфигурация изменилась извне · нажмите ОБНОВИТЬ или СОХРАНИТЬ"_qs;
    ASSERT_TRUE(tick_until([&] { return root.settings_status() == notice; }));
    EXPECT_EQ(root.printer_host(), u"10.0.0.9"_qs);
    EXPECT_TRUE(root.printer_settings_dirty());
    // The notice takes the place of a reload, so no load may be running that would replace the
    // form a little later.
    EXPECT_FALSE(root.printer_settings_busy());
}

}  // namespace
}  // namespace native_runtime
