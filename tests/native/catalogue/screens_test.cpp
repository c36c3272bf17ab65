// The catalogue screen, the product card and the product pickers in the real station window,
// pressed at their items' centres, with a recorder in place of the runtime.
#include "native/native_runtime/catalogue/product_texts.h"
#include "tests/native/support/station_fixture.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QTest>

namespace native_test {
namespace {

// Drives the real station window with clicks and key presses and checks what the catalogue screen,
// the product card and the pickers do in answer. A test puts its starting values into the
// RootState, lets the window settle, and finds items by object name. What follows a press is then
// checked on both sides: the property written back to the root and, where a RecordingRuntime is
// attached to the same root, the call it recorded with its arguments. The generated rows carry ids
// that start at 100 while their indexes start at 0, so an index passed in place of an id shows up.
QVariantList product_rows(int count) {
    QVariantList rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back(QVariantMap{{"article", QStringLiteral("A%1").arg(i + 1)},
                                   {"detail", QStringLiteral("арт. A%1 · срок 5 дн.").arg(i + 1)},
                                   {"name", QStringLiteral("Товар %1").arg(i + 1)},
                                   {"product_id", 100 + i}});
    }
    return rows;
}

// Walks the tree depth first, a parent before its children and siblings in childItems order, which
// fixes what an index means in nth. It appends to `out` without clearing it and takes items
// whether or not they are visible. `from` must not be null.
void collect(QQuickItem* from, const QString& name, std::vector<QQuickItem*>& out) {
    if (from->objectName() == name) out.push_back(from);
    for (QQuickItem* child : from->childItems()) collect(child, name, out);
}

// A text of the catalogue screen when it is shown, else of the window: the weighing screen
// beneath may carry items of the same names.
QString text_of(WindowDriver& w, const QString& name) {
    // The search stays inside the catalogue screen first and takes the first match in tree order.
    // If the screen is absent, or holds no item of that name, the lookup falls back to the whole
    // window.
    std::vector<QQuickItem*> found;
    if (QQuickItem* screen = w.item(u"ProductCatalogScreen"_qs)) collect(screen, name, found);
    QQuickItem* item = found.empty() ? w.item(name) : found.front();
    // A missing item fails the test without stopping it: the empty string returned here lets the
    // caller's comparison fail too, instead of reading through a null pointer.
    if (!item) {
        ADD_FAILURE() << "missing " << name.toStdString();
        return {};
    }
    return item->property("text").toString();
}

// The `index`th item of that name: the rows of a list share their component's name.
QQuickItem* nth(WindowDriver& w, const QString& name, std::size_t index) {
    // Settling comes before the walk, because rows are created from the model and a list changed
    // just before the call may not have built its items yet.
    w.settle();
    std::vector<QQuickItem*> found;
    collect(w.window().contentItem(), name, found);
    // The index counts from zero. Past the end the failure is recorded and null returned, which
    // click_nth takes as nothing to press.
    if (index >= found.size()) {
        ADD_FAILURE() << "no " << name.toStdString() << " #" << index;
        return nullptr;
    }
    return found[index];
}

void click_nth(WindowDriver& w, const QString& name, std::size_t index) {
    // The centre is computed in the item's own coordinates and mapped to the scene, since a row
    // sits inside a list that may be scrolled. With a null target there is no click, and nth has
    // already recorded the failure.
    if (QQuickItem* target = nth(w, name, index))
        w.click_at(target->mapToScene(QPointF(target->width() / 2, target->height() / 2)));
}

class CatalogueScreen : public testing::Test {
  protected:
    CatalogueScreen() {
        // Page 7 is the catalogue. This runs after the members are built, so the recorder is
        // already in place while the page opens; tests that count calls exactly clear it first.
        station.root().set_current_page(7);
        station.settle();
    }
    // The order of these members matters: the recorder and the reference are both made from
    // station.root(), so the window must be constructed before them and destroyed after them.
    StationWindow station;
    RecordingRuntime recorder{station.root()};
    weighing::RootState& root = station.root();
};

TEST_F(CatalogueScreen, CountLineBadgeAndListTitleFollowTheCatalogueState) {
    struct Case {
        bool busy;
        bool failed;
        // Rows already loaded, as against `total`, the size of the whole result: 50 and 1234 read
        // as "50 из 1234".
        int rows;
        int total;
        const char* language;
        const char16_t* count_line;
        const char16_t* badge;
        const char16_t* title;
    };
    // The counts are picked for their plural forms. In Russian 0 takes "товаров", 3 and 1234 take
    // "товара"; in Ukrainian 21 takes the singular "товар", as numbers ending in 1 but not 11 do.
    // The last two cases set the precedence: busy replaces the count line with the loading text,
    // and failed wins over busy. The badge and the title keep their numbers in both.
    const Case cases[] = {
        {false, false, 0, 0, "ru", u"Показано 0 из 0", u"0 товаров", u"СПИСОК ТОВАРОВ · 0 / 0"},
        {false, false, 1, 1, "en", u"Shown 1 of 1", u"1 product", u"PRODUCT LIST · 1 / 1"},
        {false, false, 21, 21, "uk", u"Показано 21 з 21", u"21 товар", u"СПИСОК ТОВАРІВ · 21 / 21"},
        {false, false, 50, 1234, "ru", u"Показано 50 из 1234", u"1234 товара",
         u"СПИСОК ТОВАРОВ · 50 / 1234"},
        {false, false, 50, 1234, "en", u"Shown 50 of 1234", u"1234 products",
         u"PRODUCT LIST · 50 / 1234"},
        {true, false, 3, 3, "ru", u"Загрузка локального каталога…", u"3 товара",
         u"СПИСОК ТОВАРОВ · 3 / 3"},
        {true, true, 3, 3, "ru", u"Ошибка чтения каталога", u"3 товара", u"СПИСОК ТОВАРОВ · 3 / 3"},
    };
    for (const auto& c : cases) {
        root.set_language(QString::fromUtf8(c.language));
        root.set_catalog_busy(c.busy);
        root.set_catalog_failed(c.failed);
        // The error text is set in every case, so the cases that have not failed also prove that a
        // status left in the root is not shown by itself.
        root.set_catalog_status(u"Ошибка чтения каталога"_qs);
        root.set_catalog_rows(product_rows(c.rows));
        root.set_catalog_total(c.total);
        station.settle();
        EXPECT_EQ(text_of(station, u"CatalogCountLine"_qs), QString::fromUtf16(c.count_line));
        EXPECT_EQ(text_of(station, u"CatalogTotalText"_qs), QString::fromUtf16(c.badge));
        EXPECT_EQ(text_of(station, u"list_title"_qs), QString::fromUtf16(c.title));
        // The empty note is expected exactly when there are no rows, which here is the first case
        // alone.
        EXPECT_EQ(station.item(u"ProductListEmptyNote"_qs) != nullptr, c.rows == 0);
    }
}

TEST_F(CatalogueScreen, TypingOnTheKeyboardSearchesAtOnceAndDoneCloses) {
    station.click(u"keyboard_button"_qs);
    ASSERT_TRUE(root.catalog_keyboard_visible());
    ASSERT_NE(station.item(u"CatalogKeyboardHost"_qs), nullptr);
    EXPECT_EQ(root.keyboard_layout(), 0);
    // The append rule is the runtime's; here it only has to echo the key.
    root.install(u"append_keyboard_text", [](const QVariantList& args) {
        // Argument 0 is the text so far and argument 1 the pressed key. Lower-casing the key turns
        // У into "у", and Е after it gives "уе".
        return QVariant(args.value(0).toString() + args.value(1).toString().toLower());
    });
    // A scrolled list is the starting point, so that the zero checked below proves that typing
    // returns the results to their top.
    root.set_catalog_list_scroll(-200);
    // Key names hold the row and the place in it, both from one: in the second row У is third and
    // Е fifth.
    station.click(u"keyboard_key_2_3"_qs);  // У
    station.click(u"keyboard_key_2_5"_qs);  // Е
    EXPECT_EQ(root.catalog_query(), u"уе"_qs);
    EXPECT_EQ(root.catalog_list_scroll(), 0);
    EXPECT_EQ(text_of(station, u"search_fieldInput"_qs), u"уе"_qs);
    // Only the search calls are gathered, so other recorded calls do not disturb the comparison.
    // Each key gives one search carrying the whole query so far, not the single letter.
    std::vector<QString> searches;
    for (const auto& call : recorder.calls())
        if (call.name == u"catalog_search"_qs) searches.push_back(call.args.value(0).toString());
    EXPECT_EQ(searches, (std::vector<QString>{u"у"_qs, u"уе"_qs}));
    station.click(u"keyboard_key_5_6"_qs);  // ГОТОВО
    EXPECT_FALSE(root.catalog_keyboard_visible());
    EXPECT_EQ(recorder.names().back(), u"catalog_search"_qs);
}

TEST_F(CatalogueScreen, TypingInTheFieldSearchesEachEditAndEnterClosesTheKeyboard) {
    root.set_language(u"de"_qs);
    // Shift is left on beforehand to show that opening the keyboard turns it off, along with
    // choosing the layout for the language.
    root.set_keyboard_shift(true);
    station.click(u"keyboard_button"_qs);
    EXPECT_EQ(root.keyboard_layout(), 1);  // Latin letters for German
    EXPECT_FALSE(root.keyboard_shift());
    station.click(u"search_field"_qs);
    // The calls made while opening the keyboard and focusing the field are dropped here, so the
    // two edits below must account for exactly two calls.
    recorder.clear();
    root.set_catalog_list_scroll(-80);
    QTest::keyClick(&station.window(), Qt::Key_A);
    QTest::keyClick(&station.window(), Qt::Key_B);
    station.settle();
    // This has to be an ASSERT, because the next lines index the second call.
    ASSERT_EQ(recorder.calls().size(), 2u);
    EXPECT_EQ(recorder.calls()[1].name, u"catalog_search"_qs);
    EXPECT_EQ(recorder.calls()[1].args.value(0).toString(), u"ab"_qs);
    EXPECT_EQ(root.catalog_query(), u"ab"_qs);
    EXPECT_EQ(root.catalog_list_scroll(), 0);
    EXPECT_TRUE(root.catalog_keyboard_visible());  // typing alone keeps the keyboard
    // Enter closes the keyboard, and the last recorded call still carries the full query "ab".
    QTest::keyClick(&station.window(), Qt::Key_Return);
    station.settle();
    EXPECT_FALSE(root.catalog_keyboard_visible());
    EXPECT_EQ(recorder.calls().back().args.value(0).toString(), u"ab"_qs);
    // A query set from outside shows in the field without a search of its own.
    recorder.clear();
    root.set_catalog_query(u"молоко"_qs);
    station.settle();
    EXPECT_EQ(text_of(station, u"search_fieldInput"_qs), u"молоко"_qs);
    EXPECT_TRUE(recorder.calls().empty());
}

TEST_F(CatalogueScreen, ScrollButtonsAppearPastTheThresholdAndStopAtBothEnds) {
    root.set_catalog_rows(product_rows(4));
    station.settle();
    // Four rows are too few for the buttons while the list has its full height; the same four are
    // enough once the keyboard is shown.
    EXPECT_EQ(station.item(u"ProductListScrollButtons"_qs), nullptr);
    root.set_catalog_keyboard_visible(true);
    station.settle();
    EXPECT_NE(station.item(u"ProductListScrollButtons"_qs), nullptr);  // more than 2 with keys
    root.set_catalog_keyboard_visible(false);
    root.set_catalog_rows(product_rows(30));
    station.settle();
    ASSERT_NE(station.item(u"ProductListScrollButtons"_qs), nullptr);
    // At the top there is nowhere to go up, so the button is there but disabled.
    EXPECT_FALSE(station.item(u"up_button"_qs)->property("enabled_flag").toBool());
    station.click(u"down_button"_qs);
    // The root keeps the offset as zero or a negative number, while the list's contentY is
    // positive: one step down is -164 here and 164 there.
    EXPECT_EQ(root.catalog_list_scroll(), -164);
    EXPECT_EQ(station.item(u"product_list"_qs)->property("contentY").toReal(), 164);
    // Thirty more presses ask for 4920 pixels beyond the first step. The offset has to stop
    // exactly at the list's own lowest_offset, not at a multiple of the step.
    for (int i = 0; i < 30; ++i) station.click(u"down_button"_qs);
    const double lowest = station.item(u"product_list"_qs)->property("lowest_offset").toReal();
    // The end must lie more than one step away; otherwise the step back up at the end of the test
    // would run into the top and not land on lowest + 164.
    EXPECT_LT(lowest, -164);
    EXPECT_EQ(root.catalog_list_scroll(), lowest);
    EXPECT_FALSE(station.item(u"down_button"_qs)->property("enabled_flag").toBool());
    station.click(u"up_button"_qs);
    EXPECT_EQ(root.catalog_list_scroll(), lowest + 164);
}

TEST_F(CatalogueScreen, LoadMoreSaysWhatIsLeftAndARowOpensTheCard) {
    root.set_catalog_rows(product_rows(3));
    root.set_catalog_total(130);
    root.set_catalog_has_more(true);
    root.set_catalog_keyboard_visible(true);
    station.settle();
    // The caption gives what is still to load, the total less the loaded rows: 130 - 3 = 127.
    EXPECT_EQ(text_of(station, u"LoadMoreButtonCaption"_qs), u"ЗАГРУЗИТЬ ЕЩЁ · 127"_qs);
    root.set_catalog_keyboard_visible(false);
    station.settle();
    station.click(u"LoadMoreButton"_qs);
    EXPECT_EQ(recorder.names().back(), u"catalog_next_page"_qs);

    // An offset left over from an earlier card must not carry into the next one, so opening a card
    // is expected to reset it.
    root.set_card_scroll(-50);
    click_nth(station, u"ProductRow"_qs, 1);
    EXPECT_EQ(recorder.calls().back().name, u"open_product_card"_qs);
    // The call carries the row's index, 1, and not the product_id of that row, which is 101.
    EXPECT_EQ(recorder.calls().back().args.value(0).toInt(), 1);
    EXPECT_TRUE(root.card_visible());
    EXPECT_EQ(root.card_scroll(), 0);
    station.settle();
    // The card replaces the list pane, so the pane's item is gone while the card is open and comes
    // back after the back button.
    EXPECT_EQ(station.item(u"ProductListPane"_qs), nullptr);
    ASSERT_NE(station.item(u"CardFrame"_qs), nullptr);

    root.set_card_name(u"Сыр Российский"_qs);
    root.set_card_article(u"460001"_qs);
    // The chip shows the mode text in capitals, so the mixed-case word set here is expected back
    // as "ФИКСИРОВАННЫЙ".
    root.set_card_mode(u"Фиксированный"_qs);
    root.set_card_fixed_weight_mode(true);
    root.set_card_shelf_life(u"30 дн."_qs);
    station.settle();
    EXPECT_EQ(text_of(station, u"ProductNameText"_qs), u"Сыр Российский"_qs);
    EXPECT_EQ(text_of(station, u"ArticleLineText"_qs), u"АРТИКУЛ 460001"_qs);
    EXPECT_EQ(text_of(station, u"ShelfLifeChipText"_qs), u"Срок годности · 30 дн."_qs);
    EXPECT_EQ(text_of(station, u"WeighingTypeChipText"_qs), u"ФИКСИРОВАННЫЙ"_qs);
    root.set_language(u"en"_qs);
    // With no mode text the chip falls back to a word of its own, chosen by the fixed-weight flag
    // and the language: false in English gives "WEIGHT".
    root.set_card_mode(u""_qs);
    root.set_card_fixed_weight_mode(false);
    station.settle();
    EXPECT_EQ(text_of(station, u"WeighingTypeChipText"_qs), u"WEIGHT"_qs);
    EXPECT_EQ(text_of(station, u"BackButtonCaption"_qs), u"‹  BACK TO LIST"_qs);

    // The details scroll by the arrows; the back button returns to the list at its top.
    ASSERT_TRUE(station.item(u"ScrollDownButton"_qs)->property("enabled_flag").toBool());
    station.click(u"ScrollDownButton"_qs);
    EXPECT_LT(root.card_scroll(), 0);
    station.click(u"BackButton"_qs);
    EXPECT_FALSE(root.card_visible());
    EXPECT_EQ(root.card_scroll(), 0);
    station.settle();
    EXPECT_NE(station.item(u"ProductListPane"_qs), nullptr);
}

// The chip tells a fixed-weight product from a weighed one in every language the card is
// written in: the mode's words change with the language, the product's mode does not.
TEST(ProductCardChip, AFixedWeightProductIsShownFixedInEveryLanguage) {
    native_ui::NativeProduct fixed;
    fixed.id = 7;
    fixed.name = "Молоко 3,2%";
    fixed.is_fixed_weight = true;
    fixed.fixed_weight_grams = 900;
    // The copy keeps the 900 grams and differs only in the flag, so the chip has to follow
    // is_fixed_weight and not the presence of a weight.
    native_ui::NativeProduct weighed = fixed;
    weighed.is_fixed_weight = false;
    struct Case {
        const char* language;
        const char16_t* fixed_badge;
        const char16_t* weighed_badge;
    };
    const Case cases[] = {{"ru", u"ФИКСИРОВАННЫЙ", u"ВЕСОВОЙ"},
                          {"en", u"FIXED", u"WEIGHT"},
                          {"de", u"FEST", u"GEWICHT"},
                          {"uk", u"ФІКСОВАНИЙ", u"ВАГОВИЙ"}};
    StationWindow station;
    weighing::RootState& root = station.root();
    root.set_current_page(7);
    root.set_card_visible(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        root.set_language(QString::fromUtf8(c.language));
        for (const auto* product : {&fixed, &weighed}) {
            // The texts are written again after each language change and for each product, so one
            // window passes through all eight combinations and nothing may stick from the one
            // before.
            native_runtime::product_card_texts(root, *product);
            station.settle();
            const bool is_fixed = product->is_fixed_weight;
            EXPECT_EQ(text_of(station, u"WeighingTypeChipText"_qs),
                      QString::fromUtf16(is_fixed ? c.fixed_badge : c.weighed_badge));
            QQuickItem* chip = station.item(u"WeighingTypeChip"_qs);
            ASSERT_NE(chip, nullptr);
            // The colour depends on the product alone: the same two values are expected in all
            // four languages.
            EXPECT_EQ(chip->property("color").value<QColor>(),
                      QColor(is_fixed ? "#d1fae5" : "#fffbeb"));
        }
    }
}

TEST(CatalogueScreenSizes, TheHintAndTheWideSizesNeedAWindowOfAtLeast1120) {
    struct Case {
        int width;
        int height;
        bool hint;
        double search_button_width;
        double search_row_height;
        double search_font;
    };
    // Width and height act separately. Width decides the hint and the search button, and 1119
    // against 1120 pins the exact limit. Height decides the row and the font: 768 gives 62 and 18,
    // while 700 and 600 give 54 and 16.
    const Case cases[] = {
        {1366, 768, true, 144, 62, 18},
        {1119, 768, false, 118, 62, 18},
        {1120, 700, true, 144, 54, 16},
        {1024, 600, false, 118, 54, 16},
    };
    for (const auto& c : cases) {
        // The size is given when the window is built, so each case needs a window of its own.
        StationWindow station(c.width, c.height);
        station.root().set_current_page(7);
        station.settle();
        EXPECT_EQ(station.item(u"ProductListHint"_qs) != nullptr, c.hint) << c.width;
        EXPECT_EQ(station.item(u"search_button"_qs)->width(), c.search_button_width) << c.width;
        EXPECT_EQ(station.item(u"search_row"_qs)->height(), c.search_row_height) << c.height;
        EXPECT_EQ(
            station.item(u"search_fieldInput"_qs)->property("font").value<QFont>().pixelSize(),
            c.search_font)
            << c.height;
    }
}

TEST(ProductPicker, SearchesKeysAndRowsReachTheRootAndCloseHidesTheKeyboard) {
    StationWindow station(1366, 768);
    RecordingRuntime recorder(station.root());
    auto& root = station.root();
    root.set_product_picker_visible(true);
    root.set_picker_keyboard_visible(true);
    root.set_product_picker_rows(product_rows(3));
    // Id 101 belongs to the row at index 1, as the generated ids start at 100; that row is the one
    // expected to be marked as chosen.
    root.set_product_id(101);
    station.settle();
    ASSERT_NE(station.item(u"ProductPickerKeyboardHost"_qs), nullptr);
    EXPECT_EQ(station.item(u"ProductPickerScrollButtons"_qs), nullptr);  // three rows fit
    EXPECT_TRUE(nth(station, u"ProductPickerRow"_qs, 1)->property("chosen").toBool());

    root.install(u"append_keyboard_text", [](const QVariantList& args) {
        return QVariant(args.value(0).toString() + args.value(1).toString().toLower());
    });
    root.set_product_picker_scroll(-30);
    station.click(u"keyboard_key_2_4"_qs);  // К
    EXPECT_EQ(root.product_picker_query(), u"к"_qs);
    EXPECT_EQ(root.product_picker_scroll(), 0);
    // The picker searches through catalog_page, where the catalogue screen uses catalog_search;
    // the query is again the first argument.
    EXPECT_EQ(recorder.calls().back().name, u"catalog_page"_qs);
    EXPECT_EQ(recorder.calls().back().args.value(0).toString(), u"к"_qs);

    // The keyboard takes the room of the rows it covers; hidden, all three show.
    station.click(u"keyboard_button"_qs);
    EXPECT_FALSE(root.picker_keyboard_visible());
    station.settle();
    click_nth(station, u"ProductPickerRow"_qs, 2);
    EXPECT_EQ(recorder.calls().back().name, u"select_product"_qs);
    EXPECT_EQ(recorder.calls().back().args.value(0).toInt(), 2);
    root.set_product_switching(true);
    station.settle();
    // The recorder is emptied after the switch begins, so a single call from the second tap would
    // fail the check.
    recorder.clear();
    click_nth(station, u"ProductPickerRow"_qs, 2);  // a change in flight takes no second tap
    EXPECT_TRUE(recorder.calls().empty());
    root.set_product_switching(false);

    // Busy is set before the rows are emptied, so the picker shows "…" for a list still loading.
    // "Товары не найдены" may appear only once busy is off and the list is still empty.
    root.set_product_picker_busy(true);
    root.set_product_picker_rows(QVariantList{});
    station.settle();
    EXPECT_EQ(text_of(station, u"find_caption"_qs), u"…"_qs);
    EXPECT_EQ(text_of(station, u"ProductPickerEmptyNote"_qs), u"…"_qs);
    root.set_product_picker_busy(false);
    station.settle();
    EXPECT_EQ(text_of(station, u"ProductPickerEmptyNote"_qs), u"Товары не найдены"_qs);

    station.click_at(QPointF(5, 5));  // the backdrop closes nothing
    EXPECT_TRUE(root.product_picker_visible());
    station.click(u"find_button"_qs);
    EXPECT_FALSE(root.picker_keyboard_visible());
    EXPECT_EQ(recorder.calls().back().name, u"catalog_page"_qs);
    // The keyboard is brought back first, so that closing has something to hide besides the
    // picker.
    root.set_picker_keyboard_visible(true);
    station.click(u"close_button"_qs);
    EXPECT_FALSE(root.product_picker_visible());
    EXPECT_FALSE(root.picker_keyboard_visible());
}

TEST(ProductPicker, BothPickersFollowTheWindowSizeAndScrollByTheirStep) {
    struct Case {
        int width;
        int height;
        const char16_t* picker;
        bool keyboard;
        double panel_width;
        double panel_height;
        double step;
    };
    // Panel size depends on the window, the picker and the keyboard. With the keyboard shown the
    // panel takes nearly the full height: 576 of 600, and 1016 of 1080. The scroll step depends on
    // the picker alone, 144 or 156, whatever the window.
    const Case cases[] = {
        {1366, 768, u"ProductPicker", false, 720, 520, 144},
        {1920, 1080, u"ProductPicker", false, 900, 640, 144},
        {1024, 600, u"ProductPicker", true, 720, 576, 144},
        {1366, 768, u"FixedWeightProductPicker", false, 720, 560, 156},
        {1920, 1080, u"FixedWeightProductPicker", true, 900, 1016, 156},
    };
    for (const auto& c : cases) {
        StationWindow station(c.width, c.height);
        RecordingRuntime recorder(station.root());
        auto& root = station.root();
        const bool fixed = QString::fromUtf16(c.picker) == u"FixedWeightProductPicker"_qs;
        root.set_picker_keyboard_visible(c.keyboard);
        // The two pickers have their own rows, visibility and scroll in the root and share only
        // the keyboard flag.
        if (fixed) {
            root.set_fixed_product_rows(product_rows(12));
            root.set_fixed_picker_visible(true);
        } else {
            root.set_product_picker_rows(product_rows(12));
            root.set_product_picker_visible(true);
        }
        station.settle();
        QQuickItem* panel = station.item(u"panel"_qs);
        ASSERT_NE(panel, nullptr) << c.width;
        EXPECT_EQ(panel->width(), c.panel_width) << c.width;
        EXPECT_EQ(panel->height(), c.panel_height) << c.width;
        // Only the fixed picker without its keyboard is tapped, which is the 1366 by 768 case. The
        // picker must stay open after the tap, because its down button is pressed next.
        if (fixed && !c.keyboard) {
            click_nth(station, u"FixedPickerRow"_qs, 0);
            ASSERT_FALSE(recorder.calls().empty()) << c.width;
            EXPECT_EQ(recorder.calls().back().name, u"fixed_weight_reload"_qs);
        }
        station.click(u"down_button"_qs);
        // One press from the top moves a full step, so twelve rows have to be long enough for the
        // step not to be cut short at the end.
        EXPECT_EQ(fixed ? root.fixed_picker_scroll() : root.product_picker_scroll(), -c.step);
    }
}

}  // namespace
}  // namespace native_test
