// The printer settings page in the real station window on the offscreen platform, driven by
// clicks and typing at item centres, with the real runtime and back end behind it: a spool
// folder with installed printers, a loopback network printer and the settings file on disk.
#include "native/native_runtime/frame/runtime.h"
#include "tests/native/printer_settings/backend.h"
#include "tests/native/support/backend_fixture.h"
#include "tests/native/support/station_fixture.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace native_runtime {
namespace {

using namespace std::chrono_literals;

// Lays out one installed printer as a directory with the printer's name and a printer.json inside.
// The directory has to come first, because ofstream does not create missing parents.
void add_spooled_printer(const std::filesystem::path& spool, const std::string& name,
                         bool is_default) {
    std::filesystem::create_directories(spool / name);
    std::ofstream(spool / name / "printer.json")
        << "{\"default\": " << (is_default ? "true" : "false") << ", \"status\": 0}";
}

// Holds the window, the runtime and the printers for one test. The members are built in the order
// of their declaration and before SetUp runs, so the environment values are already in place when
// the window and the runtime are constructed.
class PrinterPageWindow : public testing::Test {
  protected:
    // Both printers are written before the back end is attached, so they are there from its first
    // look at the spool folder. The last step waits for the page to become idle, so a test body
    // does not start in the middle of an operation.
    void SetUp() override {
        add_spooled_printer(spool.path(), "Office HP", true);
        add_spooled_printer(spool.path(), "Zebra ZD", false);
        auto attached = native_test::attach_backend(runtime, dir.path());
        ASSERT_TRUE(attached) << attached.error().text;
        station.click(QStringLiteral("NavSettingsEntry"));
        // The entry may open the settings on another tab; page 3 is the printer settings page,
        // which the tests further down set directly.
        if (station.root().current_page() != 3) station.root().open_settings_tab(3);
        ASSERT_TRUE(idle());
    }
    // Runs while the members still exist, so the runtime is there to be detached. GoogleTest calls
    // it after a failed assertion in SetUp too, so it also follows an attach that did not succeed.
    void TearDown() override { native_test::detach_backend(runtime); }
    // Ticks until the page's operation has ended; the bound only keeps a broken build from
    // hanging.
    bool idle() {
        // 3000 passes with a sleep of 10 ms give the operation at least 30 seconds. The flag is
        // read after a tick, so work started by a click gets one tick before the page can count as
        // idle.
        for (int i = 0; i < 3000; ++i) {
            runtime.tick();
            if (!station.root().printer_settings_busy()) {
                // Lets the items take over the new state before the caller looks at them.
                station.settle();
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // Positioners place their items when the scene is next polished; a grab polishes and
    // renders at once, so an item is clicked where it is drawn.
    void click(const QString& name) {
        (void)station.window().grabWindow();
        // The grab after the click places whatever the click has shown or moved, so the next
        // lookup finds it where it is drawn.
        station.click(name);
        (void)station.window().grabWindow();
    }
    // Returns null when there is no item of that name, which the tests use to check that a part of
    // the page is absent. Use the pointer at once: a later click can remove the item, as choosing
    // a row does with the picker dialog.
    QQuickItem* item(const QString& name) {
        (void)station.window().grabWindow();
        return station.item(name);
    }
    // Scrolls the settings area so that the item stands at its top, as a finger would.
    void scroll_to(const QString& name) {
        // A missing item ends this helper only; the test body goes on after the recorded failure.
        QQuickItem* target = item(name);
        auto* scroll = item(QStringLiteral("PrinterSettingsScroll"));
        ASSERT_TRUE(target && scroll);
        auto* content = scroll->property("contentItem").value<QQuickItem*>();
        // Measured inside the scrolled content and not in the window, so the present scroll
        // position does not change the result.
        const double top = target->mapToItem(content, QPointF(0, 0)).y();
        // The furthest the area can scroll. It is negative when the content is shorter than the
        // view, hence the lower bound of zero below.
        const double range = scroll->property("contentHeight").toDouble() - scroll->height();
        // The offset is passed as a negative number. With 1200 px of content in a 500 px view the
        // range is 700: an item at 300 gives -300 and comes to the top, one at 900 gives -700 and
        // stays lower, since there is nothing left to scroll.
        station.root().set_printer_settings_scroll(-std::min(top, std::max(range, 0.0)));
    }
    // Replaces the field's text through key events: the click gives it the focus, then Ctrl+A and
    // Backspace clear the old text, without which the new characters would be added to it. The
    // text must stay within Latin-1, because it is sent one Latin-1 character at a time.
    void type_into(const QString& input, const QString& text) {
        click(input);
        QTest::keyClick(&station.window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&station.window(), Qt::Key_Backspace);
        for (const char c : text.toLatin1()) QTest::keyClick(&station.window(), c);
        station.settle();
    }
    // Reads the settings file afresh on each call. A file that does not exist gives an empty
    // string, so states before and after can be compared even if nothing has been saved yet.
    std::string file() const {
        std::ifstream in(dir.path() / "printer-config.json");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The kind is chosen first, because the address and the port belong to the network connection.
    // This only edits the form; saving is left to the caller.
    void network_printer(const QString& host, const QString& port) {
        click(QStringLiteral("PrinterKindNetwork"));
        type_into(QStringLiteral("PrinterAddressFieldFieldInput"), host);
        type_into(QStringLiteral("PrinterPortFieldFieldInput"), port);
    }

    support::TempDir dir;
    support::TempDir spool;
    // Declared after spool, whose path it takes, and before the window and the runtime, which must
    // start with the variable set.
    support::ScopedEnv spool_env{"MORVENKAST_SPOOL_DIR", spool.path().c_str()};
    support::ScopedEnv ingress{"MORVENKAST_INGRESS_PORT", "0"};
    support::LoopbackPrinter printer;
    native_test::StationWindow station;
    // Refers to the window and its root, so it has to be declared after station; it is then also
    // destroyed before it.
    NativeRuntime runtime{station.root(), &station.window(), Switches{}};
};

TEST_F(PrinterPageWindow, ANetworkPrinterTypedInIsSavedAndTestPrinted) {
    ASSERT_NE(item(QStringLiteral("PrinterSettingsScreen")), nullptr);
    // The loopback printer's own port goes into the form, so the test print at the end has a
    // listening socket to reach.
    network_printer(QStringLiteral("127.0.0.1"), QString::number(printer.port()));
    EXPECT_TRUE(station.root().printer_settings_dirty());
    EXPECT_EQ(item(QStringLiteral("PrinterActionNote"))->property("text").toString(),
              QStringLiteral("Есть несохранённые изменения"));

    click(QStringLiteral("PrinterSaveButton"));
    // Saving goes on after the click has returned, so the file is read only once the operation has
    // ended.
    ASSERT_TRUE(idle());
    EXPECT_FALSE(station.root().alert_visible()) << station.root().alert_text().toStdString();
    EXPECT_NE(file().find("\"ip\": \"127.0.0.1\""), std::string::npos);
    // The search text has no quote before the digits, so it matches only a port stored as a JSON
    // number, not the text as it was typed.
    EXPECT_NE(file().find("\"port\": " + std::to_string(printer.port())), std::string::npos);
    EXPECT_FALSE(station.root().printer_settings_dirty());

    // A tap on the choices already made changes nothing, so nothing is left unsaved.
    ASSERT_EQ(station.root().printer_connection(), QStringLiteral("tcp"));
    click(QStringLiteral("PrinterKindNetwork"));
    EXPECT_FALSE(station.root().printer_settings_dirty());
    EXPECT_NE(item(QStringLiteral("PrinterActionNote"))->property("text").toString(),
              QStringLiteral("Есть несохранённые изменения"));

    click(QStringLiteral("PrinterTestButton"));
    ASSERT_TRUE(idle());
    EXPECT_FALSE(station.root().alert_visible()) << station.root().alert_text().toStdString();
    // An operation that ends without an alert does not prove that anything was sent; at least one
    // byte has to arrive at the printer.
    EXPECT_TRUE(printer.wait_for_bytes(1, 30s));
}

TEST_F(PrinterPageWindow, BadInputInTheFormSavesNothing) {
    // A null host marks a serial case, in which only the baud rate is typed; the network cases
    // leave baud null instead.
    struct Case {
        const char* kind;
        const char* host;
        const char* port;
        const char* baud;
        const char* alert;
    };
    // Text that is not a whole number gets another alert than a number out of range: "91a0" and
    // "96OO", which ends in two letters O, fail as numbers, while 70000 and 299 are read and then
    // refused. 299 is one below the lowest speed.
    const Case cases[] = {
        {"PrinterKindNetwork", "", "9100", nullptr, "укажите IP-адрес или имя TCP-принтера"},
        {"PrinterKindNetwork", "10.0.0.5", "0", nullptr,
         "TCP-порт должен быть в диапазоне 1–65535"},
        {"PrinterKindNetwork", "10.0.0.5", "70000", nullptr,
         "TCP-порт должен быть в диапазоне 1–65535"},
        {"PrinterKindNetwork", "10.0.0.5", "91a0", nullptr, "TCP-порт: требуется целое число"},
        {"PrinterKindSerial", nullptr, nullptr, "299",
         "скорость Serial должна быть в диапазоне 300–921600"},
        {"PrinterKindSerial", nullptr, nullptr, "96OO", "Скорость Serial: требуется целое число"},
    };
    // Taken once before the loop, so the comparison at the end covers every case, and whatever
    // SetUp caused to be written is already in it.
    const std::string before = file();
    for (const Case& c : cases) {
        // The cases share one form. Without these resets an alert left open could pass for the
        // next one, and the port "91a0" would still be in the form when the serial cases run.
        station.root().set_alert_visible(false);
        station.root().set_printer_port(QStringLiteral("9100"));
        station.root().set_printer_baud(QStringLiteral("9600"));
        click(QString::fromUtf8(c.kind));
        if (c.host) {
            type_into(QStringLiteral("PrinterAddressFieldFieldInput"), QString::fromUtf8(c.host));
            type_into(QStringLiteral("PrinterPortFieldFieldInput"), QString::fromUtf8(c.port));
        } else {
            type_into(QStringLiteral("PrinterBaudFieldFieldInput"), QString::fromUtf8(c.baud));
        }
        click(QStringLiteral("PrinterSaveButton"));
        ASSERT_TRUE(idle());
        EXPECT_TRUE(station.root().alert_visible()) << c.alert;
        // The alert is the page's own prefix followed by the message of the case.
        EXPECT_EQ(station.root().alert_text().toStdString(),
                  std::string("Настройки принтера: ") + c.alert);
    }
    EXPECT_EQ(file(), before);
}

TEST_F(PrinterPageWindow, TheDevicePickerListsSpooledPrintersAndSearchesThem) {
    click(QStringLiteral("PrinterKindWindows"));
    click(QStringLiteral("WindowsPrinterFieldFace"));
    ASSERT_NE(item(QStringLiteral("DevicePickerDialog")), nullptr);
    // Rows are numbered from zero, so the two installed printers are rows 0 and 1.
    ASSERT_NE(item(QStringLiteral("DevicePickerRow_1")), nullptr);
    EXPECT_EQ(item(QStringLiteral("DevicePickerRow_0Value"))->property("text").toString(),
              QStringLiteral("Office HP"));
    EXPECT_TRUE(item(QStringLiteral("DevicePickerDefaultRow"))->isVisible());

    // The search ignores case, and the rows are numbered anew among the matches: Zebra ZD moves
    // from row 1 to row 0, and row 1 is gone.
    type_into(QStringLiteral("DevicePickerSearchFieldInput"), QStringLiteral("zeb"));
    EXPECT_FALSE(item(QStringLiteral("DevicePickerDefaultRow"))->isVisible());
    EXPECT_EQ(item(QStringLiteral("DevicePickerRow_1")), nullptr);
    EXPECT_EQ(item(QStringLiteral("DevicePickerRow_0Value"))->property("text").toString(),
              QStringLiteral("Zebra ZD"));
    type_into(QStringLiteral("DevicePickerSearchFieldInput"), QStringLiteral("nothing here"));
    EXPECT_TRUE(item(QStringLiteral("DevicePickerNote"))->isVisible());
    // The words may come in any order: "ZD zebra" still finds Zebra ZD.
    type_into(QStringLiteral("DevicePickerSearchFieldInput"), QStringLiteral("ZD zebra"));
    click(QStringLiteral("DevicePickerRow_0Face"));
    EXPECT_EQ(station.root().printer_windows_name(), QStringLiteral("Zebra ZD"));
    EXPECT_TRUE(station.root().printer_settings_dirty());
    // Choosing a row closes the picker as well as filling the field.
    EXPECT_EQ(item(QStringLiteral("DevicePickerDialog")), nullptr);
    EXPECT_EQ(item(QStringLiteral("WindowsPrinterFieldValue"))->property("text").toString(),
              QStringLiteral("Zebra ZD"));
}

TEST_F(PrinterPageWindow, RoleCardsSwitchOnlyACleanForm) {
    click(QStringLiteral("PrinterRoleCard_boxPrinter"));
    EXPECT_EQ(station.root().printer_role(), QStringLiteral("boxPrinter"));
    // The automatic printing toggle is absent for the box role.
    EXPECT_EQ(item(QStringLiteral("PackageAutoPrintToggle")), nullptr);
    // This edit makes the form dirty. The next card therefore leaves the role alone and opens the
    // discard question, while the pending fields keep what was asked for so that it can be carried
    // out later.
    click(QStringLiteral("PrinterKindNetwork"));
    click(QStringLiteral("PrinterRoleCard_packPrinter"));
    EXPECT_EQ(station.root().printer_role(), QStringLiteral("boxPrinter"));
    EXPECT_TRUE(station.root().discard_dialog_visible());
    EXPECT_EQ(station.root().pending_form_action(), QStringLiteral("role"));
    EXPECT_EQ(station.root().pending_printer_role(), QStringLiteral("packPrinter"));
}

// The printer host override decides where pack and box labels go: their cards say so, the
// pallet card (which it leaves alone) does not, and without the override no card does.
TEST_F(PrinterPageWindow, TheHostOverrideIsShownOnTheCardsItDecides) {
    // An absent notice and a hidden one both give empty text, since the user sees neither.
    const auto notice = [&] {
        QQuickItem* shown = item(QStringLiteral("PrinterOverrideNotice"));
        return shown && shown->isVisible() ? shown->property("text").toString().toStdString()
                                           : std::string();
    };
    EXPECT_EQ(notice(), "");
    // Set only after the first check, so that one window shows both states. The variables have to
    // stay in scope until the end, because the page goes on to other roles under the override.
    support::ScopedEnv host{"MORVENKAST_PRINTER_HOST", "127.0.0.1"};
    support::ScopedEnv port{"MORVENKAST_PRINTER_PORT", "9123"};
    // The window is already open, so the page needs this reload to take in the override.
    station.root().reload_device_settings(false);
    ASSERT_TRUE(idle());
    // The override wins over the role's switch too, and says so where the role is off.
    EXPECT_EQ(notice(), station.root().printer_role_enabled()
                            ? "Этикетки идут на 127.0.0.1:9123 по MORVENKAST_PRINTER_HOST: пока "
                              "он задан, эти настройки не действуют"
                            : "Этикетки идут на 127.0.0.1:9123 по MORVENKAST_PRINTER_HOST, хотя "
                              "роль отключена в настройках: пока он задан, эти настройки не "
                              "действуют");
    click(QStringLiteral("PrinterRoleCard_boxPrinter"));
    // Only the target is looked for, because the wording around it depends on whether the box role
    // is switched on.
    EXPECT_NE(notice().find("127.0.0.1:9123"), std::string::npos) << notice();
    click(QStringLiteral("PrinterRoleCard_palletPrinter"));
    EXPECT_EQ(station.root().printer_role(), QStringLiteral("palletPrinter"));
    EXPECT_EQ(notice(), "");
}

TEST_F(PrinterPageWindow, CompatibilityChoicesShowTheProfileTheyGive) {
    click(QStringLiteral("PrinterCompatibilitySection"));
    click(QStringLiteral("PrinterLanguageTspl"));
    click(QStringLiteral("PrinterCompatibilityFull"));
    EXPECT_EQ(station.root().printer_language(), QStringLiteral("tspl"));
    EXPECT_EQ(item(QStringLiteral("PrinterProfileBadgeText"))->property("text").toString(),
              QStringLiteral("tspl2-full"));
    // Full compatibility is still chosen, yet the badge shows windows-driver: the Windows language
    // decides the profile whatever the mode.
    click(QStringLiteral("PrinterLanguageWindows"));
    EXPECT_EQ(item(QStringLiteral("PrinterProfileBadgeText"))->property("text").toString(),
              QStringLiteral("windows-driver"));
    // Clicks go to an item's centre in the window, so a switch further down the page has to be
    // brought into view first.
    scroll_to(QStringLiteral("PrinterZ64Switch"));
    click(QStringLiteral("PrinterZ64Switch"));
    EXPECT_TRUE(station.root().printer_z64());
    EXPECT_TRUE(station.root().printer_settings_dirty());
}

TEST_F(PrinterPageWindow, BusyDisablesTheActionsAndTheSwitch) {
    // Set by hand in place of a real operation, so the busy state lasts exactly as long as the
    // checks need it.
    station.root().set_printer_settings_busy(true);
    station.settle();
    EXPECT_EQ(item(QStringLiteral("PrinterSaveButton"))->property("caption").toString(),
              QStringLiteral("Выполняется…"));
    // Neither click may have an effect: the switch stays on and the connection stays on the
    // Windows driver.
    click(QStringLiteral("PackageAutoPrintSwitch"));
    click(QStringLiteral("PrinterKindNetwork"));
    EXPECT_TRUE(station.root().package_auto_print());
    EXPECT_EQ(station.root().printer_connection(), QStringLiteral("windows_driver"));
    station.root().set_printer_settings_busy(false);
    station.settle();
    // The same click works now, which shows that the busy state stopped the earlier one and not a
    // missed target.
    click(QStringLiteral("PackageAutoPrintSwitch"));
    EXPECT_FALSE(station.root().package_auto_print());
}

}  // namespace
}  // namespace native_runtime

namespace native_runtime {
namespace {

TEST(PrinterPageSizes, RowsFitTheContentBandAtEverySizeClass) {
    struct Case {
        int width, height;
        double pad;
    };
    // The padding is 16 px in the smallest window and 22 px in the other three.
    const Case cases[] = {{1024, 600, 16}, {1280, 720, 22}, {1366, 768, 22}, {1920, 1080, 22}};
    for (const Case& c : cases) {
        // Each size gets a new window with no runtime behind it, so the layout comes from the
        // root's initial state.
        native_test::StationWindow station(c.width, c.height);
        station.root().set_current_page(3);
        (void)station.window().grabWindow();
        QQuickItem* page = station.item(QStringLiteral("PrinterSettingsScreen"));
        QQuickItem* bar = station.item(QStringLiteral("PrinterActionBar"));
        QQuickItem* save = station.item(QStringLiteral("PrinterSaveButton"));
        QQuickItem* scroll = station.item(QStringLiteral("PrinterSettingsScroll"));
        ASSERT_TRUE(page && bar && save && scroll) << c.width;
        EXPECT_EQ(bar->x(), c.pad) << c.width;
        // The bar's lower edge stands exactly on the bottom padding.
        EXPECT_EQ(bar->y() + bar->height(), page->height() - c.pad) << c.width;
        // The button's lower right corner in the page's coordinates; its own x is relative to its
        // parent and could not be compared with the page's width.
        const QPointF save_end = save->mapToItem(page, QPointF(save->width(), save->height()));
        EXPECT_LE(save_end.x(), page->width() - c.pad) << c.width;
        EXPECT_GT(scroll->height(), 0) << c.width;
        // The scroll area has to end above the bar, or the bar would cover its last rows.
        EXPECT_LE(scroll->y() + scroll->height(), bar->y()) << c.width;
    }
}

}  // namespace
}  // namespace native_runtime

namespace native_runtime {
namespace {

TEST(DevicePickerSizes, TheCardFollowsTheWindow) {
    struct Case {
        int width, height;
        QRectF card;
    };
    // The card is centred and 800 px wide in both windows: (1280 - 800) / 2 = 240 and (1024 - 800)
    // / 2 = 112. A height of 640 leaves 80 px above and below in a window of 800, but does not fit
    // into 600, where the card takes 552 and keeps margins of 24.
    const Case cases[] = {{1280, 800, {240, 80, 800, 640}}, {1024, 600, {112, 24, 800, 552}}};
    for (const Case& c : cases) {
        native_test::StationWindow station(c.width, c.height);
        // The mode alone opens the dialog, and an empty mode means that it is closed, as the last
        // check confirms.
        station.root().set_device_picker_mode(QStringLiteral("printer-serial"));
        QQuickItem* card = station.item(QStringLiteral("DevicePickerDialogPanel"));
        ASSERT_NE(card, nullptr);
        // Taken in scene coordinates, because the expected rectangles are measured from the
        // window's corner.
        const QPointF at = card->mapToScene(QPointF(0, 0));
        EXPECT_EQ(QRectF(at, card->size()), c.card) << c.width;
        // No COM ports: only the note, never a default row in this mode.
        EXPECT_TRUE(station.item(QStringLiteral("DevicePickerNote"))->isVisible());
        EXPECT_FALSE(station.item(QStringLiteral("DevicePickerDefaultRow"))->isVisible());
        station.click(QStringLiteral("DevicePickerClose"));
        EXPECT_TRUE(station.root().device_picker_mode().isEmpty());
    }
}

TEST(PrinterPageTexts, FollowTheLanguageWithoutAReload) {
    native_test::StationWindow station;
    NativeRuntime runtime(station.root(), &station.window(), Switches{});
    // The mode is set before the handlers are installed. No back end is attached, so the test puts
    // the state to be shown on the root itself.
    runtime.mode = Mode::ui_only;
    install_handlers(runtime);
    auto& root = station.root();
    root.set_printer_role(QStringLiteral("boxPrinter"));
    root.set_printer_role_enabled(false);
    root.set_current_page(3);
    const auto text_of = [&](const char* name, const char* property) {
        (void)station.window().grabWindow();
        QQuickItem* found = station.item(QString::fromUtf8(name));
        return found ? found->property(property).toString().toStdString() : std::string("<none>");
    };
    struct Case {
        const char* language;
        const char* test_caption;
        const char* subtitle;
    };
    // The last case shows that language codes are case-sensitive: "EN" is not taken for "en" and
    // gives the Russian texts. It comes after "uk", so those texts cannot be left over from the
    // case before.
    const Case cases[] = {
        {"ru", "ПРОБНАЯ ПЕЧАТЬ", "Этикетка короба · ОТКЛЮЧЁН В НАСТРОЙКАХ"},
        {"en", "TEST PRINT", "Box label · SWITCHED OFF IN SETTINGS"},
        {"de", "TESTDRUCK", "Kartonetikett · IN DEN EINSTELLUNGEN AUS"},
        {"uk", "ТЕСТОВИЙ ДРУК", "Етикетка короба · ВИМКНЕНО В НАЛАШТУВАННЯХ"},
        {"EN", "ПРОБНАЯ ПЕЧАТЬ", "Этикетка короба · ОТКЛЮЧЁН В НАСТРОЙКАХ"},
    };
    // One window serves all the cases, so the change of language alone has to renew the texts.
    for (const Case& c : cases) {
        root.set_language(QString::fromUtf8(c.language));
        EXPECT_EQ(text_of("PrinterTestButton", "caption"), c.test_caption) << c.language;
        EXPECT_EQ(text_of("PrinterSettingsSubtitle", "text"), c.subtitle) << c.language;
    }
}

// A role switched off in the settings while the host override sends its labels elsewhere: the
// override wins, so the card and the subtitle say its printer's state, not "switched off", and
// the notice says the override wins over the switch too.
TEST(PrinterPageTexts, ARoleOverriddenByTheEnvironmentSaysWhichWins) {
    native_test::StationWindow station;
    NativeRuntime runtime(station.root(), &station.window(), Switches{});
    runtime.mode = Mode::ui_only;
    install_handlers(runtime);
    auto& root = station.root();
    // Only the box row carries the overridden mark. The pallet row is switched off without it and
    // serves as the contrast: its card has to keep the switched-off words.
    root.set_printer_role_rows(QVariantList{
        QVariantMap{{u"role"_qs, u"packPrinter"_qs}, {u"active"_qs, true}},
        QVariantMap{
            {u"role"_qs, u"boxPrinter"_qs}, {u"active"_qs, false}, {u"overridden"_qs, true}},
        QVariantMap{{u"role"_qs, u"palletPrinter"_qs}, {u"active"_qs, false}}});
    root.set_printer_role(QStringLiteral("boxPrinter"));
    root.set_printer_role_enabled(false);
    root.set_printer_override_target(u"127.0.0.1:9100"_qs);
    // Passes the name of a table text and not the finished word, so the state follows the
    // language: PAUSED in English, ANGEHALTEN in German.
    root.show_text("printer_box_state_text", u"printer_word_paused_text");
    root.set_current_page(3);
    const auto text_of = [&](const char* name) {
        (void)station.window().grabWindow();
        QQuickItem* found = station.item(QString::fromUtf8(name));
        return found ? found->property("text").toString().toStdString() : std::string("<none>");
    };
    struct Case {
        const char* language;
        const char* subtitle;
        const char* notice;
        const char* pallet_card;
    };
    const Case cases[] = {
        {"ru", "Этикетка короба · ПАУЗА",
         "Этикетки идут на 127.0.0.1:9100 по MORVENKAST_PRINTER_HOST, хотя роль отключена в "
         "настройках: пока он задан, эти настройки не действуют",
         "Паллетный лист · ОТКЛЮЧЁН В НАСТРОЙКАХ"},
        {"en", "Box label · PAUSED",
         "Labels go to 127.0.0.1:9100 by MORVENKAST_PRINTER_HOST, although the role is switched "
         "off in the settings: while it is set, these settings do not apply",
         "Pallet sheet · SWITCHED OFF IN SETTINGS"},
        {"de", "Kartonetikett · ANGEHALTEN",
         "Etiketten gehen per MORVENKAST_PRINTER_HOST an 127.0.0.1:9100, obwohl die Rolle in den "
         "Einstellungen aus ist: solange sie gesetzt ist, gelten diese Einstellungen nicht",
         "Palettenblatt · IN DEN EINSTELLUNGEN AUS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        root.set_language(QString::fromUtf8(c.language));
        EXPECT_EQ(text_of("PrinterSettingsSubtitle"), c.subtitle);
        EXPECT_EQ(text_of("PrinterOverrideNotice"), c.notice);
        // The box is the chosen role here, so its card and the subtitle must read the same.
        EXPECT_EQ(text_of("PrinterRoleCard_boxPrinter"), std::string(c.subtitle));
        EXPECT_EQ(text_of("PrinterRoleCard_palletPrinter"), c.pallet_card);
    }
}

// Every role's card and the page's subtitle name the role's printer state in the words of the
// diagnostics; one nothing asked says so, and a role switched off in the settings says that it
// is that setting. Never "switched on" for a printer whose state is not known.
TEST(PrinterPageTexts, EveryRoleCardNamesItsPrintersStateInTheDiagnosticsWords) {
    native_test::StationWindow station;
    NativeRuntime runtime(station.root(), &station.window(), Switches{});
    runtime.mode = Mode::ui_only;
    install_handlers(runtime);
    auto& root = station.root();
    root.set_printer_role_rows(
        QVariantList{QVariantMap{{u"role"_qs, u"packPrinter"_qs}, {u"active"_qs, true}},
                     QVariantMap{{u"role"_qs, u"boxPrinter"_qs}, {u"active"_qs, true}},
                     QVariantMap{{u"role"_qs, u"palletPrinter"_qs}, {u"active"_qs, false}}});
    root.set_printer_role_enabled(true);
    // The pack and box printers get different states, so a card that showed the other printer's
    // state would fail the test.
    root.show_text("printer_pack_state_text", u"printer_word_paused_text");
    root.show_text("printer_box_state_text", u"printer_word_unreachable_text");
    root.set_current_page(3);
    const auto text_of = [&](const QString& name) {
        (void)station.window().grabWindow();
        QQuickItem* found = station.item(name);
        return found ? found->property("text").toString().toStdString() : std::string("<none>");
    };
    struct Case {
        const char* language;
        const char* role;
        const char* subtitle;
        const char* pack_card;
        const char* box_card;
        const char* pallet_card;
    };
    // The subtitle follows the chosen role, pack in the first case and box in the others, while
    // each card keeps to its own printer.
    const Case cases[] = {
        {"ru", "packPrinter", "Этикетка упаковки · ПАУЗА", "Этикетка упаковки · ПАУЗА",
         "Этикетка короба · НЕДОСТУПЕН", "Паллетный лист · ОТКЛЮЧЁН В НАСТРОЙКАХ"},
        {"en", "boxPrinter", "Box label · UNAVAILABLE", "Pack label · PAUSED",
         "Box label · UNAVAILABLE", "Pallet sheet · SWITCHED OFF IN SETTINGS"},
        {"de", "boxPrinter", "Kartonetikett · NICHT VERFÜGBAR", "Packungsetikett · ANGEHALTEN",
         "Kartonetikett · NICHT VERFÜGBAR", "Palettenblatt · IN DEN EINSTELLUNGEN AUS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        root.set_language(QString::fromUtf8(c.language));
        root.set_printer_role(QString::fromUtf8(c.role));
        // Looked up after set_language, so that the caption comes in the language of the case. The
        // string_view makes the comparison go by characters; two plain char pointers would be
        // compared by address.
        root.set_printer_role_caption(root.table_text(std::string_view(c.role) == "packPrinter"
                                                          ? u"printer_role_package_caption"
                                                          : u"printer_role_box_caption"));
        EXPECT_EQ(text_of(u"PrinterSettingsSubtitle"_qs), c.subtitle);
        EXPECT_EQ(text_of(u"PrinterRoleCard_packPrinter"_qs), c.pack_card);
        EXPECT_EQ(text_of(u"PrinterRoleCard_boxPrinter"_qs), c.box_card);
        EXPECT_EQ(text_of(u"PrinterRoleCard_palletPrinter"_qs), c.pallet_card);
    }
    // A printer nothing has asked yet.
    root.set_language(u"en"_qs);
    // Empty text stands for a state that is not known. The card must then drop the UNAVAILABLE of
    // the loop and say that the printer has not been asked.
    root.set_printer_box_state_text(QString());
    EXPECT_EQ(text_of(u"PrinterRoleCard_boxPrinter"_qs), "Box label · NOT YET ASKED");
}

// The network fields share their row equally until the port field reaches 228 px; from there
// the address field takes the rest, at every window size and in both languages.
TEST(PrinterNetworkFieldsLayout, ThePortFieldStopsAt228) {
    const std::pair<int, int> sizes[] = {{1024, 600}, {1024, 768}, {1366, 768}, {1920, 1080}};
    for (auto [w, h] : sizes) {
        for (const char* language : {"ru", "en"}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " " << language);
            native_test::StationWindow station(w, h);
            auto& root = station.root();
            root.set_language(QString::fromUtf8(language));
            // The address and port fields belong to the network connection, so it is chosen before
            // the page is opened.
            root.set_printer_connection(QStringLiteral("tcp"));
            root.set_current_page(3);
            station.settle();
            QQuickItem* address = station.item(QStringLiteral("PrinterAddressField"));
            QQuickItem* port = station.item(QStringLiteral("PrinterPortField"));
            ASSERT_TRUE(address && port);
            QQuickItem* row = port->parentItem();
            // Both fields must have the same parent, otherwise the positions and widths below
            // would be measured against different items.
            ASSERT_EQ(address->parentItem(), row);
            // 12 px is the gap between the fields. A row of 400 gives each field 194; a row of 800
            // would give 394, so the port stops at 228 and the address takes 800 - 12 - 228 = 560.
            // The limit is reached at a row width of 468.
            const double shared = (row->width() - 12) / 2;
            EXPECT_EQ(port->width(), std::min(shared, 228.0));
            EXPECT_EQ(address->x(), 0);
            EXPECT_EQ(address->width(), row->width() - 12 - port->width());
            // The port field ends at the row's right edge, so the two fields and the gap fill the
            // row exactly.
            EXPECT_EQ(port->x() + port->width(), row->width());
        }
    }
}

}  // namespace
}  // namespace native_runtime
