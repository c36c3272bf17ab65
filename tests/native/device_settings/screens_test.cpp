// The scale and station pages and the two settings dialogs in the real window, driven by
// clicks at item centres; the runtime's callbacks only record that they fired.

#include "native/native_runtime/frame/input_rules.h"
#include "tests/native/support/station_fixture.h"

#include <gtest/gtest.h>

#include <QTest>

#include <tuple>

namespace weighing {
namespace {

// The runtime's callbacks are replaced by recorders that append to `fired`, so a test compares the
// whole list and also catches a call it did not expect. The recorders return an empty QVariant and
// change no state, which is why tests set busy flags, server states and device rows by hand.
class Screens : public testing::Test {
  protected:
    explicit Screens(int width = 1366, int height = 768) : station(width, height) {
        for (const char16_t* name :
             {u"reset_scale_settings", u"save_scale_settings", u"probe_scale", u"check_server",
              u"save_server_address", u"reset_printer_settings", u"read_local_queue",
              u"poll_devices"}) {
            root().install(name, [this, name](const QVariantList& args) {
                fired.push_back(QString::fromUtf16(name) +
                                (args.isEmpty() ? QString() : u":"_qs + args[0].toString()));
                return QVariant();
            });
        }
        // The keyboard's rule is pure and the same with or without a back end.
        root().install(u"append_keyboard_text", [](const QVariantList& args) {
            // QList's value() gives an empty QVariant past the end, so a short argument list reads
            // as empty text and false instead of failing.
            return QVariant(native_runtime::append_keyboard_text(
                args.value(0).toString(), args.value(1).toString(), args.value(2).toBool()));
        });
    }
    RootState& root() { return station.root(); }
    // A missing item gives a marker text, so the comparison fails and prints it instead of
    // dereferencing null.
    QString text_of(const char* name) {
        QQuickItem* item = station.item(QString::fromUtf8(name));
        if (!item) return u"<missing>"_qs;
        // Buttons carry their face text as `caption`, labels as `text`.
        const QVariant caption = item->property("caption");
        return caption.isValid() ? caption.toString() : item->property("text").toString();
    }
    // A diagnostics card's row as a check's answer gives it.
    static QVariantMap device_row(const QString& role, const QString& name, bool ready,
                                  const QString& word) {
        // One flag fills both `configured` and `reachable`, so the two agree in rows made here.
        // The state word is independent and may differ, as in the ready row that reads "НЕ
        // ОТВЕЧАЕТ".
        return {{u"role"_qs, role},
                {u"name"_qs, name},
                {u"configured"_qs, ready},
                {u"reachable"_qs, ready},
                {u"state_word"_qs, word}};
    }
    // The runtime's "configure" recorded with the role it opens.
    void record_configure() {
        // Must be installed before a click on a card's configure button, because the constructor
        // does not record this callback.
        root().install(u"configure_device", [this](const QVariantList& args) {
            fired.push_back(u"configure_device:"_qs + args.value(0).toString());
            return QVariant();
        });
    }
    // Clears `fired` after settling, so calls made by opening the page, at once or while it
    // settles, stay out of later comparisons. Page state that has to be there from the start, such
    // as file damage, is set before this call.
    void open_scale_page() {
        root().open_settings_tab(4);
        station.settle();
        fired.clear();
    }
    native_test::StationWindow station;
    QStringList fired;
};

// Starts from the simulator, whose note is shown and whose page has no address field, and follows
// the switch to the network kind through saving, checking and the busy state.
TEST_F(Screens, ChoosingTheNetworkScaleShowsItsFieldsAndMarksTheForm) {
    open_scale_page();
    ASSERT_NE(station.item("ScaleSimulatorNote"), nullptr);
    EXPECT_EQ(station.item("ScaleAddressField"), nullptr);
    station.click("NetworkKindButton");
    station.settle();
    EXPECT_EQ(root().scale_connection(), u"tcp"_qs);
    EXPECT_EQ(root().scale_protocol(), u"generic"_qs);
    EXPECT_TRUE(root().scale_settings_dirty());
    ASSERT_NE(station.item("ScaleAddressField"), nullptr);
    ASSERT_NE(station.item("ScaleProtocolField"), nullptr);
    EXPECT_EQ(text_of("ScaleStatusLine"), u"Есть несохранённые изменения"_qs);

    // Nothing sets the busy flag between the two clicks, since the save is merely recorded, so the
    // check button still takes its click.
    station.click("ScaleSaveButton");
    station.click("ScaleCheckButton");
    EXPECT_EQ(fired, (QStringList{u"save_scale_settings"_qs, u"probe_scale"_qs}));

    // While a scale operation runs the page's controls take no clicks.
    fired.clear();
    root().set_scale_settings_busy(true);
    station.settle();
    station.click("ScaleSaveButton");
    station.click("SerialKindButton");
    EXPECT_TRUE(fired.isEmpty());
    // The second click would have switched the connection to serial, so an unchanged "tcp" shows
    // that it was dropped as well as the save.
    EXPECT_EQ(root().scale_connection(), u"tcp"_qs);
    EXPECT_EQ(text_of("ScaleSaveButton"), u"Выполняется…"_qs);
}

// The page of a damaged file: no connection kind is chosen, the card says what is wrong with
// the file, and no simulator note or protocol stands for a choice nobody made.
TEST_F(Screens, ADamagedFileShowsItsDamageAndNoChoice) {
    root().set_scale_connection(QString());
    root().set_scale_file_damage(u"scale-config.json: unexpected end of input"_qs);
    open_scale_page();
    for (const char* kind : {"SerialKindButton", "NetworkKindButton", "SimulatorKindButton"}) {
        ASSERT_NE(station.item(kind), nullptr) << kind;
        EXPECT_FALSE(station.item(kind)->property("selected").toBool()) << kind;
    }
    EXPECT_EQ(station.item("ScaleSimulatorNote"), nullptr);
    ASSERT_NE(station.item("ScaleFileDamageNote"), nullptr);
    // The heading comes from the root in its current language, so the test pins the layout,
    // heading then newline then the raw file error, without fixing the translation.
    EXPECT_EQ(
        text_of("ScaleFileDamageNoteText"),
        root().scale_file_damage_note_text() + u"\nscale-config.json: unexpected end of input"_qs);
    QQuickItem* protocol = station.item("ScaleProtocolField");
    EXPECT_TRUE(protocol == nullptr || !protocol->isVisible());

    station.click("NetworkKindButton");
    station.settle();
    EXPECT_EQ(station.item("ScaleFileDamageNote"), nullptr);
    ASSERT_NE(station.item("ScaleAddressField"), nullptr);
}

TEST_F(Screens, ReloadOverEditsAsksAndStayKeepsThemWhileDiscardReloads) {
    open_scale_page();
    // 70000 is above the highest port, 65535, and must still survive Stay unchanged: edits are
    // kept as typed text, not corrected on the way.
    root().set_scale_port(u"70000"_qs);
    // The port is set on the root, not typed into the field, so the test marks the form as edited
    // itself.
    root().set_scale_settings_dirty(true);
    station.settle();

    station.click("ScaleReloadButton");
    station.settle();
    ASSERT_NE(station.item("DiscardChangesDialog"), nullptr);
    EXPECT_TRUE(fired.isEmpty());
    station.click("StayOnFormButton");
    station.settle();
    EXPECT_EQ(station.item("DiscardChangesDialog"), nullptr);
    EXPECT_TRUE(root().scale_settings_dirty());
    EXPECT_EQ(root().scale_port(), u"70000"_qs);
    EXPECT_TRUE(fired.isEmpty());

    station.click("ScaleReloadButton");
    station.settle();
    station.click("DiscardAndContinueButton");
    station.settle();
    EXPECT_EQ(station.item("DiscardChangesDialog"), nullptr);
    // The recorded reset does nothing, so the flag is cleared on the way through the dialog and
    // not by the callback.
    EXPECT_FALSE(root().scale_settings_dirty());
    // A single entry covers both rounds: Stay sent no reset and Discard sent one.
    EXPECT_EQ(fired, QStringList{u"reset_scale_settings"_qs});
}

TEST_F(Screens, AnotherTabKeepsTheEditsWithoutAsking) {
    open_scale_page();
    root().set_scale_host(u"10.0.0.9"_qs);
    root().set_scale_settings_dirty(true);
    station.click("SettingsTabDiagnostics");
    station.settle();
    EXPECT_EQ(root().current_page(), 2);
    EXPECT_FALSE(root().discard_dialog_visible());
    ASSERT_NE(station.item("DiagnosticsCheckAllButton"), nullptr);
    station.click("SettingsTabScales");
    station.settle();
    EXPECT_EQ(root().current_page(), 4);
    EXPECT_EQ(fired, QStringList{u"poll_devices"_qs});  // no reload over the edits
    EXPECT_EQ(root().scale_host(), u"10.0.0.9"_qs);

    // A running scale operation holds the operator on the page: the tab click leaves page 4 open
    // and answers with a toast.
    root().set_scale_settings_busy(true);
    station.settle();
    station.click("SettingsTabDiagnostics");
    EXPECT_EQ(root().current_page(), 4);
    EXPECT_EQ(root().toast_text(), u"Выполняется…"_qs);
}

TEST_F(Screens, KeypadEditsOneFieldThroughTheOnScreenInput) {
    open_scale_page();
    root().set_scale_settings_tab(1);
    station.settle();
    station.click("StabilityCountFieldKeypad");
    station.settle();
    ASSERT_NE(station.item("OnScreenInputDialog"), nullptr);
    EXPECT_EQ(text_of("OnScreenInputValue"), u"4"_qs);
    station.click("keyboard_key_5_5");  // clear
    station.settle();
    EXPECT_EQ(text_of("OnScreenInputValue"), u"—"_qs);
    // The digits append to the emptied value, giving 12; the second does not replace the first.
    station.click("keyboard_key_1_1");  // 1
    station.click("keyboard_key_1_2");  // 2
    station.click("keyboard_key_5_6");  // done
    station.settle();
    EXPECT_EQ(station.item("OnScreenInputDialog"), nullptr);
    EXPECT_EQ(root().scale_samples(), u"12"_qs);
    EXPECT_TRUE(root().scale_settings_dirty());

    // The preset overwrites both numbers, so the 12 just typed becomes 5. Both are read straight
    // from the root, while the button's look is read after settling.
    station.click("PrecisePresetButton");
    EXPECT_EQ(root().scale_polling_ms(), u"500"_qs);
    EXPECT_EQ(root().scale_samples(), u"5"_qs);
    station.settle();
    EXPECT_TRUE(station.item("PrecisePresetButton")->property("selected").toBool());

    // Cancel on another field leaves its 500 in place and closes the dialog, just as the done key
    // closed it after writing the value.
    station.click("PollingIntervalFieldKeypad");
    station.settle();
    station.click("OnScreenInputCancel");
    station.settle();
    EXPECT_EQ(station.item("OnScreenInputDialog"), nullptr);
    EXPECT_EQ(root().scale_polling_ms(), u"500"_qs);
}

TEST_F(Screens, StationPageSavesTheTypedAddressAndShowsTheServerState) {
    root().show_station_settings();
    station.settle();
    // Opening the page starts a server check by itself, before any click.
    EXPECT_EQ(fired, QStringList{u"check_server"_qs});
    EXPECT_EQ(text_of("ServerStatusWord"), u"СЕРВЕР НЕ НАСТРОЕН"_qs);
    root().set_server_address(u"10.1.1.1:8000"_qs);
    station.click("ServerSaveButton");
    EXPECT_EQ(fired.back(), u"save_server_address:10.1.1.1:8000"_qs);

    // The word follows the first condition that fails, in the order configured, reachable,
    // compatible. The first row shows it: a reachable server that is not configured still reads as
    // not configured. In the second, an unreachable server does not ask for a client update.
    const struct {
        bool configured, reachable, compatible;
        const char* word;
    } states[] = {
        {false, true, false, "СЕРВЕР НЕ НАСТРОЕН"},
        {true, false, false, "НЕТ СОЕДИНЕНИЯ"},
        {true, true, false, "ТРЕБУЕТСЯ ОБНОВЛЕНИЕ КЛИЕНТА"},
        {true, true, true, "СЕРВЕР ГОТОВ"},
    };
    for (const auto& s : states) {
        root().set_server_configured(s.configured);
        root().set_server_reachable(s.reachable);
        root().set_client_version_ok(s.compatible);
        station.settle();
        EXPECT_EQ(text_of("ServerStatusWord"), QString::fromUtf8(s.word));
    }
    root().set_server_check_busy(true);
    station.settle();
    fired.clear();
    station.click("ServerCheckButton");
    station.click("StationRefreshButton");
    EXPECT_TRUE(fired.isEmpty());
}

TEST_F(Screens, DiagnosticsShowOneCardPerRoleAndOpenItsSettings) {
    record_configure();
    root().open_settings_tab(2);
    station.settle();
    EXPECT_EQ(fired, QStringList{u"poll_devices"_qs});
    ASSERT_NE(station.item("DiagnosticsEmptyNote"), nullptr);
    // The note stays in the item tree and is hidden once rows come, so visibility is checked and
    // not absence.
    EXPECT_TRUE(station.item("DiagnosticsEmptyNote")->isVisible());
    // Card items are numbered from zero in row order, so the suffix 1 names boxPrinter. Its row is
    // not configured, and its configure button still has to work.
    root().set_diagnostics_device_rows(
        QVariantList{device_row(u"packPrinter"_qs, u"Zebra"_qs, true, u"ГОТОВ"_qs),
                     device_row(u"boxPrinter"_qs, u"Не настроен"_qs, false, u"НЕ НАСТРОЕН"_qs)});
    station.settle();
    EXPECT_FALSE(station.item("DiagnosticsEmptyNote")->isVisible());
    ASSERT_NE(station.item("DiagnosticsDeviceCard1"), nullptr);
    station.click("DiagnosticsConfigure1");
    EXPECT_EQ(fired.back(), u"configure_device:boxPrinter"_qs);
    fired.clear();
    root().set_diagnostics_busy(true);
    station.settle();
    station.click("DiagnosticsCheckAllButton");
    EXPECT_TRUE(fired.isEmpty());
}

// A check's answer comes while the operator's finger is on a card's "configure": the cards
// show the new answer, and the tap still opens that card's printer.
TEST_F(Screens, ACheckAnsweredDuringATapKeepsTheTap) {
    record_configure();
    root().open_settings_tab(2);
    const auto rows = [](const QString& box_word) {
        return QVariantList{device_row(u"packPrinter"_qs, u"Zebra"_qs, true, u"ГОТОВ"_qs),
                            device_row(u"boxPrinter"_qs, u"Box line"_qs, true, box_word)};
    };
    root().set_diagnostics_device_rows(rows(u"НЕ ОТВЕЧАЕТ"_qs));
    station.settle();
    fired.clear();
    // Taken once, before the press, so press and release hit the same point whatever the new rows
    // do to the layout.
    const QPoint at = station.centre("DiagnosticsConfigure1").toPoint();
    QTest::mousePress(&station.window(), Qt::LeftButton, Qt::NoModifier, at);
    // The rows change and settle with the button held down. If the cards were recreated for the
    // new answer, the pressed item would be gone and the release would open nothing.
    root().set_diagnostics_device_rows(rows(u"ГОТОВ"_qs));
    station.settle();
    QTest::mouseRelease(&station.window(), Qt::LeftButton, Qt::NoModifier, at);
    station.settle();
    EXPECT_EQ(fired, QStringList{u"configure_device:boxPrinter"_qs});
    EXPECT_EQ(text_of("DiagnosticsStateWord1"), u"ГОТОВ"_qs);
}

// Each printer state's word stands inside its pill, and the pill beside the card's texts, at
// every size class and in each language: the longest word widens the pill, never spills out.
TEST(DiagnosticsCards, EveryStateWordFitsItsPill) {
    // Names in the text table, not texts; the words themselves are looked up per language inside
    // the loop.
    const char16_t* words[] = {u"printer_word_ready_text",       u"printer_word_answered_text",
                               u"printer_word_printing_text",    u"printer_word_busy_text",
                               u"printer_word_paused_text",      u"printer_word_offline_text",
                               u"printer_word_unreachable_text", u"printer_word_unconfigured_text",
                               u"printer_word_unknown_text",     u"printer_word_head_open_text",
                               u"printer_word_paper_out_text",   u"printer_word_paper_jam_text",
                               u"printer_word_ribbon_out_text",  u"printer_word_buffer_full_text"};
    for (auto [width, height] : {std::pair{1024, 600}, {1366, 768}, {1920, 1080}}) {
        native_test::StationWindow station(width, height);
        auto& root = station.root();
        root.install(u"poll_devices", [](const QVariantList&) { return QVariant(); });
        root.open_settings_tab(2);
        for (const char* language : {"ru", "en", "de"}) {
            root.set_language(QString::fromUtf8(language));
            for (const char16_t* word : words) {
                SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " " + language +
                             " " + QString::fromUtf16(word).toStdString());
                // A row holds the finished word, so it is built again after the language changes;
                // a stored row would keep the old language.
                root.set_diagnostics_device_rows(
                    QVariantList{QVariantMap{{u"role"_qs, u"packPrinter"_qs},
                                             {u"name"_qs, u"Zebra ZD421"_qs},
                                             {u"configured"_qs, true},
                                             {u"state_word"_qs, root.table_text(word)}}});
                station.settle();
                QQuickItem* pill = station.item(u"DiagnosticsStatePill0"_qs);
                QQuickItem* text = station.item(u"DiagnosticsStateWord0"_qs);
                QQuickItem* card = station.item(u"DiagnosticsDeviceCard0"_qs);
                QQuickItem* summary = station.item(u"DiagnosticsCardSummary0"_qs);
                ASSERT_TRUE(pill && text && card && summary);
                const QRectF pill_rect =
                    pill->mapRectToScene(QRectF(0, 0, pill->width(), pill->height()));
                // implicitWidth is the width the text asks for. Its actual width could have been
                // squeezed to the pill, and a cut word would then pass as fitting.
                const QRectF text_rect =
                    text->mapRectToScene(QRectF(0, 0, text->implicitWidth(), text->height()));
                const QRectF card_rect =
                    card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
                const QRectF summary_rect =
                    summary->mapRectToScene(QRectF(0, 0, summary->width(), summary->height()));
                EXPECT_TRUE(pill_rect.contains(text_rect))
                    << text_rect.width() << " in " << pill_rect.width();
                EXPECT_TRUE(card_rect.contains(pill_rect));
                EXPECT_LE(summary_rect.right(), pill_rect.left());
            }
        }
    }
}

TEST_F(Screens, DialogTextsFollowTheLanguage) {
    root().set_discard_dialog_visible(true);
    for (auto [language, title, stay] : {std::tuple{"ru", "Сбросить изменения?", "Остаться"},
                                         {"en", "Discard changes?", "Stay"},
                                         {"de", "Änderungen verwerfen?", "Bleiben"},
                                         {"uk", "Скинути зміни?", "Залишитися"}}) {
        // The dialog is opened once and stays open, so its texts must change in place with each
        // language.
        root().set_language(QString::fromUtf8(language));
        station.settle();
        EXPECT_EQ(text_of("DiscardChangesTitle"), QString::fromUtf8(title)) << language;
        EXPECT_EQ(text_of("StayOnFormButton"), QString::fromUtf8(stay)) << language;
    }
}

// Every size class keeps the pages' action buttons inside the window.
TEST(ScreenSizes, ActionsStayInsideTheWindowAtEverySizeClass) {
    for (auto [width, height] : {std::pair{1024, 600}, {1200, 700}, {1366, 768}, {1920, 1080}}) {
        native_test::StationWindow station(width, height);
        for (auto [page, buttons] :
             {std::pair{4, std::vector<const char*>{"ScaleSaveButton", "ScaleReloadButton"}},
              {8, std::vector<const char*>{"ServerSaveButton", "StationRefreshButton"}}}) {
            station.root().set_current_page(page);
            station.settle();
            for (const char* name : buttons) {
                QQuickItem* item = station.item(QString::fromUtf8(name));
                ASSERT_NE(item, nullptr) << name;
                // Scene coordinates start at the window's corner, so the box compares directly
                // with the window's width and height whatever the button's parents are.
                const QRectF box =
                    item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
                EXPECT_GE(box.left(), 0) << name << " at " << width;
                EXPECT_LE(box.right(), width) << name << " at " << width;
                EXPECT_LE(box.bottom(), height) << name << " at " << width;
            }
        }
    }
}

}  // namespace
}  // namespace weighing
