// The catalogue's and the product picker's handlers with the tick, on a real database.
#include "core/persisted/screen_products.h"
#include "native/native_runtime/catalogue/catalogue_handlers.h"
#include "native/native_runtime/catalogue/product_texts.h"
#include "native/native_runtime/frame/calendar.h"
#include "native/native_runtime/production/status_header.h"
#include "native/native_ui/fixed_weight_products.h"
#include "tests/native/catalogue/catalogue_fixture.h"

namespace native_test {
namespace {

using native_runtime::CatalogSearch;
using native_runtime::CatalogueMessage;

// Collects the "name" of each row in list order, so a test can compare a whole list at once. A row
// without that key adds an empty string rather than being skipped.
QStringList names(const QVariantList& rows) {
    QStringList out;
    for (const auto& row : rows) out << row.toMap().value("name").toString();
    return out;
}

// Adds search-and-wait helpers for the two product lists, the catalogue and the picker, which have
// separate busy marks and separate rows. A test that must look at the state while a search still
// runs calls the root directly instead.
class CatalogueHandlers : public CatalogueRuntime {
  protected:
    bool catalogue_idle() { return !root.catalog_busy(); }
    bool picker_idle() { return !root.product_picker_busy(); }
    // Types a catalogue search and ticks until its busy mark drops. The ASSERT leaves only this
    // helper when the wait runs out, so the calling test goes on to its own checks.
    void search(const QString& text) {
        root.catalog_search(text);
        ASSERT_TRUE(tick_until([&] { return catalogue_idle(); }));
    }
    // The same for the picker, whose search is the root's catalog_page; it waits on the picker's
    // own mark, since an idle catalogue says nothing about the picker.
    void pick(const QString& text) {
        root.catalog_page(text);
        ASSERT_TRUE(tick_until([&] { return picker_idle(); }));
    }
};

TEST_F(CatalogueHandlers, SearchStoresTheTextAsTypedAndMatchesAnyCaseAndYo) {
    root.set_current_page(7);
    // A limit of 150 stands for pages loaded earlier; the search must put it back to the first
    // fifty.
    root.set_catalog_limit(150);
    root.catalog_search(u"  ежик 1"_qs);
    // No tick has run yet, so the query, limit, busy mark and status below are set by the call
    // itself. The leading blanks stay in the stored query, though the fourteen matches show that
    // they do not take part in matching.
    EXPECT_EQ(root.catalog_query(), u"  ежик 1"_qs);
    EXPECT_EQ(root.catalog_limit(), 50);
    EXPECT_TRUE(root.catalog_busy());
    EXPECT_EQ(root.catalog_status(), u"Поиск в локальном каталоге…"_qs);
    ASSERT_TRUE(tick_until([&] { return catalogue_idle(); }));
    // Ёжик 10, 100, 110, 115, ... 190: fourteen of them (multiples of 3 are milk).
    EXPECT_EQ(root.catalog_total(), 14);
    EXPECT_EQ(names(root.catalog_rows()).first(), u"Ёжик 10"_qs);
    EXPECT_EQ(root.catalog_status(), u"Загружено 14 из 14"_qs);
    EXPECT_FALSE(root.catalog_has_more());
    EXPECT_FALSE(root.catalog_failed());
    const QVariantMap row = root.catalog_rows().first().toMap();
    // The detail line is built from the article and the shelf life: product 10 has article A10 and
    // keeps for 10 days.
    EXPECT_EQ(row.value("detail").toString(), u"арт. A10 · срок 10 дн."_qs);
    EXPECT_EQ(row.value("product_id").toInt(), 10);

    // A catalogue answer leaves the picker's rows alone.
    root.set_product_picker_rows(QVariantList{QVariantMap{{"name", u"kept"_qs}}});
    // Every third of the 300 products is milk, hence 100 matches; the marker row set above must
    // still be the picker's only one afterwards.
    search(u"МОЛОКО"_qs);
    EXPECT_EQ(root.catalog_total(), 100);
    EXPECT_EQ(names(root.product_picker_rows()), QStringList{u"kept"_qs});
    // A text of blanks filters nothing, so the total is the whole catalogue.
    search(u"   "_qs);
    EXPECT_EQ(root.catalog_total(), native_test::kProducts);
}

// Rows already on screen change language with the window without another read; the product
// names and articles from the server stay as they came.
TEST_F(CatalogueHandlers, ALanguageChangeRewritesTheShownRowsWithoutAnotherRead) {
    root.set_current_page(7);
    search(u"ежик 1"_qs);
    // The picker gets rows of its own, because the language change has to rewrite both lists.
    pick(u"ежик 1"_qs);
    ASSERT_EQ(root.catalog_rows().size(), 14);
    ASSERT_FALSE(root.product_picker_rows().isEmpty());
    struct Case {
        const char* language;
        const char16_t* detail;
        const char16_t* status;
    };
    // The rows were loaded in Russian, and Russian comes last, so the loop also checks the way
    // back from another language. The counts, the article and the product name stay equal in all
    // four cases.
    const Case cases[] = {
        {"en", u"art. A10 · shelf life 10 d", u"Loaded 14 of 14"},
        {"de", u"Art. A10 · Haltbarkeit 10 T.", u"14 von 14 geladen"},
        {"uk", u"арт. A10 · термін 10 дн.", u"Завантажено 14 з 14"},
        {"ru", u"арт. A10 · срок 10 дн.", u"Загружено 14 из 14"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // No tick follows the change: the rows must be rewritten by the time this call returns,
        // and the busy marks below show that no read was started for it.
        root.set_language(QString::fromUtf8(c.language));
        EXPECT_FALSE(root.catalog_busy());
        EXPECT_FALSE(root.product_picker_busy());
        ASSERT_EQ(root.catalog_rows().size(), 14);
        const QVariantMap row = root.catalog_rows().first().toMap();
        EXPECT_EQ(row.value("name").toString(), u"Ёжик 10"_qs);
        EXPECT_EQ(row.value("detail").toString(), QString::fromUtf16(c.detail));
        EXPECT_EQ(root.catalog_status(), QString::fromUtf16(c.status));
        const QVariantMap picked = root.product_picker_rows().first().toMap();
        // Only the first word of the picker's detail is compared, for example "art." or "Art.", so
        // the check does not depend on the rest of that line.
        EXPECT_TRUE(picked.value("detail").toString().startsWith(
            QString::fromUtf16(c.detail).section(u' ', 0, 0)))
            << picked.value("detail").toString().toStdString();
    }
}

TEST_F(CatalogueHandlers, NextPagesGrowByFiftyUpToTheTotalAndANewSearchStartsOver) {
    root.set_current_page(7);
    // Of 300 products 100 are milk; of the 60 multiples of five 20 are milk already, which leaves
    // 40 named Ёжик and 160 named Item.
    search(u"item"_qs);  // 160 products
    ASSERT_EQ(root.catalog_total(), 160);
    EXPECT_EQ(root.catalog_rows().size(), 50);
    EXPECT_TRUE(root.catalog_has_more());
    // The limit grows from 50 to 100 and 150; the next step would be 200 and is cut to the total
    // of 160.
    const int expected[] = {100, 150, 160};
    for (int rows : expected) {
        root.set_catalog_failed(true);  // the next page clears an earlier failure
        root.catalog_next_page();
        // The failure mark and the status change at once, before the page has been read.
        EXPECT_FALSE(root.catalog_failed());
        EXPECT_EQ(root.catalog_status(), u"Загрузка следующей части каталога…"_qs);
        ASSERT_TRUE(tick_until([&] { return catalogue_idle(); }));
        EXPECT_EQ(root.catalog_limit(), rows);
        EXPECT_EQ(root.catalog_rows().size(), rows);
    }
    EXPECT_FALSE(root.catalog_has_more());
    // A marker text: a page request that started anything would replace it with the loading
    // status.
    root.set_catalog_status(u"kept"_qs);
    root.catalog_next_page();  // everything shows: nothing changes
    EXPECT_FALSE(root.catalog_busy());
    EXPECT_EQ(root.catalog_status(), u"kept"_qs);
    // The same text searched again counts as a new search, so the 160 loaded rows go back to
    // fifty.
    search(u"item"_qs);
    EXPECT_EQ(root.catalog_rows().size(), 50);
    // Reading the page again keeps the rows the operator had loaded.
    root.set_catalog_limit(120);
    // Unlike a search, a plain read uses the limit as it stands, here 120 and not a multiple of
    // fifty.
    root.read_catalog();
    EXPECT_EQ(root.catalog_status(), u"Чтение локального каталога…"_qs);
    ASSERT_TRUE(tick_until([&] { return catalogue_idle(); }));
    EXPECT_EQ(root.catalog_rows().size(), 120);
}

TEST_F(CatalogueHandlers, ASearchWhileOneRunsIsHeldAndOnlyTheNewestAnswerShows) {
    root.set_current_page(7);
    // Three searches go out without a tick between them, so the first cannot have been answered
    // when the others arrive.
    root.catalog_search(u"item"_qs);
    root.catalog_search(u"ёжик"_qs);
    root.catalog_search(u"молоко 2"_qs);
    // One load runs; the two later requests fold into one follow-up.
    EXPECT_TRUE(runtime.guards.products.in_flight);
    EXPECT_TRUE(runtime.guards.products.pending);
    int updates = 0;
    // Counts how often the rows are replaced. It is connected after the three calls, so only
    // answers handled by the ticks below are counted.
    QObject::connect(&root, &weighing::RootState::catalog_rowsChanged, [&] { ++updates; });
    // The busy mark has to stay up through the first, outdated answer; if it dropped there, the
    // wait would end before the follow-up had brought its rows.
    ASSERT_TRUE(tick_until([&] { return catalogue_idle(); }));
    EXPECT_EQ(updates, 1);  // the stale answer never reached the screen
    EXPECT_EQ(root.catalog_query(), u"молоко 2"_qs);
    // Молоко 24, 27 and 2xx: 2, 24, 27, 201..297 by threes.
    for (const auto& name : names(root.catalog_rows()))
        EXPECT_TRUE(name.startsWith(u"Молоко 2"_qs));
    // The follow-up has ended as well, so the guard is free for the next load.
    EXPECT_FALSE(runtime.guards.products.in_flight);
}

TEST_F(CatalogueHandlers, AFailedReadSaysSoAndKeepsTheRowsShown) {
    root.set_current_page(7);
    search(u"ёжик 1"_qs);
    ASSERT_EQ(root.catalog_rows().size(), 14);
    pick(u"ёжик 1"_qs);
    // With the table renamed, the reads of both the catalogue and the picker fail, while the rows
    // already on screen came from earlier good reads.
    exec("ALTER TABLE nomenclature RENAME TO nomenclature_gone");
    search(u"item"_qs);
    EXPECT_TRUE(root.catalog_failed());
    EXPECT_EQ(root.catalog_status(), u"Ошибка чтения каталога"_qs);
    EXPECT_TRUE(root.alert_visible());
    EXPECT_TRUE(root.alert_text().startsWith(u"Каталог товаров: "_qs))
        << root.alert_text().toStdString();
    EXPECT_EQ(root.catalog_rows().size(), 14);
    // Hides the catalogue's alert before the picker fails in turn. The two alerts differ in their
    // opening words, which tell the operator which list could not be read.
    root.set_alert_visible(false);
    pick(u"item"_qs);
    EXPECT_TRUE(root.alert_text().startsWith(u"Поиск товаров: "_qs))
        << root.alert_text().toStdString();
    EXPECT_EQ(root.product_picker_rows().size(), 14);
}

TEST_F(CatalogueHandlers, AProductCardShowsTheRowItWasOpenedFrom) {
    root.set_current_page(7);
    search(u"A7"_qs);  // A7, A70..A79 and A700.. do not exist: 11 rows
    const QVariantList rows = root.catalog_rows();
    // Looks for the position of product 7 instead of assuming it, since the card opens by row
    // index. Should the product be missing, -1 remains and the ASSERT below ends the test.
    int index = -1;
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].toMap().value("product_id").toInt() == 7) index = i;
    ASSERT_GE(index, 0);
    // The load fills the card of its first product already; clear it to see what a tap does.
    EXPECT_EQ(root.card_product_id(), 7);
    root.set_card_product_id(0);
    // One index before the first row and one just past the last: both must leave the card as it
    // was, with product 0.
    for (int bad : {-1, static_cast<int>(rows.size())}) {
        root.open_product_card(bad);
        EXPECT_EQ(root.card_product_id(), 0);
    }
    root.open_product_card(index);
    EXPECT_EQ(root.card_product_id(), 7);
    EXPECT_EQ(root.card_name(), u"Item 7"_qs);
    EXPECT_EQ(root.card_article(), u"A7"_qs);
    EXPECT_EQ(root.card_mode(), u"Фиксированный"_qs);
    EXPECT_EQ(root.card_fixed_weight(), u"0.500 кг"_qs);
    EXPECT_EQ(root.card_package_container(), u"лоток"_qs);
    EXPECT_EQ(root.card_package_tare(), u"12 г"_qs);
    EXPECT_EQ(root.card_box_tare(), u"250 г"_qs);
    EXPECT_EQ(root.card_box_packages(), u"6 шт."_qs);
    // A template is shown by its name and number; the box has no template, so the card says so in
    // words instead.
    EXPECT_EQ(root.card_package_template(), u"Упаковка 58x40 · #1"_qs);
    EXPECT_EQ(root.card_box_template(), u"Не назначен"_qs);
    EXPECT_EQ(root.card_extra_data(), u"a: 5 · b: —"_qs);
    // The next load keeps the card's product selected and shown.
    search(u"A7"_qs);
    EXPECT_EQ(root.card_product_id(), 7);
}

TEST_F(CatalogueHandlers, PickerSearchesOnceForABurstAndDropsStaleAnswers) {
    root.catalog_page(u"м"_qs);
    root.catalog_page(u"мо"_qs);
    root.catalog_page(u"мол"_qs);
    EXPECT_TRUE(root.product_picker_busy());
    // The counter must end at one: the three searches typed in a row give a single change of rows,
    // the one for "мол".
    int updates = 0;
    QObject::connect(&root, &weighing::RootState::product_picker_rowsChanged, [&] { ++updates; });
    // The operator scrolls while the search runs; new rows must bring the list back to its top, or
    // it would open somewhere in the middle.
    root.set_product_picker_scroll(-300);
    ASSERT_TRUE(tick_until([&] { return picker_idle(); }));
    EXPECT_EQ(updates, 1);
    // A hundred products match, and the picker takes the first fifty of them.
    EXPECT_EQ(root.product_picker_rows().size(), 50);
    EXPECT_EQ(root.product_picker_scroll(), 0);
    for (const auto& name : names(root.product_picker_rows()))
        EXPECT_TRUE(name.startsWith(u"Молоко"_qs));

    // An answer of an older search is dropped whole.
    runtime.sender().send(
        CatalogueMessage{CatalogSearch{std::vector<native_ui::NativeProduct>{}, 1}});
    // The message just sent holds an empty product list, so applying it would leave no rows in
    // place of the fifty.
    runtime.tick();
    EXPECT_EQ(root.product_picker_rows().size(), 50);
}

TEST_F(CatalogueHandlers, ChoosingAProductMakesItCurrentAndClosesThePicker) {
    pick(u"A7"_qs);
    root.set_product_picker_visible(true);
    root.set_picker_keyboard_visible(true);
    const QVariantList rows = root.product_picker_rows();
    ASSERT_EQ(rows.first().toMap().value("product_id").toInt(), 7);
    root.select_product(0);
    // The mark rises within the call, before any answer, and this is what makes the second choice
    // below wait.
    EXPECT_TRUE(root.product_switching());
    // A second choice while the first runs waits.
    root.select_product(1);
    EXPECT_EQ(root.alert_text(), root.wait_operation_text());
    root.set_alert_visible(false);
    // Everything checked from here on arrives with the answer: the product's fields, the box
    // capacity and the closing of the picker with its keyboard.
    ASSERT_TRUE(tick_until([&] { return !root.product_switching(); }));
    EXPECT_EQ(root.product_id(), 7);
    EXPECT_EQ(root.product_name(), u"Item 7"_qs);
    EXPECT_EQ(root.product_article(), u"A7"_qs);
    EXPECT_EQ(root.product_shelf_life_days(), 7);
    // The tare of 12 g shown on the product card is kept here in kilograms, 12 / 1000 = 0.012.
    EXPECT_DOUBLE_EQ(root.product_tare_kg(), 0.012);
    EXPECT_EQ(root.box_capacity(), 6);
    EXPECT_FALSE(root.product_picker_visible());
    EXPECT_FALSE(root.picker_keyboard_visible());
    // The runtime keeps its own record of the choice beside the screen's fields, and the two must
    // agree. The ASSERT below guards the access to the record after it.
    EXPECT_EQ(runtime.selected_product_id, 7);
    ASSERT_TRUE(runtime.selected_product_record);
    EXPECT_EQ(runtime.selected_product_record->templates_pack_label, 1);

    // The product already current only closes the picker.
    pick(u"A7"_qs);
    root.set_product_picker_visible(true);
    root.select_product(0);
    EXPECT_FALSE(root.product_switching());
    EXPECT_FALSE(root.product_picker_visible());

    // Packs in the box of the current product block a change, on screen and in the database.
    root.set_box_package_count(1);
    root.select_product(1);
    EXPECT_EQ(root.alert_text(), root.close_box_first_text());
    EXPECT_FALSE(root.product_switching());
    // Now the other way round: the screen counts no packs, while the database holds an open box
    // with three. The refusal then names the box and its count.
    root.set_box_package_count(0);
    open_box(7, 3, "0100031");
    root.select_product(1);
    ASSERT_TRUE(tick_until([&] { return !root.product_switching(); }));
    EXPECT_EQ(root.alert_text(), u"Перед сменой товара закройте короб 0100031 (упаковок: 3)"_qs);
    EXPECT_EQ(root.product_id(), 7);

    // Neither index points at one of the eleven rows found for "A7", so no change may start.
    for (int bad : {-1, 99}) {
        root.select_product(bad);
        EXPECT_FALSE(root.product_switching());
    }
}

TEST_F(CatalogueHandlers, AnAnswerForAnOutdatedChoiceIsNotApplied) {
    pick(u"A7"_qs);
    root.select_product(0);
    // The change for product 7 is still running at this point, so its answer finds a different
    // product selected from the one it was asked for.
    runtime.selected_product_id = 3;  // another choice landed meanwhile
    ASSERT_TRUE(tick_until([&] { return !root.product_switching(); }));
    // The mark still drops and the operator is told to repeat the action; the product's data does
    // not reach the screen.
    EXPECT_EQ(root.toast_text(), u"Выбор товара изменился; повторите действие"_qs);
    EXPECT_NE(root.product_id(), 7);
}

// After a restart (the runtime's data folder read again, as at start-up) each screen shows the
// product its operator chose on it, whatever box another screen left open, or none when nothing
// was chosen on it or its product left the catalogue; a screen without a product prints nothing
// by itself.
TEST_F(CatalogueHandlers, AfterARestartEachScreenShowsTheProductChosenOnItOrNone) {
    const auto& kept = *runtime.services->station->persisted();
    // Replays the start-up on another runtime: the kept choices are read first, because both loads
    // need the one of their screen. The services are those of the fixture's runtime, so the same
    // data is read again, while `next` and its screen start empty.
    const auto restart = [&](native_runtime::NativeRuntime& next) {
        const auto choices = native_runtime::kept_screen_choices(*runtime.services);
        auto state = native_ui::load_workstation_state(*runtime.services, choices.weighing);
        ASSERT_TRUE(state) << state.error().text;
        native_runtime::status_header(next, *state, false, native_runtime::local_today());
        auto fixed =
            native_ui::load_fixed_weight_products(*runtime.services, choices.fixed_weight, {});
        ASSERT_TRUE(fixed) << fixed.error().text;
        next.fixed_tasks.selected_fixed_product_id = fixed->selected_id;
    };

    // Nothing chosen anywhere, an open box of the fixed-weight product: no screen takes it.
    open_box(7, 1, "0100050");
    {
        // The screen is declared before the runtime built on it, so it is destroyed after it; each
        // restart below gets a new pair.
        weighing::RootState screen;
        native_runtime::NativeRuntime next(screen, nullptr, native_runtime::Switches{});
        restart(next);
        EXPECT_EQ(next.selected_product_id, std::nullopt);
        EXPECT_EQ(screen.product_id(), 0);
        EXPECT_EQ(screen.product_name(), u"Выберите товар"_qs);
        EXPECT_EQ(screen.box_package_count(), 0);
        EXPECT_EQ(next.fixed_tasks.selected_fixed_product_id, std::nullopt);
    }

    // The weighing screen's operator chooses product 29 (its box of two packs closed again), the
    // fixed-weight screen's product 7, whose box stays open.
    exec("UPDATE boxes SET status = 'Closed'");
    pick(u"A29"_qs);
    root.select_product(0);
    ASSERT_TRUE(tick_until([&] { return !root.product_switching(); }));
    ASSERT_EQ(root.product_id(), 29);
    open_box(29, 2, "0100044");
    exec("UPDATE boxes SET status = 'Closed' WHERE number = '0100044'");
    root.set_current_page(5);
    root.load_fixed_weight();
    ASSERT_TRUE(tick_until([&] { return !root.fixed_busy(); }));
    const auto rows = root.fixed_product_rows();
    // Product 7 is the only fixed-weight product, so row 0 in the call below is that product.
    ASSERT_EQ(rows.size(), 1);
    root.fixed_weight_reload(0);
    ASSERT_TRUE(tick_until([&] { return !root.fixed_busy(); }));
    open_box(7, 1, "0100051");
    // A restart sees only what has been stored, so the test waits until both choices can be read
    // back, each under its own screen.
    ASSERT_TRUE(tick_until([&] {
        return persisted::chosen_product(kept, persisted::kWeighingScreen) == 29 &&
               persisted::chosen_product(kept, persisted::kFixedWeightScreen) == 7;
    }));
    {
        weighing::RootState screen;
        native_runtime::NativeRuntime next(screen, nullptr, native_runtime::Switches{});
        restart(next);
        EXPECT_EQ(next.selected_product_id, 29);
        EXPECT_EQ(screen.product_name(), u"Item 29"_qs);
        // Product 7 has an open box with one pack at this moment; a count of 1 here would mean
        // that the other screen's box had been taken.
        EXPECT_EQ(screen.box_package_count(), 0) << "its own box is closed";
        EXPECT_EQ(screen.product_picker_rows().first().toMap().value("product_id").toInt(), 29);
        EXPECT_EQ(next.fixed_tasks.selected_fixed_product_id, 7);
    }

    // Its box open, the weighing screen's product shows it after the restart.
    exec("UPDATE boxes SET status = 'Open' WHERE number = '0100044'");
    {
        weighing::RootState screen;
        native_runtime::NativeRuntime next(screen, nullptr, native_runtime::Switches{});
        restart(next);
        EXPECT_EQ(next.selected_product_id, 29);
        EXPECT_EQ(screen.box_package_count(), 2);
        EXPECT_EQ(screen.box_number(), u"0100044"_qs);
    }

    // Both products gone from the catalogue: both screens start without one.
    exec("DELETE FROM pack; DELETE FROM boxes; DELETE FROM nomenclature WHERE id IN (7, 29)");
    {
        weighing::RootState screen;
        native_runtime::NativeRuntime next(screen, nullptr, native_runtime::Switches{});
        restart(next);
        EXPECT_EQ(next.selected_product_id, std::nullopt);
        EXPECT_EQ(screen.product_id(), 0);
        EXPECT_EQ(next.fixed_tasks.selected_fixed_product_id, std::nullopt);
    }
}

TEST(CatalogueWithoutBackEnd, SearchesSaySoAndChoicesDoNothing) {
    weighing::RootState root;
    native_runtime::NativeRuntime runtime(root, nullptr, native_runtime::Switches{});
    // Set before the handlers are installed and with no back end started, so no answer can arrive
    // later: every result below must be there without a tick.
    runtime.mode = native_runtime::Mode::ui_only;
    native_runtime::install_handlers(runtime);
    // Raised by hand to tell the two calls apart: the search leaves the mark up, the read takes it
    // down.
    root.set_catalog_busy(true);
    root.catalog_search(u"x"_qs);
    EXPECT_TRUE(root.catalog_failed());
    EXPECT_TRUE(root.catalog_busy());  // the search leaves the busy mark as it was
    EXPECT_EQ(root.catalog_status(), u"Нативный runtime не подключен"_qs);
    root.read_catalog();
    EXPECT_FALSE(root.catalog_busy());
    root.catalog_page(u"x"_qs);
    EXPECT_FALSE(root.product_picker_busy());
    root.select_product(0);
    EXPECT_FALSE(root.product_switching());
}

TEST(ProductPickerOpening, RefusesWithPacksInTheBoxOrAChangeRunningElseOpensEmpty) {
    // One state of the screen before the picker is opened, and what opening it must give. Where an
    // alert is expected the layout is not checked, so its 0 means nothing there.
    struct Case {
        int packs;
        bool switching;
        const char* language;
        const char16_t* alert;  // null: opens
        int layout;
        // The names it lists: its keyboard takes their alphabet, whatever the language.
        std::vector<const char16_t*> names = {};
    };
    // The first case has both obstacles, and the packs' alert wins. A count of -1 does not block,
    // only a positive one does. Layout 1 needs exactly "en" or "de" and no Cyrillic name in the
    // list: one "Молоко 3,2%" is enough for layout 0, while digits and empty names decide nothing.
    const Case cases[] = {
        {1, true, "ru", u"Перед сменой товара закройте текущий короб.", 0},
        {0, true, "ru", u"Дождитесь завершения текущей операции.", 0},
        {0, false, "en", nullptr, 1},
        {0, false, "de", nullptr, 1},
        {0, false, "EN", nullptr, 0},
        {-1, false, "uk", nullptr, 0},
        {0, false, "en", nullptr, 0, {u"Сыр Российский 45%", u"Milk 3.2%", u"Колбаса"}},
        {0, false, "de", nullptr, 0, {u"Молоко 3,2%"}},
        // A Cyrillic window keeps its alphabet over Latin names.
        {0, false, "ru", nullptr, 0, {u"Cheddar", u"Gouda 48%"}},
        {0, false, "en", nullptr, 1, {u"12345", u""}},
    };
    for (const auto& c : cases) {
        weighing::RootState root;
        QStringList searches;
        // Stands in for the real search handler and records the text of each call, so the case
        // needs no runtime or database.
        root.install(u"catalog_page", [&](const QVariantList& args) {
            searches << args.value(0).toString();
            return QVariant();
        });
        root.set_language(QString::fromUtf8(c.language));
        root.set_box_package_count(c.packs);
        root.set_product_switching(c.switching);
        // The old query, the scroll and the shift key are set to values that opening must reset;
        // with fresh defaults the checks below would pass even if nothing were reset.
        root.set_product_picker_query(u"old"_qs);
        root.set_product_picker_scroll(-40);
        root.set_keyboard_shift(true);
        QVariantList rows;
        for (const char16_t* name : c.names)
            rows.push_back(QVariantMap{{u"name"_qs, QString::fromUtf16(name)}});
        root.set_product_picker_rows(rows);
        root.open_product_picker();
        if (c.alert) {
            EXPECT_EQ(root.alert_text(), QString::fromUtf16(c.alert));
            EXPECT_TRUE(root.alert_visible());
            EXPECT_FALSE(root.product_picker_visible());
            // A refused opening must not start a search either.
            EXPECT_TRUE(searches.isEmpty());
            continue;
        }
        EXPECT_TRUE(root.product_picker_visible());
        EXPECT_EQ(root.product_picker_query(), QString());
        EXPECT_EQ(root.product_picker_scroll(), 0);
        EXPECT_TRUE(root.picker_keyboard_visible());
        EXPECT_EQ(root.keyboard_layout(), c.layout) << c.language;
        EXPECT_FALSE(root.keyboard_shift());
        // Exactly one search with an empty text, which fills the list before the operator types.
        EXPECT_EQ(searches, QStringList{QString()});
    }
}

}  // namespace
}  // namespace native_test
