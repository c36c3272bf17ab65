#include "native/weighing/root_state.h"
#include "native/weighing/handler_support.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>

namespace weighing {
namespace {

TEST(UiTexts, FollowTheLanguageAndFallBackToRussian) {
    struct Case {
        const char* language;
        const char* exit;
        const char* catalog_title;
    };
    const Case cases[] = {
        {"ru", "Выйти", "Каталог товаров"},  {"en", "Exit", "Product catalog"},
        {"de", "Beenden", "Produktkatalog"}, {"uk", "Вийти", "Каталог товарів"},
        {"fr", "Выйти", "Каталог товаров"},  {"EN", "Выйти", "Каталог товаров"},
        {"", "Выйти", "Каталог товаров"},
    };
    RootState root;
    for (const auto& c : cases) {
        root.set_language(QString::fromUtf8(c.language));
        EXPECT_EQ(root.exit_text(), QString::fromUtf8(c.exit)) << c.language;
        EXPECT_EQ(root.catalog_title(), QString::fromUtf8(c.catalog_title)) << c.language;
    }
}

TEST(UiTexts, ALanguageChangeNotifiesEveryTextBinding) {
    RootState root;
    const int index = root.metaObject()->indexOfProperty("wait_operation_text");
    ASSERT_GE(index, 0);
    const QMetaProperty property = root.metaObject()->property(index);
    ASSERT_TRUE(property.hasNotifySignal());
    QSignalSpy spy(&root, property.notifySignal());
    root.set_language(QStringLiteral("de"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(property.read(&root).toString(),
              QStringLiteral("Warten Sie, bis der aktuelle Vorgang abgeschlossen ist."));
}

TEST(UiTexts, EveryTextHasFourLiterals) {
    const UiTextTable table = UiTextTable::built_in();
    ASSERT_GT(table.size(), 200);
    for (const auto* name : {u"exit_text", u"close_box_first_text", u"keyboard_show_text"}) {
        for (auto language : {Language::ru, Language::en, Language::de, Language::uk}) {
            EXPECT_FALSE(table.text(name, language).isEmpty());
        }
    }
    // Two texts may share the Russian literal and still differ elsewhere.
    EXPECT_EQ(table.text(u"fixed_keypad_text", Language::en), QStringLiteral("KEYPAD"));
    EXPECT_EQ(table.text(u"keyboard_show_text", Language::en), QStringLiteral("KEYBOARD"));
}

// A state word written from the table follows the language until something newer is written
// into its property; arguments are filled once, as they stand.
TEST(ShownTexts, FollowTheLanguageUntilSomethingElseIsWritten) {
    RootState root;
    ASSERT_TRUE(root.show_text("printer_status_text", u"printer_chip_paper_out_text"));
    ASSERT_TRUE(
        root.show_text("diagnostics_status", u"diagnostics_available_text",
                       {QStringLiteral("45%2"), QStringLiteral("3"), QStringLiteral("10:00:00")}));
    ASSERT_TRUE(root.show_text("scale_status_line", u"scale_connected_text"));
    EXPECT_EQ(root.printer_status_text(), QStringLiteral("Принтер: нет бумаги"));
    EXPECT_EQ(root.diagnostics_status(),
              QStringLiteral("Готовы к печати 45%2 из 3 настроенных · 10:00:00"));
    root.set_scale_status_line(QStringLiteral("Весы: COM3"));  // written by someone else

    struct Case {
        const char* language;
        const char* printer;
        const char* status;
    };
    const Case cases[] = {
        {"en", "Printer: out of paper", "45%2 of 3 set up ready to print · 10:00:00"},
        {"de", "Drucker: kein Papier", "45%2 von 3 eingerichteten druckbereit · 10:00:00"},
        {"uk", "Принтер: немає паперу", "Готові до друку 45%2 з 3 налаштованих · 10:00:00"},
        {"ru", "Принтер: нет бумаги", "Готовы к печати 45%2 из 3 настроенных · 10:00:00"},
    };
    QSignalSpy applied(&root, &RootState::language_applied);
    for (const auto& c : cases) {
        root.set_language(QString::fromUtf8(c.language));
        EXPECT_EQ(root.printer_status_text(), QString::fromUtf8(c.printer)) << c.language;
        EXPECT_EQ(root.diagnostics_status(), QString::fromUtf8(c.status)) << c.language;
        EXPECT_EQ(root.scale_status_line(), QStringLiteral("Весы: COM3")) << c.language;
    }
    EXPECT_EQ(applied.count(), 4);

    // Once the runtime writes its own text, the old state word no longer comes back.
    root.set_printer_status_text(QStringLiteral("Принтер: COM1"));
    root.set_language(QStringLiteral("en"));
    EXPECT_EQ(root.printer_status_text(), QStringLiteral("Принтер: COM1"));

    EXPECT_FALSE(root.show_text("no_such_property", u"printer_ready_text"));
    EXPECT_FALSE(root.show_text("printer_ready", u"printer_ready_text"));  // a bool
    EXPECT_FALSE(root.show_text("printer_status_text_x", u"printer_ready_text"));
}

// One word for one thing on one screen, in every language: the product card that asks for a
// product and the automatic print's line beside it ask in the same words, and a pack, box or
// pallet is named by its number as the page names it ("№", German "Nr."), a pack a pack.
TEST(ShownTexts, OneThingHasOneWord) {
    for (const char* language : {"ru", "en", "de", "uk"}) {
        SCOPED_TRACE(language);
        RootState root;
        root.set_language(QString::fromUtf8(language));
        const QString ask = root.card_choose_product_text().toLower();
        EXPECT_TRUE(root.auto_print_choose_product_text().toLower().contains(ask))
            << ask.toStdString() << " / " << root.auto_print_choose_product_text().toStdString();
        EXPECT_EQ(root.fixed_choose_product_text().toLower(), ask);
        const QString sign = std::string_view(language) == "de" ? u"Nr. "_qs : u"№"_qs;
        for (const char16_t* name :
             {u"label_name_pack_text", u"label_name_box_text", u"label_name_pallet_text",
              u"pack_deleted_text", u"box_elsewhere_question_text"})
            EXPECT_TRUE(root.table_text(name, {u"7"_qs}).contains(sign + u"7"_qs))
                << root.table_text(name, {u"7"_qs}).toStdString();
        if (std::string_view(language) == "en") {
            for (const char16_t* name : {u"print_failed_pack_text", u"box_elsewhere_question_text",
                                         u"printer_role_package_caption", u"delete_pack_body_text"})
                EXPECT_FALSE(root.table_text(name).contains(u"packag"_qs, Qt::CaseInsensitive))
                    << root.table_text(name).toStdString();
        }
    }
}

// A state word the runtime names but the table lacks would show as an empty line: every
// table name the runtime's sources write exists, with its four languages.
TEST(ShownTexts, EveryNameTheRuntimeWritesIsInTheTable) {
    const char* root = std::getenv("MORVENKAST_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const UiTextTable table = UiTextTable::built_in();
    // Names of that shape that are no text: a root callback and a row field. The runtime's
    // sources lie in a folder per screen below its own.
    const QStringList not_texts = {u"append_keyboard_text"_qs, u"checked_text"_qs};
    const QRegularExpression name(uR"re(u"([a-z0-9_]+_(?:text|caption|forms|texts))")re"_qs);
    QDirIterator sources(QString::fromUtf8(root) + u"/native/native_runtime"_qs,
                         {u"*.cpp"_qs, u"*.h"_qs}, QDir::Files, QDirIterator::Subdirectories);
    int checked = 0;
    while (sources.hasNext()) {
        QFile file(sources.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString code = QString::fromUtf8(file.readAll());
        for (const auto& match : name.globalMatch(code)) {
            const QString text = match.captured(1);
            if (not_texts.contains(text)) continue;
            ++checked;
            for (auto language : {Language::ru, Language::en, Language::de, Language::uk}) {
                EXPECT_FALSE(table.text(text, language).isEmpty())
                    << text.toStdString() << " in " << file.fileName().toStdString();
            }
        }
    }
    EXPECT_GT(checked, 50);
}

TEST(WeekdayNames, FollowTheLanguageMondayFirst) {
    EXPECT_EQ(RootState::weekday_names(u"uk").back(), QStringLiteral("НД"));
    EXPECT_EQ(RootState::weekday_names(u"ru").back(), QStringLiteral("ВС"));
    EXPECT_EQ(RootState::weekday_names(u"de").back(), QStringLiteral("SO"));
    EXPECT_EQ(RootState::weekday_names(u"en").front(), QStringLiteral("MON"));
    EXPECT_EQ(RootState::weekday_names(u"UK").back(), QStringLiteral("ВС"));
    RootState root;
    root.set_language(QStringLiteral("de"));
    EXPECT_EQ(root.calendar_weekdays().front().toString(), QStringLiteral("MO"));
}

TEST(RootCallbacks, WithoutAHandlerNothingHappensAndResultsAreEmpty) {
    RootState root;
    root.check_update();
    EXPECT_EQ(root.step_batch_count(QStringLiteral("4"), 1), QString());
    EXPECT_TRUE(root.filter_queue_rows({1, 2}, QStringLiteral("all")).isEmpty());
}

TEST(RootCallbacks, InstallingReplacesTheHandlerAndArgumentsArrive) {
    RootState root;
    QStringList seen;
    ASSERT_TRUE(root.install(u"step_batch_count", [&](const QVariantList& args) {
        seen << "first";
        return QVariant(args[0].toString() + "+" + QString::number(args[1].toInt()));
    }));
    ASSERT_TRUE(root.install(u"step_batch_count", [&](const QVariantList& args) {
        seen << "second";
        return QVariant(args[0].toString() + "/" + QString::number(args[1].toInt()));
    }));
    EXPECT_EQ(root.step_batch_count(QStringLiteral("4"), -2), QStringLiteral("4/-2"));
    EXPECT_EQ(seen, QStringList{"second"});
    EXPECT_FALSE(root.install(u"no_such_callback", [](const QVariantList&) { return QVariant(); }));
}

TEST(RootCallbacks, AHandlerCannotReenterItsOwnCallback) {
    RootState root;
    int runs = 0;
    root.install(u"print_pack", [&](const QVariantList&) {
        ++runs;
        root.print_pack();
        return QVariant();
    });
    root.print_pack();
    EXPECT_EQ(runs, 1);
    root.print_pack();
    EXPECT_EQ(runs, 2);
}

TEST(RootState, PinLengthCountsWhatTheOperatorSees) {
    RootState root;
    root.set_pin_entry(QStringLiteral("1234"));
    EXPECT_EQ(root.pin_length(), 4);
    root.set_pin_entry(QString::fromUtf8("e\xCC\x81"));  // "e" and a combining accent
    EXPECT_EQ(root.pin_length(), 1);
}

}  // namespace
}  // namespace weighing

namespace weighing {
namespace {

// Records the runtime-handled callbacks that the window's own handlers fire.
struct FiredCallbacks {
    explicit FiredCallbacks(RootState& root) {
        for (const char16_t* name :
             {u"read_catalog", u"reset_printer_settings", u"reset_scale_settings",
              u"read_local_queue", u"poll_devices", u"check_update", u"request_exit"}) {
            root.install(name, [this, name](const QVariantList&) {
                fired << QString::fromUtf16(name);
                return QVariant();
            });
        }
    }
    QStringList fired;
};

TEST(MarkupHandlers, NavigationSwitchesThePageAndLoadsIt) {
    RootState root;
    FiredCallbacks calls(root);
    root.set_card_visible(true);
    root.show_product_catalog();
    EXPECT_EQ(root.current_page(), 7);
    EXPECT_FALSE(root.card_visible());
    root.show_update_screen();
    EXPECT_EQ(root.current_page(), 9);
    root.nav_exit_clicked();
    EXPECT_EQ(calls.fired, (QStringList{"read_catalog", "check_update", "request_exit"}));
}

TEST(MarkupHandlers, SettingsTabsRefuseWhileBusyAndKeepUnsavedEdits) {
    RootState root;
    FiredCallbacks calls(root);
    root.set_printer_settings_busy(true);
    root.nav_settings_clicked();
    EXPECT_EQ(root.current_page(), 0);
    EXPECT_EQ(root.toast_text(), QString::fromUtf8("Выполняется…"));
    EXPECT_TRUE(root.toast_visible());
    // The refusal's toast goes away by itself, as every other toast does.
    QSignalSpy hidden(&root, &RootState::toast_visibleChanged);
    EXPECT_TRUE(hidden.wait(60'000));
    EXPECT_FALSE(root.toast_visible());
    root.set_printer_settings_busy(false);

    root.set_printer_settings_dirty(true);
    root.nav_settings_clicked();
    EXPECT_EQ(root.current_page(), 3);
    root.open_settings_tab(3);  // already shown: nothing reloads
    root.open_settings_tab(4);
    root.open_settings_tab(1);
    // The printers page's edits are kept; its printers are asked, for its role cards.
    EXPECT_EQ(calls.fired,
              (QStringList{"poll_devices", "reset_scale_settings", "read_local_queue"}));
}

// Every toast stands its full time, counted from itself: an outcome that follows within moments
// the toast saying its work began (a repeat sent from the print store, a logout called off) is
// not hidden when the earlier toast's time runs out.
TEST(MarkupHandlers, ALaterToastStandsItsFullTime) {
    RootState root;
    show_brief_toast(root, QStringLiteral("Повтор последней этикетки…"));
    QTest::qWait(static_cast<int>(kToastDuration.count() / 2));
    QElapsedTimer since_outcome;
    since_outcome.start();
    show_brief_toast(root, QStringLiteral("Этикетка повторно принята принтером"));
    QSignalSpy hidden(&root, &RootState::toast_visibleChanged);
    ASSERT_TRUE(hidden.wait(60'000));
    EXPECT_FALSE(root.toast_visible());
    EXPECT_EQ(root.toast_text(), QStringLiteral("Этикетка повторно принята принтером"));
    // A timer is never early; on a busy machine it is only late.
    EXPECT_GE(since_outcome.elapsed(), kToastDuration.count())
        << "the outcome's toast was hidden by the earlier toast's time";
}

TEST(MarkupHandlers, ConfigureDeviceOpensThatPrintersSettingsUnlessBusy) {
    RootState root;
    FiredCallbacks calls(root);
    QStringList switched;
    root.install(u"choose_printer_role", [&switched](const QVariantList& args) {
        switched << args.value(0).toString();
        return QVariant();
    });

    root.set_scale_settings_busy(true);
    root.configure_device(u"boxPrinter"_qs);
    EXPECT_EQ(root.current_page(), 0);
    EXPECT_TRUE(calls.fired.isEmpty());
    root.set_scale_settings_busy(false);

    root.set_printer_role_index(2);
    root.set_printer_settings_scroll(120);
    root.configure_device(u"boxPrinter"_qs);
    EXPECT_EQ(root.current_page(), 3);
    EXPECT_EQ(root.printer_role(), u"boxPrinter"_qs);
    EXPECT_EQ(root.printer_role_index(), 0);
    EXPECT_EQ(root.printer_settings_scroll(), 0);
    EXPECT_EQ(calls.fired, QStringList{"reset_printer_settings"});

    // Unsaved edits: the role switch decides, through its question, whether the role changes.
    root.set_current_page(2);
    root.set_printer_settings_dirty(true);
    root.configure_device(u"palletPrinter"_qs);
    EXPECT_EQ(root.current_page(), 3);
    EXPECT_EQ(root.printer_role(), u"boxPrinter"_qs);
    EXPECT_EQ(switched, QStringList{"palletPrinter"});
    EXPECT_EQ(calls.fired, QStringList{"reset_printer_settings"});
}

}  // namespace
}  // namespace weighing

namespace weighing {
namespace {

// Notices queue in the order they came; a key already standing or waiting only brings newer
// words; a closed lasting one stays closed until its cause ends; the day's list starts anew on
// the next day.
TEST(NoticeBoard, QueuesKeepsTheDayAndHoldsBackAClosedLastingOne) {
    NoticeBoard board;
    const QDate today(2026, 12, 28);
    EXPECT_TRUE(
        board.post(u"scale"_qs, u"scale gone"_qs, u"refused"_qs, true, u"10:00:00"_qs, today));
    EXPECT_FALSE(board.post(u"body"_qs, u"bad body"_qs, {}, false, u"10:00:01"_qs, today));
    EXPECT_TRUE(
        board.post(u"scale"_qs, u"scale gone"_qs, u"timed out"_qs, true, u"10:00:02"_qs, today));
    ASSERT_NE(board.front(), nullptr);
    EXPECT_EQ(board.front()->detail, u"timed out"_qs);
    EXPECT_EQ(board.waiting(), 1);
    EXPECT_EQ(board.log().size(), 2);
    EXPECT_TRUE(board.close());
    EXPECT_EQ(board.front()->key, u"body"_qs);
    EXPECT_FALSE(board.post(u"scale"_qs, u"scale gone"_qs, {}, true, u"10:00:03"_qs, today));
    EXPECT_EQ(board.waiting(), 0);
    EXPECT_FALSE(board.withdraw(u"scale"_qs));  // its cause ended; nothing stood
    EXPECT_FALSE(board.post(u"scale"_qs, u"scale gone"_qs, {}, true, u"10:05:00"_qs, today));
    EXPECT_EQ(board.waiting(), 1);
    EXPECT_EQ(board.log().size(), 3);
    EXPECT_EQ(board.log().front().toMap()[u"time"_qs], u"10:05:00"_qs);
    EXPECT_TRUE(board.close());
    EXPECT_TRUE(board.withdraw(u"scale"_qs));
    EXPECT_EQ(board.front(), nullptr);
    board.post(u"body"_qs, u"bad body"_qs, {}, false, u"00:01:00"_qs, today.addDays(1));
    EXPECT_EQ(board.log().size(), 1);
}

}  // namespace
}  // namespace weighing
