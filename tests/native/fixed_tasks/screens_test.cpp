// The fixed-weight and print tasks screens in the real station window on the offscreen
// platform: what they show for the root's values, in four languages and at each size class,
// and which root callbacks their taps fire (a recording fake stands in for the runtime).

#include "tests/native/support/station_fixture.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QQuickItem>
#include <QStringList>
#include <QtGlobal>

#include <string>

#include <tuple>

namespace native_test {
namespace {

// A missing item gives a marker text, so a comparison fails with a readable value instead of
// reading through a null pointer.
QString text_of(QQuickItem* item) {
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// Items of the visual tree with that objectName, depth first.
void collect(QQuickItem* from, const QString& name, QList<QQuickItem*>& out) {
    // The search goes on below a match, so items of the same name nested in one another are all
    // collected, the outer one first.
    if (from->objectName() == name) out << from;
    for (QQuickItem* child : from->childItems()) collect(child, name, out);
}

// The card of a task in the list (every card is a "task_card_frame"), or null.
QQuickItem* task_card(WindowDriver& station, int job_id) {
    // Settling first lets the list catch up with rows the test has just set. Callers look the card
    // up again for each use instead of keeping the pointer, because a new set of rows may replace
    // the cards.
    station.settle();
    QList<QQuickItem*> cards;
    collect(station.window().contentItem(), u"task_card_frame"_qs, cards);
    for (auto* card : cards)
        if (card->property("job_id").toInt() == job_id) return card;
    return nullptr;
}

// Searches inside one card, since every card repeats the same object names. A missing card and a
// missing text inside it both give "<missing>".
QString card_text(WindowDriver& station, int job_id, const char* name) {
    QQuickItem* card = task_card(station, job_id);
    if (!card) return QStringLiteral("<missing>");
    QList<QQuickItem*> found;
    collect(card, QString::fromUtf8(name), found);
    return found.isEmpty() ? QStringLiteral("<missing>") : text_of(found.front());
}

// Presses the middle of the card, turned into scene coordinates. The assertion leaves this helper
// and not the calling test, so the caller's next checks still run after a missing card.
void click_card(WindowDriver& station, int job_id) {
    QQuickItem* card = task_card(station, job_id);
    ASSERT_NE(card, nullptr) << job_id;
    station.click_at(card->mapToScene(QPointF(card->width() / 2, card->height() / 2)));
}

// One row as the list takes it, with texts already formatted. Task 1 alone has no article, for the
// dash shown in its place, and the product id is 100 + job_id, so task 2 has product 102 and the
// two ids cannot be confused. The marking date is a phrase and not a date, to show that the card
// prints it as given.
QVariantMap task_row(int job_id, const char* status, double progress = 0.4) {
    return {{"article", job_id == 1 ? QString() : QStringLiteral("A-%1").arg(job_id)},
            {"batch_number", QStringLiteral("B-7")},
            {"marking_date", QStringLiteral("текущая дата")},
            {"printed_text", QStringLiteral("4 шт.")},
            {"product_name", QStringLiteral("Сыр %1").arg(job_id)},
            {"planned_text", QStringLiteral("10 шт.")},
            {"remaining_text", QStringLiteral("6 шт.")},
            {"status", QString::fromUtf8(status)},
            {"status_label", QString()},
            {"unit", QStringLiteral("pcs")},
            {"job_id", job_id},
            {"product_id", 100 + job_id},
            {"progress", progress},
            {"completed", QString::fromUtf8(status) == u"completed"}};
}

// Opens page 5 in a station window of the default size. The station is declared before the
// recording runtime because the latter is built on the station's root; members are built in that
// order and destroyed in reverse. Tests write the root's values directly, in place of a runtime
// that would compute them.
class FixedWeightScreen : public testing::Test {
  protected:
    FixedWeightScreen() {
        station.root().set_current_page(5);
        station.settle();
    }
    StationWindow station;
    RecordingRuntime runtime{station.root()};
};

TEST_F(FixedWeightScreen, TheControlTileFollowsTheRuntimesVerdict) {
    auto& root = station.root();
    // The limits are texts in grams, and "∞" stands for no upper limit. With 480 and ∞ the note
    // says "from 480 g", with 0 and ∞ any weight, and with 0 and 510 the range 0–510.
    root.set_fixed_min_weight(u"480"_qs);
    root.set_fixed_max_weight(u"∞"_qs);
    EXPECT_EQ(text_of(station.item(u"label_weight_note"_qs)), u"кг · ДОПУСК от 480 г"_qs);
    root.set_fixed_min_weight(u"0"_qs);
    EXPECT_EQ(text_of(station.item(u"label_weight_note"_qs)), u"кг · ДОПУСК любой вес"_qs);
    root.set_fixed_max_weight(u"510"_qs);
    root.set_language(u"en"_qs);
    EXPECT_EQ(text_of(station.item(u"label_weight_note"_qs)), u"кг · TOLERANCE 0–510 g"_qs);
    root.set_language(u"ru"_qs);
    root.set_fixed_min_weight(u"480"_qs);
    root.set_fixed_max_weight(u"∞"_qs);
    // The tile's state follows from three flags. An unstable scale asks to wait; a stable one is
    // out of tolerance, in tolerance or, with neither flag set, waiting for the item. The fill
    // changes with the verdict too, and both waiting states share the neutral one.
    struct Case {
        bool stable, ok, out;
        const char* state;
        const char* fill;
    };
    // A stable empty scale waits for the item: it is not out of tolerance, whatever the window.
    const Case cases[] = {{false, false, false, "кг · ОЖИДАНИЕ СТАБИЛЬНОГО ВЕСА", "#fafafa"},
                          {true, false, true, "кг · ВНЕ ДОПУСКА", "#fffbeb"},
                          {true, false, false, "кг · ПОЛОЖИТЕ ТОВАР НА ВЕСЫ", "#fafafa"},
                          {true, true, false, "кг · В ДОПУСКЕ", "#ecfdf5"}};
    for (const auto& c : cases) {
        root.set_weight_stable(c.stable);
        root.set_fixed_weight_ok(c.ok);
        root.set_fixed_weight_out(c.out);
        station.settle();
        EXPECT_EQ(text_of(station.item(u"control_weight_state"_qs)), QString::fromUtf8(c.state));
        EXPECT_EQ(station.item(u"control_weight_tile"_qs)->property("color").toString(),
                  QString::fromUtf8(c.fill));
    }
    // An item on the scale with no product chosen: the tile asks for the product, not the item.
    root.set_fixed_product_id(0);
    // Here both verdict flags are false, as they are for an empty scale, so the weight text has to
    // decide. At 1.000 the tile asks for the product; at 0.000 it asks for the item, although no
    // product is chosen.
    root.set_weight_text(u"1.000"_qs);
    root.set_weight_stable(true);
    root.set_fixed_weight_ok(false);
    root.set_fixed_weight_out(false);
    station.settle();
    EXPECT_EQ(text_of(station.item(u"control_weight_state"_qs)), u"кг · ВЫБЕРИТЕ ТОВАР"_qs);
    root.set_weight_text(u"0.000"_qs);
    station.settle();
    EXPECT_EQ(text_of(station.item(u"control_weight_state"_qs)), u"кг · ПОЛОЖИТЕ ТОВАР НА ВЕСЫ"_qs);
}

// The label weight tile says which weight goes on the label: the fixed weight less the tray,
// not the reading (the web front end labels the reading less the tray), in every language,
// drawn whole at the smallest and an ordinary window.
TEST(FixedWeightLabelTile, SaysTheLabelCarriesTheFixedWeightLessTheTray) {
    const std::pair<const char*, const char*> cases[] = {
        {"ru", "НА ЭТИКЕТКЕ: ФИКС. ВЕС − ТАРА"},
        {"en", "ON THE LABEL: FIXED WEIGHT − TRAY"},
        {"de", "AUF DEM ETIKETT: FESTGEWICHT − TARA"},
        {"uk", "НА ЕТИКЕТЦІ: ФІКС. ВАГА − ТАРА"},
    };
    // A new window is built for each size, and the four languages are then switched inside it, so
    // the caption also has to refit after a change of language.
    for (const auto& [width, height] : {std::pair{1024, 600}, std::pair{1366, 768}}) {
        StationWindow station(width, height);
        station.root().set_current_page(5);
        for (const auto& [language, caption] : cases) {
            const std::string what = std::string(language) + " at " + std::to_string(width);
            station.root().set_language(QString::fromUtf8(language));
            station.settle();
            QQuickItem* item = station.item(u"label_weight_caption"_qs);
            EXPECT_EQ(text_of(item), QString::fromUtf8(caption)) << what;
            // EXPECT_EQ does not stop the test, so a missing item is kept away from the property
            // read below. The "truncated" property of a Qt Quick text is true when part of the
            // text was cut off.
            if (item) {
                EXPECT_FALSE(item->property("truncated").toBool()) << what;
            }
        }
    }
}

// The panel promises a label only when the button would make one: not beside a printer that is
// not ready, not for a load that has its pack already (the button then asks first).
TEST_F(FixedWeightScreen, TheVerifyButtonPrintsOnlyAQualifyingPack) {
    auto& root = station.root();
    // The last two fields have defaults, so a row names them only when the load is out of
    // tolerance or already has its pack.
    struct Case {
        int product;
        bool stable, ok, printer, busy;
        const char* message;
        bool fires;
        bool out = false;
        const char* pack = "";
    };
    // The label carries the fixed weight less the tray: the net the panel names.
    root.set_fixed_label_weight(u"0.985"_qs);
    // Two rows share this text and differ in busy alone: a running print keeps the message but
    // takes the press away.
    const char* passed = "Контроль пройден — на этикетке будет вес нетто 0.985 кг";
    // The rows follow the order in which the panel picks its message. The first has a stable,
    // accepted weight and a ready printer, yet product 0 still asks for a product. An unstable
    // weight comes next, then one out of tolerance, then an empty scale, then the printer. In the
    // last row the pack's text replaces the "passed" message while the button stays enabled.
    const Case cases[] = {
        {0, true, true, true, false, "Выберите товар", false},
        {3, false, false, true, false, "Дождитесь стабильного веса", false},
        {3, true, false, true, false, "Контрольный вес вне диапазона товара", false, true},
        {3, true, false, true, false, "Положите товар на весы", false},
        {3, true, true, false, false,
         "Контроль пройден, но принтер не готов — этикетка не будет напечатана", false},
        {3, true, true, true, true, passed, false},
        {3, true, true, true, false, passed, true},
        {3, true, true, true, false, "У товара уже есть упаковка №00000042 — снимите товар", true,
         false, "00000042"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        root.set_fixed_product_id(c.product);
        root.set_weight_stable(c.stable);
        root.set_fixed_weight_ok(c.ok);
        root.set_fixed_weight_out(c.out);
        root.set_printer_ready(c.printer);
        root.set_fixed_busy(c.busy);
        // What the runtime writes of a load it knows to have its pack.
        root.set_pan_pack_number(QString::fromUtf8(c.pack));
        if (*c.pack)
            root.show_text("pan_pack_text", u"fixed_pack_on_pan_text", {QString::fromUtf8(c.pack)});
        else
            root.set_pan_pack_text(QString());
        station.settle();
        EXPECT_EQ(text_of(station.item(u"message_text"_qs)), QString::fromUtf8(c.message));
        EXPECT_EQ(text_of(station.item(u"print_buttonCaption"_qs)),
                  c.busy ? u"ПЕЧАТЬ ПАРТИИ…"_qs : u"НАПЕЧАТАТЬ ЭТИКЕТКУ"_qs);
        // Drawn disabled is disabled for the accessibility bus, and its press does nothing.
        QAccessibleInterface* button =
            QAccessible::queryAccessibleInterface(station.item(u"print_button"_qs));
        // Everything below reads through this pointer, so the test stops here if the button is not
        // exposed to accessibility.
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->role(), QAccessible::Button);
        EXPECT_EQ(button->text(QAccessible::Name),
                  text_of(station.item(u"print_buttonCaption"_qs)));
        EXPECT_EQ(button->state().disabled, !c.fires);
        // The button is pressed twice, through its accessibility action and then by a click. The
        // record is cleared before each, so that a call made by one cannot stand in for a call the
        // other failed to make.
        runtime.clear();
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(runtime.names(), c.fires ? std::vector<QString>{u"fixed_weight_print"_qs}
                                           : std::vector<QString>{});
        runtime.clear();
        station.click(u"print_button"_qs);
        EXPECT_EQ(runtime.names(), c.fires ? std::vector<QString>{u"fixed_weight_print"_qs}
                                           : std::vector<QString>{});
    }
    // The same in the other languages: beside a stopped printer, and for a load with its pack.
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        root.set_language(QString::fromUtf8(language));
        // The last row above left product 3 with a stable, accepted weight and nothing running, so
        // the printer and the pack are all that has to change here.
        root.set_printer_ready(false);
        root.set_pan_pack_number(QString());
        root.set_pan_pack_text(QString());
        station.settle();
        EXPECT_EQ(text_of(station.item(u"message_text"_qs)),
                  root.table_text(u"fixed_printer_not_ready_text"));
        root.set_printer_ready(true);
        root.set_pan_pack_number(u"00000042"_qs);
        root.show_text("pan_pack_text", u"fixed_pack_on_pan_text", {u"00000042"_qs});
        station.settle();
        EXPECT_EQ(text_of(station.item(u"message_text"_qs)),
                  root.table_text(u"fixed_pack_on_pan_text", {u"00000042"_qs}));
    }
    // The loop compares the panel with the root's own text table, so a wrong entry in the table
    // would pass there. This line, in the loop's last language, and the Russian one below spell
    // the words out.
    EXPECT_EQ(text_of(station.item(u"message_text"_qs)),
              u"Diese Ware hat schon Packung Nr. 00000042 — Ware abnehmen"_qs);
    // The pack is named with its "№" in Russian, as on the weighing screen.
    root.set_language(u"ru"_qs);
    // The pack text was last written under German and is not written again. It has to turn Russian
    // by itself, which shows that a line set through show_text follows the language together with
    // its arguments.
    station.settle();
    EXPECT_EQ(text_of(station.item(u"message_text"_qs)),
              u"У товара уже есть упаковка №00000042 — снимите товар"_qs);
    root.set_language(u"ru"_qs);
}

// The auto-print tile says what the automatic print does on this screen, as the runtime wrote
// it: in the batch mode nothing prints by itself, and a stopped printer is a warning.
TEST_F(FixedWeightScreen, TheAutoPrintTileSaysWhatHappensHere) {
    auto& root = station.root();
    // The runtime's status line is shown while the switch is on, so the switch comes first.
    root.set_auto_print_enabled(true);
    for (const char* language : {"ru", "en"}) {
        SCOPED_TRACE(language);
        root.set_language(QString::fromUtf8(language));
        for (const char16_t* line : {u"auto_print_batch_mode_text", u"auto_print_waiting_text",
                                     u"auto_print_printer_stopped_text"}) {
            // show_text names a property of the root and a line of the text table. The tile should
            // then read the same as table_text gives for that line in the current language.
            root.show_text("auto_print_status", line);
            station.settle();
            QQuickItem* tile = station.item(u"auto_print_tile"_qs);
            ASSERT_NE(tile, nullptr);
            EXPECT_EQ(text_of(tile), root.table_text(line));
            // Of the three lines only the stopped printer makes the tile a warning. The batch
            // mode, in which nothing prints by itself, still counts as fine.
            EXPECT_EQ(tile->property("ok").toBool(),
                      QStringView(line) != u"auto_print_printer_stopped_text");
        }
    }
    root.set_language(u"ru"_qs);
    // The status line still holds the stopped printer from the loop. With the switch off the tile
    // has to pass over it and say that the automatic print is off.
    root.set_auto_print_enabled(false);
    station.settle();
    EXPECT_EQ(text_of(station.item(u"auto_print_tile"_qs)), u"Автопечать по весу: выкл."_qs);
}

// The printer tile says what the header chip says, in its words: a printer of unknown state is
// not called unavailable.
TEST_F(FixedWeightScreen, ThePrinterTileTellsTheChipsState) {
    // Each line of the text table is paired with the ready flag it is tried with. The unknown
    // state comes with a ready printer, so the tile must take its words from the status text and
    // not from the flag.
    auto& root = station.root();
    const std::pair<const char16_t*, bool> states[] = {{u"printer_chip_unknown_text", true},
                                                       {u"printer_ready_text", true},
                                                       {u"printer_chip_paper_out_text", false},
                                                       {u"printer_unavailable_text", false}};
    for (const char* language : {"ru", "de"}) {
        root.set_language(QString::fromUtf8(language));
        for (const auto& [line, ready] : states) {
            root.set_printer_ready(ready);
            root.show_text("printer_status_text", line);
            station.settle();
            EXPECT_EQ(text_of(station.item(u"printer_status_tile"_qs)), root.table_text(line))
                << language;
        }
    }
    root.set_language(u"ru"_qs);
    // The loop checked the tile against the text table; here the words themselves are spelled out
    // for the unknown state.
    root.show_text("printer_status_text", u"printer_chip_unknown_text");
    EXPECT_EQ(text_of(station.item(u"printer_status_tile"_qs)),
              u"Принтер: состояние неизвестно"_qs);
}

TEST_F(FixedWeightScreen, TheBatchPanelSetsTheCountAndRunsAndStops) {
    auto& root = station.root();
    root.set_fixed_product_id(3);
    root.set_printer_ready(true);
    // The mode button changes the mode in the root by itself. The batch card then takes the place
    // of the verify card, which no longer exists in the window, so looking it up gives null.
    station.click(u"batch_mode_button"_qs);
    EXPECT_EQ(root.fixed_mode(), u"batch"_qs);
    station.settle();
    ASSERT_NE(station.item(u"batch_card"_qs), nullptr);
    EXPECT_EQ(station.item(u"verify_card"_qs), nullptr);
    EXPECT_EQ(text_of(station.item(u"progress_text"_qs)),
              u"Печать идёт через общую надёжную очередь принтера"_qs);

    // The quick key puts its own number in the count. The plus key instead hands the runtime the
    // current count, as text, and a step of 1.
    station.click(u"quick_key_25"_qs);
    EXPECT_EQ(root.fixed_batch_count(), u"25"_qs);
    runtime.clear();
    station.click(u"plus_key"_qs);
    // The step is checked as a recorded call and not by the new count, because working out the
    // count is the runtime's part and a fake stands in for it here.
    ASSERT_EQ(runtime.calls().size(), 1u);
    EXPECT_EQ(runtime.calls()[0].name, u"step_batch_count"_qs);
    EXPECT_EQ(runtime.calls()[0].args, (QVariantList{u"25"_qs, 1}));

    root.set_fixed_batch_count(u"3"_qs);
    // A leftover 77 is put in the keypad's input first, so that an empty field on opening shows
    // that it was cleared.
    root.set_quantity_input(u"77"_qs);
    station.click(u"keypad_button"_qs);
    EXPECT_TRUE(root.quantity_dialog_visible());
    EXPECT_EQ(root.quantity_input(), QString()) << "the keypad opens empty";
    // The keypad is closed through the root, to have it out of the way of the clicks that follow.
    root.set_quantity_dialog_visible(false);
    station.settle();

    runtime.clear();
    station.click(u"cancel_button"_qs);  // nothing runs: disabled
    station.click(u"start_button"_qs);
    // Two presses and one recorded call: the start button went through and the cancel button did
    // not.
    EXPECT_EQ(runtime.names(), std::vector<QString>{u"fixed_weight_batch"_qs});

    // A running batch is imitated by its three values: the busy flag, the total and the number
    // printed so far.
    root.set_fixed_busy(true);
    root.set_fixed_batch_total(10);
    root.set_fixed_batch_printed(3);
    station.settle();
    EXPECT_EQ(text_of(station.item(u"progress_text"_qs)), u"Напечатано 3 из 10"_qs);
    EXPECT_EQ(text_of(station.item(u"start_buttonCaption"_qs)), u"ПЕЧАТЬ ПАРТИИ…"_qs);
    const auto* track = station.item(u"progress_track"_qs);
    // The fill's width is its share of the track: 3 of 10 is 0.3, and 96 of 400 below is 0.24.
    // Widths are fractions of a pixel, hence the small tolerance.
    EXPECT_NEAR(station.item(u"progress_fill"_qs)->width(), track->width() * 0.3, 0.01);
    // The bar fills its share from the left, as the caption counts it.
    EXPECT_DOUBLE_EQ(station.item(u"progress_fill"_qs)->x(), 0);
    root.set_fixed_batch_total(400);
    root.set_fixed_batch_printed(96);
    station.settle();
    EXPECT_EQ(text_of(station.item(u"progress_text"_qs)), u"Напечатано 96 из 400"_qs);
    EXPECT_DOUBLE_EQ(station.item(u"progress_fill"_qs)->x(), 0);
    EXPECT_NEAR(station.item(u"progress_fill"_qs)->width(), track->width() * 0.24, 0.01);
    // Back to 3 of 10, which the Ukrainian text at the end of the test counts on.
    root.set_fixed_batch_total(10);
    root.set_fixed_batch_printed(3);
    station.settle();
    runtime.clear();
    // While a batch runs, start and the quick keys are dead and cancel works, the reverse of the
    // idle state. Of the three presses one call is recorded, and the count keeps the 3 set before
    // the run instead of taking the key's 5.
    station.click(u"start_button"_qs);
    station.click(u"quick_key_5"_qs);
    station.click(u"cancel_button"_qs);
    EXPECT_EQ(runtime.names(), std::vector<QString>{u"stop_batch"_qs});
    EXPECT_EQ(root.fixed_batch_count(), u"3"_qs);
    root.set_language(u"uk"_qs);
    station.settle();
    EXPECT_EQ(text_of(station.item(u"progress_text"_qs)), u"Надруковано 3 з 10"_qs);
}

TEST_F(FixedWeightScreen, TheSelectorOpensThePickerAndTheTextsFollowTheLanguage) {
    // The selector does not open the picker on its own: the press asks the runtime, which is the
    // one call recorded.
    station.click(u"product_selector_touch"_qs);
    EXPECT_EQ(runtime.names(), std::vector<QString>{u"open_fixed_weight_picker"_qs});
    auto& root = station.root();
    // Language codes are compared with their case. "EN" is not "en", so the last row gets the
    // Russian texts, as an unknown language does.
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"ru", "Фиксированный вес", "КОНТРОЛЬ + 1 ЭТИКЕТКА", "ТОВАР И КОНТРОЛЬ ВЕСА"},
        {"en", "Fixed weight", "CONTROL + 1 LABEL", "PRODUCT AND WEIGHT CONTROL"},
        {"de", "Festgewicht", "PRÜFUNG + 1 ETIKETT", "PRODUKT UND GEWICHTSKONTROLLE"},
        {"uk", "Фіксована вага", "КОНТРОЛЬ + 1 ЕТИКЕТКА", "ТОВАР І КОНТРОЛЬ ВАГИ"},
        {"EN", "Фиксированный вес", "КОНТРОЛЬ + 1 ЭТИКЕТКА", "ТОВАР И КОНТРОЛЬ ВЕСА"},
    };
    for (const auto& [language, title, verify, card] : cases) {
        root.set_language(QString::fromUtf8(language));
        station.settle();
        EXPECT_EQ(text_of(station.item(u"title_text"_qs)), QString::fromUtf8(title));
        EXPECT_EQ(text_of(station.item(u"verify_mode_buttonCaption"_qs)),
                  QString::fromUtf8(verify));
        EXPECT_EQ(text_of(station.item(u"card_title_text"_qs)), QString::fromUtf8(card));
    }
}

// Needs no window: the root alone carries the picker's state, and the one callback it makes is
// caught by a handler installed here.
TEST(FixedWeightPicker, OpensEmptyWithTheKeyboardOfTheLanguage) {
    // English and German get keyboard layout 1, Ukrainian layout 0. "EN" in capitals is not
    // recognised as English and gets 0 as well.
    for (auto [language, layout] : {std::pair{"en", 1}, {"de", 1}, {"uk", 0}, {"EN", 0}}) {
        weighing::RootState root;
        QStringList fired;
        root.install(u"refresh_fixed_weight", [&](const QVariantList& args) {
            // value(0) gives an invalid QVariant when a call has no arguments, and that reads as
            // an empty string here.
            fired << args.value(0).toString();
            return QVariant();
        });
        root.set_language(QString::fromUtf8(language));
        // The query, the scroll and the shift key all start from leftover values, so the checks
        // below see each of them being reset by the opening.
        root.set_fixed_picker_query(u"old"_qs);
        root.set_fixed_picker_scroll(-80);
        root.set_keyboard_shift(true);
        root.open_fixed_weight_picker();
        EXPECT_TRUE(root.fixed_picker_visible());
        EXPECT_TRUE(root.picker_keyboard_visible());
        EXPECT_EQ(root.fixed_picker_query(), QString());
        EXPECT_EQ(root.fixed_picker_scroll(), 0);
        EXPECT_EQ(root.keyboard_layout(), layout) << language;
        EXPECT_FALSE(root.keyboard_shift());
        // A list of one empty string, not an empty list: the products were asked for exactly once,
        // with no query to narrow them.
        EXPECT_EQ(fired, QStringList{QString()});
    }
}

// Opens page 6 with one task in progress, one pending and one completed. The rows are set before
// the page is shown, so the list is built with them. Sorting tasks by tab is the runtime's part:
// the screen shows whatever rows it is given, a completed one on the active tab included.
class PrintTasksScreen : public testing::Test {
  protected:
    PrintTasksScreen() {
        auto& root = station.root();
        root.set_print_task_rows(
            {task_row(1, "in_progress"), task_row(2, "pending"), task_row(3, "completed", 1)});
        root.set_current_page(6);
        station.settle();
    }
    StationWindow station;
    RecordingRuntime runtime{station.root()};
};

TEST_F(PrintTasksScreen, CardsShowTheirTasksAndATapOpensTheDetail) {
    auto& root = station.root();
    // The status line and the list's title both count the rows, so the completed task is part of
    // the 3.
    EXPECT_EQ(text_of(station.item(u"tasks_status_text"_qs)), u"Загружено: 3"_qs);
    EXPECT_EQ(text_of(station.item(u"TaskListTitle"_qs)), u"ЗАДАНИЯ · 3"_qs);
    // Task 1 has no article and gets a dash; task 2 shows its own.
    EXPECT_EQ(card_text(station, 1, "task_subtitle_text"), u"#1 · Артикул —"_qs);
    EXPECT_EQ(card_text(station, 2, "task_subtitle_text"), u"#2 · Артикул A-2"_qs);
    EXPECT_EQ(card_text(station, 2, "task_batch_text"), u"ПАРТИЯ B-7 · текущая дата"_qs);
    EXPECT_EQ(card_text(station, 2, "task_count_text"), u"4 шт. / 10 шт."_qs);
    EXPECT_EQ(station.item(u"TaskListScrollButtons"_qs), nullptr) << "three rows need no buttons";

    // The card passes the row's index, not the job id: task 2 is the second row, so the call
    // carries 1. The detail is opened by the card itself, before the runtime has answered.
    click_card(station, 2);
    EXPECT_TRUE(root.task_detail_open());
    ASSERT_EQ(runtime.calls().size(), 1u);
    EXPECT_EQ(runtime.calls()[0].name, u"print_jobs_refresh"_qs);
    EXPECT_EQ(runtime.calls()[0].args, QVariantList{1});
    station.settle();
    EXPECT_EQ(station.item(u"TaskList"_qs), nullptr) << "list and detail never side by side";
    // The recording runtime loads nothing, so no task is chosen and the open detail shows its
    // placeholder.
    EXPECT_NE(station.item(u"TaskDetailPlaceholder"_qs), nullptr);

    runtime.clear();
    station.click(u"TaskBackButton"_qs);
    EXPECT_FALSE(root.task_detail_open());
    // A reload replaces the number of loaded tasks in the status line and adds the marker to the
    // list's title, while the rows stay as they were.
    root.set_print_tasks_busy(true);
    station.settle();
    EXPECT_EQ(text_of(station.item(u"tasks_status_text"_qs)), u"ОБНОВЛЕНИЕ…"_qs);
    ASSERT_NE(station.item(u"TaskListMarker"_qs), nullptr);
}

// Warnings the QML engine prints while a test runs (binding loops among them).
class QmlWarnings {
  public:
    // Collects Qt's messages for as long as it lives. The handler is one for the whole process and
    // a plain function pointer, so the lambda cannot capture this object and writes to a shared
    // static list instead. That list outlives the object and is therefore cleared here, and two of
    // these objects must not be alive together.
    QmlWarnings() {
        seen().clear();
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&,
                                              const QString& message) { seen() << message; });
    }
    // Puts back the handler that was in place before, so the messages of later tests go where they
    // used to.
    ~QmlWarnings() { qInstallMessageHandler(previous_); }
    std::string loops() const {
        // Every message is collected, of whatever type, and the binding loops are picked out by
        // their text. The result is empty when there were none.
        return seen().filter(u"Binding loop"_qs).join(u'\n').toStdString();
    }

  private:
    static QStringList& seen() {
        static QStringList messages;
        return messages;
    }
    QtMessageHandler previous_ = nullptr;
};

// A short list starts at the card's top, at every size, whether or not it is reloading, and
// lays itself out without a binding loop.
TEST(PrintTaskList, AShortListStandsAtTheTopOfItsCard) {
    const std::pair<int, int> sizes[] = {{1024, 600}, {1024, 768}, {1366, 768}, {1920, 1080}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        // Declared before the window, so that it also catches what the engine prints while the
        // window is being built.
        QmlWarnings warnings;
        StationWindow station(w, h);
        auto& root = station.root();
        root.set_current_page(6);
        // The same window goes from three cards to one, so a position left over from the longer
        // list would show.
        for (const int count : {3, 1}) {
            // Not busy, busy, not busy: the list is measured going into a reload and coming out of
            // it.
            for (const bool busy : {false, true, false}) {
                QVariantList rows;
                for (int id = 1; id <= count; ++id) rows << task_row(id, "pending");
                root.set_print_task_rows(rows);
                root.set_print_tasks_busy(busy);
                station.settle();
                QQuickItem* view = station.item(u"TaskListView"_qs);
                QQuickItem* title = station.item(u"TaskListTitle"_qs);
                QQuickItem* card = task_card(station, 1);
                ASSERT_NE(view, nullptr);
                ASSERT_NE(card, nullptr);
                // Only the view's top edge matters, so a strip one pixel high is enough. Both it
                // and the card's corner are taken in scene coordinates and may differ by half a
                // pixel.
                const QRectF shown = view->mapRectToScene(QRectF(0, 0, view->width(), 1));
                const QPointF top = card->mapToScene(QPointF(0, 0));
                EXPECT_NEAR(top.y(), shown.y(), 0.5) << count << " cards, busy " << busy;
                EXPECT_EQ(text_of(title), QStringLiteral("ЗАДАНИЯ · %1").arg(count));
            }
        }
        // Asked once for each size, after all six layouts: two row counts, each in three busy
        // states.
        EXPECT_EQ(warnings.loops(), "");
    }
}

TEST_F(PrintTasksScreen, TabsReloadAndAnEmptyTabSaysSo) {
    auto& root = station.root();
    // The tab changes the flag itself and then asks the runtime to read the tasks. The fake brings
    // no rows, so the empty list is set by hand below.
    station.click(u"completed_tab_button"_qs);
    EXPECT_TRUE(root.tasks_show_completed());
    EXPECT_EQ(runtime.names(), std::vector<QString>{u"read_server_jobs"_qs});
    root.set_print_task_rows({});
    station.settle();
    EXPECT_EQ(text_of(station.item(u"TaskListEmptyNoteText"_qs)), u"Завершённых заданий нет"_qs);
    // The flag is set directly here, without a press: the note has to follow the tab and the
    // language, both changed at once.
    root.set_tasks_show_completed(false);
    root.set_language(u"de"_qs);
    station.settle();
    EXPECT_EQ(text_of(station.item(u"TaskListEmptyNoteText"_qs)), u"Keine aktiven Aufträge"_qs);
}

TEST_F(PrintTasksScreen, ScrollButtonsMoveTheListByASteps) {
    auto& root = station.root();
    QVariantList rows;
    // Twelve cards are more than the list can show at once, which is what brings up the scroll
    // buttons.
    for (int id = 1; id <= 12; ++id) rows << task_row(id, "pending");
    root.set_print_task_rows(rows);
    station.settle();
    ASSERT_NE(station.item(u"TaskListScrollButtons"_qs), nullptr);
    // At the top there is nowhere further up to go, so that button starts disabled.
    EXPECT_FALSE(station.item(u"TaskListScrollUp"_qs)->property("enabled_flag").toBool());
    station.click(u"TaskListScrollDown"_qs);
    // The root keeps the offset as a negative number, while the view's contentY is positive: one
    // step down is -208 in the root and 208 in the view. A step up brings it back to 0.
    EXPECT_EQ(root.task_list_scroll(), -208);
    EXPECT_EQ(station.item(u"TaskListView"_qs)->property("contentY").toDouble(), 208);
    station.click(u"TaskListScrollUp"_qs);
    EXPECT_EQ(root.task_list_scroll(), 0);
}

TEST_F(PrintTasksScreen, TheDetailGuardsCompletionAndConfirmsDeletion) {
    auto& root = station.root();
    // An open detail and a chosen task id are both needed to see the task itself and not the
    // placeholder. The remaining values are what the runtime would have written for task 2.
    root.set_task_detail_open(true);
    root.set_task_detail_id(2);
    root.set_task_detail_title(u"Сыр 2"_qs);
    root.set_task_detail_status(u"in_progress"_qs);
    // The unit decides the mode: kilograms make the mode tile and the note of the plan tile say
    // "by weight".
    root.set_task_detail_unit(u"kg"_qs);
    root.set_task_detail_done(u"4.000 кг"_qs);
    root.set_task_detail_planned(u"10.000 кг"_qs);
    root.set_box_number(u"0277"_qs);
    // Six packs in the box are what holds up the completion further down.
    root.set_box_package_count(6);
    station.settle();
    ASSERT_NE(station.item(u"TaskDetail"_qs), nullptr);
    EXPECT_EQ(text_of(station.item(u"TaskDetailSubtitle"_qs)), u"ВЫБРАННОЕ ЗАДАНИЕ #2"_qs);
    EXPECT_EQ(text_of(station.item(u"TaskProgressCaption"_qs)),
              u"ВЫПОЛНЕНО 4.000 кг из 10.000 кг"_qs);
    EXPECT_EQ(station.item(u"TaskModeTile"_qs)->property("value").toString(), u"ПО ВЕСУ, КГ"_qs);
    // Nothing prints by itself on this screen, whatever the weighing screen's switch says.
    root.set_auto_print_enabled(true);
    // The automatic print was just switched on in the root, and the chip must still say that this
    // screen prints on a press.
    station.settle();
    EXPECT_EQ(station.item(u"TaskAutoPrintChip"_qs)->property("text").toString(),
              u"Автопечать: нет — печать по нажатию"_qs);
    // The plan's line names the mode it counts in, not the caption alone.
    EXPECT_EQ(station.item(u"TaskPlanTile"_qs)->property("note").toString(),
              u"РЕЖИМ ПО ВЕСУ, КГ"_qs);

    station.click(u"TaskCompleteButton"_qs);
    // The screen stops the completion by itself while the box holds packs: the operator gets an
    // alert with the box's number and its count, and the runtime is not called.
    EXPECT_TRUE(runtime.names().empty());
    EXPECT_TRUE(root.alert_visible());
    EXPECT_EQ(
        root.alert_text(),
        u"Перед завершением задания закройте открытый короб.\nКОРОБ 0277 · 6 упаковок в коробе"_qs);
    root.set_alert_visible(false);
    // With the box empty the same button goes straight to the runtime, without a question.
    root.set_box_package_count(0);
    station.settle();
    station.click(u"TaskCompleteButton"_qs);
    EXPECT_EQ(runtime.names(), std::vector<QString>{u"complete_job"_qs});

    runtime.clear();
    station.click(u"TaskDeleteButton"_qs);
    EXPECT_TRUE(runtime.names().empty()) << "deleting asks first";
    station.settle();
    ASSERT_NE(station.item(u"TaskDeleteDialog"_qs), nullptr);
    // Cancelling closes the question and calls nothing. The question is then opened again to try
    // the other answer.
    station.click(u"TaskDeleteCancel"_qs);
    EXPECT_FALSE(root.task_delete_confirm_visible());
    EXPECT_TRUE(runtime.names().empty());
    station.click(u"TaskDeleteButton"_qs);
    station.settle();
    station.click(u"TaskDeleteConfirm"_qs);
    // Confirming makes the one call to delete and also closes the question, without waiting for
    // the runtime's answer.
    EXPECT_EQ(runtime.names(), std::vector<QString>{u"delete_job"_qs});
    EXPECT_FALSE(root.task_delete_confirm_visible());
}

// A task without a date of its own is labelled with the station's: its date tile opens the date
// picker. A task's own date is no button.
TEST_F(PrintTasksScreen, TheMarkingDateTileOfATaskWithoutItsOwnDateOpensThePicker) {
    auto& root = station.root();
    root.set_task_detail_open(true);
    root.set_task_detail_id(2);
    // The task has its own date and the station-date flag is left alone, so pressing the tile
    // opens nothing and calls nothing.
    root.set_task_detail_marking_date(u"2026-03-04"_qs);
    station.settle();
    station.click(u"TaskMarkingDateTile"_qs);
    EXPECT_FALSE(root.date_picker_visible());
    EXPECT_TRUE(runtime.calls().empty());

    root.set_task_detail_marking_date(u"15.01.2026"_qs);
    // The date's text does not tell whose date it is, so this flag is set along with it.
    root.set_task_detail_station_date(true);
    station.settle();
    station.click(u"TaskMarkingDateTile"_qs);
    // The tile opens the picker itself and makes one call, which asks the runtime to prepare it.
    EXPECT_TRUE(root.date_picker_visible());
    ASSERT_EQ(runtime.calls().size(), 1u);
    EXPECT_EQ(runtime.calls()[0].name, u"prepare_date_picker"_qs);
}

TEST_F(PrintTasksScreen, TheBoxTileCountsAgainstTheBoxCapacity) {
    auto& root = station.root();
    root.set_task_detail_id(2);
    root.set_task_detail_open(true);
    struct Case {
        const char* language;
        int count, capacity;
        const char* note;
    };
    // A capacity of 0 means that no per-box count is known and is drawn as a dash: 6 and 0 give "6
    // / —". A count of 0 is a real number and stays: "0 / 10".
    const Case cases[] = {
        {"ru", 6, 10, "6 / 10 упаковок"}, {"ru", 6, 0, "6 / — упаковок"},
        {"ru", 0, 10, "0 / 10 упаковок"}, {"en", 6, 10, "6 / 10 packs"},
        {"en", 6, 0, "6 / — packs"},   {"de", 12, 24, "12 / 24 Packungen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        root.set_language(QString::fromUtf8(c.language));
        root.set_box_package_count(c.count);
        root.set_box_capacity(c.capacity);
        station.settle();
        ASSERT_NE(station.item(u"TaskBoxTile"_qs), nullptr);
        EXPECT_EQ(station.item(u"TaskBoxTile"_qs)->property("note").toString(),
                  QString::fromUtf8(c.note));
    }
}

TEST_F(PrintTasksScreen, TextsFollowTheLanguage) {
    auto& root = station.root();
    // The box holds one pack of a product without a per-box count, and the pallet three boxes:
    // the nouns agree with their counts.
    root.set_box_package_count(1);
    // Three is chosen for its noun: Russian and Ukrainian use a form for 2 to 4 that differs from
    // those for one and for five.
    root.set_boxes_on_pallet(3);
    root.set_weight_text(u"0.000"_qs);
    const std::tuple<const char*, const char*, const char*, const char*, const char*, const char*,
                     const char*, const char*>
        cases[] = {
            {"ru", "АКТИВНЫЕ", "#2 · Артикул A-2", "‹ К ЗАДАНИЯМ", "КОРОБ №", "1 / — упаковок",
             "3 короба", "0.000 кг"},
            {"en", "ACTIVE", "#2 · Article A-2", "‹ BACK TO TASKS", "BOX №", "1 / — packs",
             "3 boxes", "0.000 kg"},
            {"de", "AKTIV", "#2 · Artikel A-2", "‹ ZURÜCK ZU AUFTRÄGEN", "KARTON №",
             "1 / — Packungen", "3 Kartons", "0.000 kg"},
            {"uk", "АКТИВНІ", "#2 · Артикул A-2", "‹ ДО ЗАВДАНЬ", "КОРОБ №", "1 / — упаковок",
             "3 короби", "0.000 кг"},
        };
    // The names stand for the columns in order, so a new column has to be added at the same place
    // in the tuple, in every row and here.
    for (const auto& [language, tab, number, back, box, packs, boxes, weight] : cases) {
        SCOPED_TRACE(language);
        root.set_language(QString::fromUtf8(language));
        // The list and the detail are not in the window together, so each language looks at the
        // list first and then at the detail. The detail was left open by the previous language and
        // has to be closed before the list's texts can be found.
        root.set_task_detail_open(false);
        station.settle();
        EXPECT_EQ(text_of(station.item(u"active_tab_buttonCaption"_qs)), QString::fromUtf8(tab));
        EXPECT_EQ(card_text(station, 2, "task_subtitle_text"), QString::fromUtf8(number));
        // Without a chosen task the detail would show its placeholder, and the tiles read below
        // would be missing.
        root.set_task_detail_id(2);
        root.set_task_detail_open(true);
        station.settle();
        EXPECT_EQ(text_of(station.item(u"TaskBackButtonCaption"_qs)), QString::fromUtf8(back));
        EXPECT_EQ(station.item(u"TaskBoxTile"_qs)->property("title").toString(),
                  QString::fromUtf8(box));
        EXPECT_EQ(station.item(u"TaskBoxTile"_qs)->property("note").toString(),
                  QString::fromUtf8(packs));
        EXPECT_EQ(station.item(u"TaskPalletTile"_qs)->property("value").toString(),
                  QString::fromUtf8(boxes));
        // The weight's unit in the station's language.
        EXPECT_EQ(station.item(u"TaskWeightTile"_qs)->property("value").toString(),
                  QString::fromUtf8(weight));
    }
}

// The header's buttons relative to the header: fixed widths on its top edge in the one-row
// variant, a shared second row in the two-row variant of narrow windows.
TEST(PrintTaskScreens, TheHeaderPlacesItsButtonsBySizeClass) {
    // 1119 and 1120 are the widths on either side of the change between the two header variants,
    // so moving that limit by a single pixel fails here.
    const std::pair<int, int> sizes[] = {{1024, 600}, {1024, 768}, {1119, 719},
                                         {1120, 720}, {1366, 768}, {1920, 1080}};
    const char* buttons[] = {"active_tab_button", "completed_tab_button", "tasks_refresh_button"};
    for (auto [w, h] : sizes) {
        for (const char* language : {"ru", "en"}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " " << language);
            StationWindow station(w, h);
            station.root().set_language(QString::fromUtf8(language));
            station.root().set_current_page(6);
            station.settle();
            // The two variants are separate items with names of their own. Looking up the expected
            // one also checks that the window chose it.
            const bool stacked = w < 1120;
            QQuickItem* header =
                station.item(stacked ? u"PrintTasksHeaderAlt"_qs : u"PrintTasksHeader"_qs);
            ASSERT_NE(header, nullptr);
            const double W = header->width();
            // In the two-row variant the title takes the first 48 pixels, the buttons start at 54
            // and end at 102, and the header is 106 high. In the one-row variant the title has the
            // full 62.
            EXPECT_EQ(header->height(), stacked ? 106 : 62);
            QRectF box[3];
            for (int i = 0; i < 3; ++i) {
                const QQuickItem* item = station.item(QString::fromUtf8(buttons[i]));
                ASSERT_NE(item, nullptr) << buttons[i];
                // Positions are taken relative to the header, so the numbers hold wherever the
                // page puts it.
                box[i] = item->mapRectToItem(header, QRectF(0, 0, item->width(), item->height()));
                EXPECT_EQ(box[i].top(), stacked ? 54 : 0) << buttons[i];
                EXPECT_EQ(box[i].height(), 48) << buttons[i];
            }
            const QQuickItem* title = station.item(u"tasks_title_column"_qs);
            ASSERT_NE(title, nullptr);
            if (stacked) {
                EXPECT_EQ(box[0].left(), 0);
                // The three buttons share the whole second row with gaps of 7: the first starts at
                // the left edge and the last ends at the right one. The caption lengths differ by
                // language, so only the last button's least width is fixed.
                EXPECT_NEAR(box[1].left(), box[0].right() + 7, 0.01);
                EXPECT_NEAR(box[2].left(), box[1].right() + 7, 0.01);
                EXPECT_NEAR(box[2].right(), W, 0.01);
                EXPECT_GE(box[2].width(), 112);
                EXPECT_EQ(title->width(), W);
                EXPECT_EQ(title->height(), 48);
            } else {
                // Left edge and width of each button, counted from the header's right edge. The
                // first ends at W - 302 and the second starts at W - 292; the second ends at W -
                // 144 and the third starts at W - 134. Both gaps are 10, and the third button ends
                // at W.
                const double expected[3][2] = {{W - 424, 122}, {W - 292, 148}, {W - 134, 134}};
                for (int i = 0; i < 3; ++i) {
                    EXPECT_EQ(box[i].left(), expected[i][0]) << buttons[i];
                    EXPECT_EQ(box[i].width(), expected[i][1]) << buttons[i];
                }
                // The title gets what is left: W - 434 is 10 short of the first button's left edge
                // at W - 424.
                EXPECT_EQ(title->width(), W - 434);
                EXPECT_EQ(title->height(), 62);
            }
        }
    }
}

// An empty reload shows the green dot at the end of the title row and the clipboard over the
// message, centred together in their 180 px block, at every window size.
TEST(PrintTaskScreens, TheEmptyListShowsTheBusyDotAndTheNote) {
    const std::pair<int, int> sizes[] = {{1024, 600}, {1024, 768}, {1366, 768}, {1920, 1080}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        StationWindow station(w, h);
        auto& root = station.root();
        root.set_current_page(6);
        // No rows are set, so this is the state of a first load: the list is empty and the reload
        // still runs.
        root.set_print_tasks_busy(true);
        station.settle();

        QQuickItem* marker = station.item(u"TaskListMarker"_qs);
        QQuickItem* title = station.item(u"TaskListTitle"_qs);
        ASSERT_NE(marker, nullptr);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(text_of(marker), u"●"_qs);
        EXPECT_EQ(marker->property("color").value<QColor>(), QColor(u"#10b981"_qs));
        EXPECT_EQ(marker->property("font").value<QFont>().pixelSize(), 14);
        EXPECT_EQ(marker->height(), 36);
        EXPECT_LT(marker->width(), 24) << "the dot's own width, not a pill";
        // The 36 is the row's height, checked just above for the marker.
        const QRectF dot = marker->mapRectToScene(QRectF(0, 0, marker->width(), 36));
        const QRectF words = title->mapRectToScene(QRectF(0, 0, title->width(), 36));
        EXPECT_EQ(dot.top(), words.top());
        EXPECT_NEAR(dot.left(), words.right(), 0.01) << "the title ends where the dot begins";

        QQuickItem* note = station.item(u"TaskListEmptyNote"_qs);
        QQuickItem* icon = station.item(u"TaskListEmptyIcon"_qs);
        QQuickItem* message = station.item(u"TaskListEmptyNoteText"_qs);
        ASSERT_NE(note, nullptr);
        ASSERT_NE(icon, nullptr);
        ASSERT_NE(message, nullptr);
        // Only the top edge of the view is used, so the size of this rectangle does not matter.
        const QRectF view = station.item(u"TaskListView"_qs)->mapRectToScene(QRectF(0, 0, 1, 1));
        const QRectF block = note->mapRectToScene(QRectF(0, 0, note->width(), note->height()));
        EXPECT_EQ(block.height(), 180);
        EXPECT_EQ(block.top(), view.top()) << "the note is the list's first entry";
        // The picture is the icon's single child and is measured itself, because the item around
        // it may be larger than the 44 pixels drawn.
        ASSERT_EQ(icon->childItems().size(), 1);
        const QQuickItem* picture = icon->childItems().front();
        const QRectF square =
            picture->mapRectToItem(note, QRectF(0, 0, picture->width(), picture->height()));
        EXPECT_EQ(square.size(), QSizeF(44, 44));
        EXPECT_NEAR(square.center().x(), note->width() / 2, 0.5);
        const QRectF text =
            message->mapRectToItem(note, QRectF(0, 0, message->width(), message->height()));
        EXPECT_NEAR(text.top(), square.bottom() + 10, 0.01);
        // The 54 is the picture's 44 and the gap of 10 below it. The space left in the 180 is
        // split evenly above and below: a text 18 high leaves 108, so the picture starts at 54 and
        // ends at 98, and the text runs from 108 to 126, with 54 below it.
        EXPECT_NEAR(square.top(), (180 - 54 - text.height()) / 2, 0.5);
        EXPECT_EQ(message->property("color").value<QColor>(), QColor(u"#525252"_qs));
        EXPECT_EQ(message->property("font").value<QFont>().weight(), 650);

        root.set_print_tasks_busy(false);
        station.settle();
        EXPECT_EQ(station.item(u"TaskListMarker"_qs), nullptr);
        // The title takes over the dot's room when the reload ends, so the row as a whole keeps
        // its width. Both rectangles were measured while the dot was still there.
        EXPECT_EQ(station.item(u"TaskListTitle"_qs)->width(), words.width() + dot.width());
    }
}

TEST(PrintTaskScreens, EveryButtonFitsTheWindowAtEachSizeClass) {
    const std::pair<int, int> sizes[] = {{1024, 600}, {1119, 719}, {1366, 768}, {1920, 1080}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        StationWindow station(w, h);
        auto& root = station.root();
        // The start, cancel and quick keys belong to the batch panel, so the mode is set before
        // the page is opened.
        root.set_fixed_mode(u"batch"_qs);
        root.set_current_page(5);
        station.settle();
        for (const char* name :
             {"refresh_button", "start_button", "cancel_button", "quick_key_100"}) {
            const QQuickItem* item = station.item(QString::fromUtf8(name));
            ASSERT_NE(item, nullptr) << name;
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            // An edge that falls exactly on the window's edge still counts as inside.
            EXPECT_LE(box.bottom(), h) << name;
            EXPECT_LE(box.right(), w) << name;
            EXPECT_GE(box.left(), 0) << name;
        }
        root.set_task_detail_open(true);
        // No row with this id is needed: the detail draws the root's values, and a chosen id is
        // enough to bring up its buttons.
        root.set_task_detail_id(5);
        root.set_current_page(6);
        station.settle();
        for (const char* name : {"TaskBackButton", "TaskPrintPackageButton", "TaskDeleteButton",
                                 "TaskPalletSheetButton"}) {
            const QQuickItem* item = station.item(QString::fromUtf8(name));
            ASSERT_NE(item, nullptr) << name;
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            EXPECT_LE(box.bottom(), h) << name;
            EXPECT_LE(box.right(), w) << name;
        }
    }
}

}  // namespace
}  // namespace native_test
