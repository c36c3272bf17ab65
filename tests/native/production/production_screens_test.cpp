// The weighing screen, the rail, the operator login and the PIN dialog in the real window on
// the offscreen platform: what each tap fires, what the size classes and languages change,
// and that an open login or PIN dialog lets nothing beneath be pressed.
#include "tests/native/support/station_fixture.h"

#include "native/weighing/tint_image_provider.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QImage>

#include <QQuickItem>

#include <algorithm>
#include <cmath>

namespace native_test {
namespace {

// A null item gives the marker "<missing>", so a comparison with an expected caption fails with a
// readable message, and a check for an empty text cannot pass because the item is absent. An item
// that exists but has no "text" property reads as an empty string.
QString text_of(QQuickItem* item) {
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// Maps the item's own rectangle, from (0, 0) to its width and height, into scene coordinates, so
// items with different parents can be compared with each other and with the window. The item is
// dereferenced unchecked: a test that may meet a missing item asserts on it first.
QRectF scene_rect(QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The table pairs a touch item with the full list of runtime calls its tap must make. The lists
// are compared whole, so a doubled or extra call fails just as a missing one does.
TEST(WeighingScreen, EachActionFiresItsCallback) {
    StationWindow station;
    RecordingRuntime runtime(station.root());
    // With no package in the box the close button takes no tap and a delete is refused before it
    // reaches a callback, so the table needs at least one package.
    station.root().set_box_package_count(1);
    station.settle();
    const std::pair<const char*, std::vector<QString>> taps[] = {
        {"PrintLabelTouch", {"print_button_clicked"}},
        {"RepeatTouch", {"reprint_button_clicked"}},
        {"CloseBoxTouch", {"close_box_button_clicked"}},
        {"DeleteLastTouch", {"delete_button_clicked"}},
        {"PalletSheetTouch", {"pallet_sheet_button_clicked"}},
        {"ProductSearchTouch", {"open_product_picker"}},
        {"MarkingDateTile", {"prepare_date_picker"}},
        {"BatchTile", {}},
    };
    for (const auto& [item, callbacks] : taps) {
        // The recorder keeps adding to one list, so it is emptied before each tap; otherwise the
        // second row would also see the first row's call.
        runtime.clear();
        station.click(QString::fromUtf8(item));
        EXPECT_EQ(runtime.names(), callbacks) << item;
        // The date and batch tiles open something over the screen. Both flags are lowered after
        // every tap, whichever it was, so that nothing left open can take the next one.
        station.root().set_date_picker_visible(false);
        station.root().set_batch_number_dialog_visible(false);
        station.settle();
    }
    // The loop lowers both flags right after its check and so cannot tell whether they were ever
    // raised. These second taps look at the flags themselves. For the batch tile this is the sole
    // evidence, since its tap makes no runtime call.
    station.click(QStringLiteral("MarkingDateTile"));
    EXPECT_TRUE(station.root().date_picker_visible());
    station.root().set_date_picker_visible(false);
    station.click(QStringLiteral("BatchTile"));
    EXPECT_TRUE(station.root().batch_number_dialog_visible());
}

TEST(WeighingScreen, ButtonsOfARunningOperationOrAnEmptyBoxTakeNoTaps) {
    StationWindow station;
    RecordingRuntime runtime(station.root());
    auto& root = station.root();
    // The three flags below hold back the repeat, pallet sheet and delete buttons. The close
    // button has no such flag here: what disables it is the count of 0.
    root.set_box_package_count(0);
    root.set_reprint_busy(true);
    root.set_pallet_sheet_busy(true);
    root.set_delete_pack_busy(true);
    station.settle();
    for (const char* item : {"CloseBoxTouch", "RepeatTouch", "PalletSheetTouch", "DeleteLastTouch"})
        station.click(QString::fromUtf8(item));
    EXPECT_TRUE(runtime.names().empty());
    // A screen reader hears each of them disabled, as it is drawn, and its press does nothing.
    const auto accessible = [&](const char* name) {
        // The interface belongs to Qt's accessibility cache, so the tests use the pointer without
        // deleting it. It is null when the object has no accessible side, which the loop below
        // asserts against.
        return QAccessible::queryAccessibleInterface(station.item(QString::fromUtf8(name)));
    };
    for (const char* item :
         {"CloseBoxButton", "RepeatButton", "PalletSheetButton", "DeleteLastButton"}) {
        QAccessibleInterface* button = accessible(item);
        // An assertion rather than an expectation: it leaves the test at once, because the next
        // lines dereference the pointer.
        ASSERT_NE(button, nullptr) << item;
        EXPECT_EQ(button->role(), QAccessible::Button) << item;
        EXPECT_FALSE(button->text(QAccessible::Name).isEmpty()) << item;
        EXPECT_TRUE(button->state().disabled) << item;
        // The press goes through the accessibility action, not through a tap on the touch item.
        // That is a second way into the button, so it has to be held back separately from the
        // pointer's.
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    EXPECT_TRUE(runtime.names().empty());
    // The counter-check: the flags are still up and the box still empty, yet the print button
    // stays enabled. A window that disabled everything would pass the loop above but not this
    // line.
    EXPECT_FALSE(accessible("PrintLabelButton")->state().disabled);
    // Just one flag is lowered. The box stays empty and the other two operations keep running, so
    // the repeat button is shown to depend on its own flag and not on the package count or its
    // neighbours.
    root.set_reprint_busy(false);
    station.settle();
    EXPECT_FALSE(accessible("RepeatButton")->state().disabled);
    station.click(QStringLiteral("RepeatTouch"));
    EXPECT_EQ(runtime.names(), std::vector<QString>{"reprint_button_clicked"});
}

TEST(WeighingScreen, TheSessionCardShowsTheCountersAndTheBoxFill) {
    StationWindow station;
    auto& root = station.root();
    // The fill bar is the ratio of the two counts: 4 of 10 gives 0.4 of the track. The comparison
    // allows half a pixel, as the track's width need not divide evenly.
    root.set_box_capacity(10);
    root.set_box_package_count(4);
    root.set_boxes_on_pallet(3);
    root.set_session_package_count(27);
    // A null article and 30 days are set while no product is chosen. The details line must stay
    // empty in spite of the 30, which shows that the product's id decides whether it is written at
    // all.
    root.set_product_article(QString());
    root.set_product_shelf_life_days(30);
    station.settle();
    EXPECT_EQ(text_of(station.item("BoxFillCount")), QStringLiteral("4 / 10"));
    const double track = station.item("BoxFillTrack")->width();
    EXPECT_NEAR(station.item("BoxFillBar")->width(), track * 0.4, 0.5);
    EXPECT_EQ(station.item("BoxFillBar")->property("color").value<QColor>(), QColor("#10b981"));
    // An overfull box: 12 of 10 would be 1.2 times the track, but the bar stops at the full width
    // and turns from green to red. The overflow is told by the colour and the text, not by the
    // length.
    root.set_box_package_count(12);
    station.settle();
    EXPECT_NEAR(station.item("BoxFillBar")->width(), track, 0.5);
    EXPECT_EQ(station.item("BoxFillBar")->property("color").value<QColor>(), QColor("#ef4444"));
    // A capacity of 0 means that none is known. The ratio cannot be formed, so the bar has width 0
    // although 12 packages are in the box, and the text puts a dash in place of the capacity.
    root.set_box_capacity(0);
    station.settle();
    EXPECT_EQ(text_of(station.item("BoxFillCount")), QStringLiteral("12 / —"));
    EXPECT_EQ(station.item("BoxFillBar")->width(), 0);
    EXPECT_EQ(station.item("PalletBoxesCounter")->property("value").toString(), "3");
    EXPECT_EQ(station.item("TotalPackagesCounter")->property("value").toString(), "27");
    // No product chosen: no article and no shelf life of one; a product without either shows
    // a dash, never a shelf life of 0 days.
    EXPECT_EQ(text_of(station.item("ProductDetailsText")), QString());
    // The id alone changes here; the article and the days are those set at the start. The missing
    // article becomes a dash while the 30 days appear, so each half of the line falls back on its
    // own.
    root.set_product_id(7);
    station.settle();
    EXPECT_EQ(text_of(station.item("ProductDetailsText")),
              QStringLiteral("АРТИКУЛ: —     СРОК ГОДНОСТИ: 30"));
    // The mirror case: an article is known and the shelf life is 0, so the dash moves to the other
    // half.
    root.set_product_shelf_life_days(0);
    root.set_product_article(u"A-17"_qs);
    station.settle();
    EXPECT_EQ(text_of(station.item("ProductDetailsText")),
              QStringLiteral("АРТИКУЛ: A-17     СРОК ГОДНОСТИ: —"));
}

TEST(WeighingScreen, SizeClassesPinTheSizesAndNothingOverlaps) {
    struct Case {
        int width, height;
        int digits, header, tiles, small_button;
        const char* date_caption;
    };
    // Width and height act apart. The first two rows stand one pixel on either side of 1120 by
    // 720. The 1024x768 row separates the two: it is narrow, so it keeps the 44 px digits and the
    // short date caption, but it is tall enough for the 82 px header, the 158 px tiles and the 80
    // px button.
    const Case cases[] = {
        {1119, 719, 44, 76, 140, 66, "ДАТА ПРОИЗВ."},
        {1120, 720, 58, 82, 158, 80, "ДАТА ПРОИЗВОДСТВА"},
        {1024, 768, 44, 82, 158, 80, "ДАТА ПРОИЗВ."},
        {1366, 768, 58, 82, 158, 80, "ДАТА ПРОИЗВОДСТВА"},
        {1920, 1080, 58, 82, 158, 80, "ДАТА ПРОИЗВОДСТВА"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // The size is given at construction, so each case builds a window of its own and no layout
        // state carries over from the size before.
        StationWindow station(c.width, c.height);
        EXPECT_EQ(station.item("GrossWeightTileValue")->property("font").value<QFont>().pixelSize(),
                  c.digits);
        EXPECT_EQ(station.item("WeighingHeader")->height(), c.header);
        EXPECT_EQ(station.item("WeightTilesRow")->height(), c.tiles);
        EXPECT_EQ(station.item("RepeatButton")->height(), c.small_button);
        EXPECT_EQ(station.item("MarkingDateTile")->property("title").toString(),
                  QString::fromUtf8(c.date_caption));

        const QRectF window(0, 0, c.width, c.height);
        const QRectF card = scene_rect(station.item("WeighingCard"));
        const QRectF actions = scene_rect(station.item("ActionColumn"));
        const QRectF stats = scene_rect(station.item("SessionStatsCard"));
        const QRectF rail = scene_rect(station.item("NavigationRail"));
        // Rectangles that merely share an edge do not count as intersecting, so neighbours may
        // touch; an overlap of any area fails.
        EXPECT_FALSE(card.intersects(actions));
        EXPECT_FALSE(rail.intersects(card));
        EXPECT_TRUE(window.contains(card));
        EXPECT_TRUE(window.contains(actions));
        // The floor follows the height class: 282 in a window lower than 720, 338 from there up.
        // It is a minimum, as the card may grow with the window, while the next check keeps its
        // bottom edge inside.
        EXPECT_GE(stats.height(), c.height < 720 ? 282 : 338);
        EXPECT_LE(stats.bottom(), c.height + 0.5) << "the statistics card is cut";
        EXPECT_TRUE(window.contains(scene_rect(station.item("NavFooter"))));
        // The exit entry must end at or above the top of the footer. Equal edges pass.
        EXPECT_LE(scene_rect(station.item("NavExitBox")).bottom(),
                  scene_rect(station.item("NavFooter")).top());
    }
}

TEST(NavigationRail, SlotsStackFromTheHeaderDownAtEveryWindowSize) {
    struct Box {
        double x, y, width, height;
    };
    // The y values are scene coordinates counted from the window's top. List and footer carry a
    // height because they vary with the window, and "scrolls" says whether the entries fit into
    // the list's height.
    struct Case {
        int width, height;
        double header_y, header_height, list_y, list_height, exit_y, footer_y, footer_height;
        bool scrolls;
        // Relative to the footer: the expanded card, or the compact tile, chip and button.
        std::vector<std::pair<const char*, Box>> blocks;
    };
    // Each row adds up to its window. For 1366x768 the header ends at 16 + 92 = 108, where the
    // list starts; the list ends at 108 + 424 = 532, 8 above the exit at 540; the footer ends at
    // 596 + 156 = 752, leaving 16 below it, the same as above the header. In the two low windows
    // the gap before the exit is 5 and the outer margin 8. When a height changes, every later y in
    // its row moves with it.
    const Case cases[] = {
        {1366, 768, 16, 92, 108, 424, 540, 596, 156, false, {{"NavStatusCard", {0, 12, 216, 132}}}},
        {1920,
         1080,
         16,
         92,
         108,
         736,
         852,
         908,
         156,
         false,
         {{"NavStatusCard", {0, 12, 240, 132}}}},
        {1024,
         768,
         12,
         72,
         84,
         478,
         570,
         626,
         130,
         false,
         {{"NavServerStatus", {0, 8, 34, 34}},
          {"NavStationNumber", {0, 48, 40, 24}},
          {"NavOperatorButton", {0, 78, 44, 44}}}},
        {1024,
         600,
         8,
         66,
         74,
         346,
         425,
         478,
         114,
         false,
         {{"NavServerStatus", {0, 5, 30, 30}},
          {"NavStationNumber", {0, 39, 40, 22}},
          {"NavOperatorButton", {0, 65, 44, 44}}}},
        // Too low for the seven entries (332 with the short spacing): the list scrolls.
        {1366, 500, 8, 66, 74, 232, 311, 364, 128, true, {{"NavStatusCard", {0, 8, 232, 112}}}},
    };
    // Both languages are held to the same numbers, so a longer or shorter caption must not move a
    // slot.
    for (const char* language : {"ru", "en"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << language);
            StationWindow station(c.width, c.height);
            station.root().set_language(QString::fromUtf8(language));
            station.settle();
            const QRectF header = scene_rect(station.item("NavRailHeaderBox"));
            EXPECT_EQ(header.y(), c.header_y);
            EXPECT_EQ(header.height(), c.header_height);
            QQuickItem* list = station.item("NavListFlickable");
            const QRectF list_box = scene_rect(list);
            EXPECT_EQ(list_box.y(), c.list_y);
            EXPECT_EQ(list_box.height(), c.list_height);
            EXPECT_EQ(list->property("interactive").toBool(), c.scrolls);
            // A lower bound for the entries' total height: 332 with the short spacing, 356
            // otherwise. It explains the scrolls column: at 1024x600 the list has 346 for 332 and
            // stands still, at 1366x500 it has 232 for 332 and must scroll.
            EXPECT_GE(list->property("contentHeight").toDouble(), c.height < 720 ? 332 : 356);
            EXPECT_EQ(scene_rect(station.item("NavExitBox")).y(), c.exit_y);
            const QRectF footer = scene_rect(station.item("NavFooter"));
            EXPECT_EQ(footer.y(), c.footer_y);
            EXPECT_EQ(footer.height(), c.footer_height);
            for (const auto& [name, box] : c.blocks) {
                QQuickItem* item = station.item(name);
                // The block names also tell which form of the rail is up: the card exists in the
                // expanded form and the compact form has none. A rail in the wrong form therefore
                // stops here, before the null item is used.
                ASSERT_NE(item, nullptr) << name;
                const QRectF r = scene_rect(item);
                // The footer's corner is subtracted, so the table's boxes hold wherever the footer
                // stands; its own position has already been checked above.
                EXPECT_EQ(QRectF(r.x() - footer.x(), r.y() - footer.y(), r.width(), r.height()),
                          QRectF(box.x, box.y, box.width, box.height))
                    << name;
                // The card stands whole inside the window.
                EXPECT_LE(r.bottom(), c.height) << name;
            }
        }
    }
}

// The station card at the rail's foot is drawn whole: its bottom border and both rounded
// bottom corners show, so the operator sees where the card (and its operator row) ends.
TEST(NavigationRail, TheStationCardIsDrawnWhole) {
    // All three sizes show the expanded rail, as the compact one has no card. The last is the low
    // window, where the card is 112 high instead of 132.
    const std::pair<int, int> sizes[] = {{1366, 768}, {1920, 1080}, {1366, 500}};
    // Anything darker than grey 245 counts as border, while white and nearly white count as
    // ground. This keeps the check free of the border's exact colour and tolerates some smoothing.
    const auto border_like = [](QRgb c) { return qGray(c) < 245; };
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        StationWindow station(w, h);
        station.root().set_operator_name(u"Пробный оператор"_qs);
        station.settle();
        QQuickItem* card = station.item("NavStatusCard");
        ASSERT_NE(card, nullptr);
        const QRectF r = scene_rect(card);
        // The table of slots pins the card's place, but this check states the reason: on a
        // fractional y a one pixel line is spread over two rows and each becomes paler.
        EXPECT_EQ(r.top(), std::round(r.top())) << "a card on a half pixel smears its borders";
        EXPECT_LE(r.bottom(), h);
        // The picture is indexed with scene coordinates as they are, which holds while one scene
        // unit is one pixel.
        const QImage picture = station.window().grabWindow();
        // The bottom edge is the coordinate just past the last row, so the row drawn last is one
        // less. At 1366x768 the card ends at 596 + 12 + 132 = 740 and its border is looked for in
        // row 739.
        const int bottom = static_cast<int>(std::ceil(r.bottom())) - 1;
        EXPECT_TRUE(border_like(picture.pixel(static_cast<int>(r.center().x()), bottom)))
            << "bottom border at y " << bottom;
        // Halfway along each rounded corner's arc (radius 12).
        const int inset = 3;
        // The middle of a quarter circle of radius 12 lies 12 x (1 - 0.707), about 3.5 px, in from
        // both sides, hence pixel 3 from the left and 3 up from the bottom row. A card cut off
        // below would show no arc there.
        EXPECT_TRUE(border_like(picture.pixel(static_cast<int>(r.left()) + inset, bottom - inset)))
            << "bottom left corner";
        // The right edge, too, is one past the last column, so 1 is taken off before the inset.
        // The left side needs no such step.
        EXPECT_TRUE(
            border_like(picture.pixel(static_cast<int>(r.right()) - 1 - inset, bottom - inset)))
            << "bottom right corner";
    }
}

TEST(NavigationRail, TheBrandRowAndTheTogglesOfBothForms) {
    StationWindow station(1366, 768);
    auto& root = station.root();
    const QRectF header = scene_rect(station.item("NavRailHeaderBox"));
    const QRectF logo = scene_rect(station.item("NavRailLogo"));
    // The logo is 44 high and starts 24 below the header's top, which centres it in the header's
    // 92: 24 + 44 + 24. The collapse button below has the same offset and height, so the two stand
    // on one line.
    EXPECT_EQ(logo, QRectF(header.x() + 1, header.y() + 24, 44, 44));
    QQuickItem* name = station.item("NavRailName");
    EXPECT_EQ(scene_rect(name).x(), header.x() + 56);
    // The terms come to 114 px. The width is fixed by the row and not by the text, so a longer
    // name cannot push the collapse button aside.
    EXPECT_EQ(name->width(), 224 - 46 - 44 - 20);
    const QFont font = name->property("font").value<QFont>();
    EXPECT_EQ(font.pixelSize(), 20);
    EXPECT_EQ(font.weight(), 800);
    EXPECT_EQ(text_of(name), QStringLiteral("Morvenkast"));
    const QRectF collapse = scene_rect(station.item("NavRailCollapse"));
    // A touch target of 44 px, like every other.
    EXPECT_EQ(collapse, QRectF(header.right() - 44, header.y() + 24, 44, 44));
    // The icon's name is read before the tap, while the expanded form is up, to be compared with
    // the icon the compact header shows afterwards.
    const QString collapse_icon = station.item("NavRailCollapse")->property("icon").toString();

    station.click("NavRailCollapse");
    station.settle();
    // The choice is kept in the root state. This width shows the expanded rail by itself, so the
    // compact form seen from here on comes from the tap alone.
    EXPECT_TRUE(root.nav_user_collapsed());
    EXPECT_FALSE(station.item("NavRailBrand")->isVisible());
    const QString expand_icon = station.item("NavRailHeader")->property("icon").toString();
    EXPECT_NE(expand_icon, collapse_icon);
    // An icon name is just a string, and a misspelt one would differ from the other and pass the
    // check above. Drawing both shows that each name leads to a real picture.
    for (const QString& icon : {expand_icon, collapse_icon})
        EXPECT_FALSE(weighing::render_icon(icon, Qt::black, 24).isNull()) << icon.toStdString();
    // The compact entries show no captions, yet screen readers hear each entry's name once:
    // the entry names itself and its pictogram is not read beside it.
    QAccessibleInterface* weighing_entry =
        QAccessible::queryAccessibleInterface(station.item("NavWeighingBox"));
    ASSERT_NE(weighing_entry, nullptr);
    EXPECT_EQ(weighing_entry->text(QAccessible::Name), QStringLiteral("Весовая станция"));
    // The entry must carry the name itself. A child with the same name would make a reader speak
    // it twice, so the direct children are searched for it.
    for (int i = 0; i < weighing_entry->childCount(); ++i)
        EXPECT_NE(weighing_entry->child(i)->text(QAccessible::Name),
                  QStringLiteral("Весовая станция"));

    // In the compact form the header itself is the button that expands the rail. The tap has to
    // bring back both the state and the brand row, so the round trip ends where it began.
    station.click("NavRailHeader");
    station.settle();
    EXPECT_FALSE(root.nav_user_collapsed());
    EXPECT_TRUE(station.item("NavRailBrand")->isVisible());
}

TEST(WeighingScreen, TheCardsBlocksStandAtItsInnerPadding) {
    struct Case {
        int width, height;
        double padding, title_x;
    };
    // Rail, page padding and the card's own padding: 16 below 1120 wide, 20 from there up.
    const Case cases[] = {
        {1024, 600, 16, 64 + 12 + 16},   {1024, 768, 16, 64 + 16 + 16},
        {1119, 768, 16, 64 + 16 + 16},   {1120, 720, 20, 72 + 24 + 20},
        {1366, 768, 20, 256 + 36 + 20},  {1600, 900, 20, 280 + 48 + 20},
        {1920, 1080, 20, 280 + 48 + 20},
    };
    // The title's x is an absolute sum, at 1366 for instance 256 + 36 + 20 = 312, and moves if the
    // rail, the page padding or the card's padding changes. The column's offset from the card
    // isolates the last of the three, so the two checks together show which part has shifted.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        StationWindow station(c.width, c.height);
        const QRectF card = scene_rect(station.item("WeighingCard"));
        EXPECT_EQ(scene_rect(station.item("WeighingTitle")).x(), c.title_x);
        const QRectF column = scene_rect(station.item("WeighingCardColumn"));
        EXPECT_EQ(column.x() - card.x(), c.padding);
        EXPECT_EQ(column.y() - card.y(), c.padding);
        // The tiles fill the card between its two paddings, so the row's width is checked against
        // the card and needs no number per window.
        EXPECT_EQ(scene_rect(station.item("WeightTilesRow")).width(), card.width() - 2 * c.padding);
    }
}

TEST(WeighingScreen, OnlyTheAutoPrintChipAndTheRailCaptionsFollowTheLanguage) {
    StationWindow station;
    auto& root = station.root();
    struct Case {
        const char* language;
        const char* off;
        const char* on;
        const char* server;
        const char* operator_caption;
    };
    const Case cases[] = {
        {"ru", "Автопечать по весу: выкл.", "Автопечать по весу: вкл.", "СЕРВЕР", "ОПЕРАТОР"},
        {"en", "Weight auto print: off", "Weight auto print: on", "SERVER", "OPERATOR"},
        {"de", "Gewichts-Autodruck: aus", "Gewichts-Autodruck: an", "SERVER", "BEDIENER"},
        {"uk", "Автодрук за вагою: вимк.", "Автодрук за вагою: увімк.", "СЕРВЕР", "ОПЕРАТОР"},
    };
    for (const auto& c : cases) {
        root.set_language(QString::fromUtf8(c.language));
        // The status text is filled on purpose while auto print is off: the chip must show the
        // language's "off" caption and ignore the status left standing.
        root.set_auto_print_enabled(false);
        root.set_auto_print_status(QStringLiteral("АВТОПЕЧАТЬ: ГОТОВА"));
        station.settle();
        EXPECT_EQ(station.item("AutoPrintStatusChip")->property("text").toString(),
                  QString::fromUtf8(c.off));
        // Switched on with an empty status, the chip falls back to the language's "on" caption. A
        // status that is not empty takes its place, as the steps after the loop show.
        root.set_auto_print_enabled(true);
        root.set_auto_print_status(QString());
        station.settle();
        EXPECT_EQ(station.item("AutoPrintStatusChip")->property("text").toString(),
                  QString::fromUtf8(c.on));
        EXPECT_EQ(text_of(station.item("NavStatusServerCaption")), QString::fromUtf8(c.server));
        EXPECT_EQ(text_of(station.item("NavStatusOperatorCaption")),
                  QString::fromUtf8(c.operator_caption));
        // The title keeps its one wording in all four languages, which is the other half of what
        // the test's name promises.
        EXPECT_EQ(text_of(station.item("WeighingTitle")), QStringLiteral("Весовая станция"));
    }
    // Auto print is still on from the loop, so the status replaces the caption. The language is
    // still the last one of the table, and the status is shown as given, not translated.
    root.set_auto_print_status(QStringLiteral("СНИМИТЕ ТОВАР"));
    root.set_weight_stable(true);
    station.settle();
    EXPECT_EQ(station.item("AutoPrintStatusChip")->property("text").toString(),
              QStringLiteral("СНИМИТЕ ТОВАР"));
    EXPECT_EQ(text_of(station.item("StabilityBadgeText")), QStringLiteral("СНИМИТЕ ТОВАР"));
    // An unstable weight removes the badge from the window altogether: the lookup gives null, not
    // a hidden item. A test that reads the badge must set the weight stable first.
    root.set_weight_stable(false);
    station.settle();
    EXPECT_EQ(station.item("StabilityBadge"), nullptr);
}

// WCAG contrast of two opaque colours.
double contrast(const QColor& a, const QColor& b) {
    // Each sRGB channel is made linear before the weights are applied, since the stored values do
    // not grow in step with light. Alpha plays no part, so a translucent colour has to be laid
    // over its ground first.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The larger luminance goes on top, so the order of the arguments does not matter and the
    // result is at least 1. Equal colours give 1; black and white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `colour` drawn over the white card the weighing screen's chips stand on.
QColor over_white(const QColor& colour) {
    const double a = colour.alphaF();
    // White is 1 in every channel, so the ground adds just 1 - a. A channel of 0.2 at alpha 0.1
    // becomes 0.02 + 0.9 = 0.92, and an opaque colour comes back unchanged.
    const auto mix = [a](double c) { return c * a + (1 - a); };
    return QColor::fromRgbF(mix(colour.redF()), mix(colour.greenF()), mix(colour.blueF()));
}

// The auto-print line, in the header's chip and under the gross weight: "stopped" is drawn as a
// warning, apart from the green of "ready", and each reads at 4.5:1 or better on the ground it
// is drawn on.
TEST(StabilityBadge, AStoppedPrinterIsAWarningAndEveryLineReadsAtFourAndAHalfToOne) {
    StationWindow station;
    auto& root = station.root();
    // The line under the gross weight is there only while the weight is stable, so every lookup in
    // the helpers below depends on this.
    root.set_weight_stable(true);
    root.set_auto_print_enabled(true);
    // The printer's own chip is put into its paused state here, because the stopped chip's ink is
    // compared with it further down.
    root.set_printer_ready(false);
    root.show_text("printer_status_text", u"printer_chip_paused_text");
    struct Drawn {
        QColor ink, ground;
    };
    // Sets the status by its text key, lets the window settle and reads the two colours as drawn.
    // It expects and returns an empty pair instead of asserting, since an assertion's bare return
    // does not fit a lambda with a result. Two empty colours are equal and have contrast 1, so the
    // caller's check fails as well.
    const auto drawn = [&](const char16_t* text) {
        root.show_text("auto_print_status", text);
        station.settle();
        QQuickItem* line = station.item("StabilityBadgeText");
        QQuickItem* ground = station.item("StabilityBadgeGround");
        EXPECT_NE(line, nullptr);
        EXPECT_NE(ground, nullptr);
        if (!line || !ground) return Drawn{};
        EXPECT_EQ(text_of(line), root.table_text(text));
        EXPECT_TRUE(ground->isVisible());
        return Drawn{line->property("color").value<QColor>(),
                     ground->property("color").value<QColor>()};
    };
    // Takes no text: it reads the chip as the last call of drawn left it, and so must follow that
    // call directly. The chip's face is laid over white before measuring, whereas the line's
    // ground above is taken as it is.
    const auto chip = [&] {
        QQuickItem* text = station.item("AutoPrintStatusChipText");
        QQuickItem* face = station.item("AutoPrintStatusChip");
        EXPECT_NE(text, nullptr);
        EXPECT_NE(face, nullptr);
        if (!text || !face) return Drawn{};
        EXPECT_EQ(text_of(text), root.auto_print_status());
        return Drawn{text->property("color").value<QColor>(),
                     over_white(face->property("color").value<QColor>())};
    };
    for (const char* language : {"ru", "en", "de"}) {
        SCOPED_TRACE(language);
        root.set_language(QString::fromUtf8(language));
        const Drawn ready = drawn(u"auto_print_ready_text");
        const Drawn ready_chip = chip();
        const Drawn stopped = drawn(u"auto_print_printer_stopped_text");
        const Drawn stopped_chip = chip();
        EXPECT_GE(contrast(ready_chip.ink, ready_chip.ground), 4.5)
            << ready_chip.ink.name().toStdString() << " on "
            << ready_chip.ground.name().toStdString();
        EXPECT_GE(contrast(stopped_chip.ink, stopped_chip.ground), 4.5)
            << stopped_chip.ink.name().toStdString() << " on "
            << stopped_chip.ground.name().toStdString();
        EXPECT_NE(stopped_chip.ink, ready_chip.ink);
        // The hue is tested by proportion, red more than twice green, so a shade may be tuned
        // without touching the test as long as it stays plainly red and passes the contrast check.
        EXPECT_GT(stopped_chip.ink.red(), stopped_chip.ink.green() * 2);
        // The chip warns in the ink of the paused printer's chip beside it.
        QQuickItem* printer_chip = station.item("PrinterStatusChipText");
        ASSERT_NE(printer_chip, nullptr);
        EXPECT_EQ(stopped_chip.ink, printer_chip->property("color").value<QColor>());
        EXPECT_GE(contrast(ready.ink, ready.ground), 4.5) << ready.ink.name().toStdString();
        EXPECT_GE(contrast(stopped.ink, stopped.ground), 4.5) << stopped.ink.name().toStdString();
        // A warning is red over a red ground, not the ready line's green.
        EXPECT_NE(stopped.ink, ready.ink);
        EXPECT_NE(stopped.ground, ready.ground);
        EXPECT_GT(stopped.ink.red(), stopped.ink.green() * 2) << stopped.ink.name().toStdString();
        EXPECT_GT(ready.ink.green(), ready.ink.red() * 2) << ready.ink.name().toStdString();
    }
}

TEST(NavigationRail, HighlightsTheShownPageAndTheOperatorRowLogsOut) {
    StationWindow station;
    RecordingRuntime runtime(station.root());
    auto& root = station.root();
    for (int page : {1, 2, 3, 4, 5}) {
        root.set_current_page(page);
        station.settle();
        // Pages 1 to 4 all light the settings entry, page 5 the fixed weight entry, and the
        // weighing entry stays dark for all five.
        EXPECT_EQ(station.item("NavSettingsBox")->property("current").toBool(), page <= 4);
        EXPECT_EQ(station.item("NavFixedWeightBox")->property("current").toBool(), page == 5);
        EXPECT_FALSE(station.item("NavWeighingBox")->property("current").toBool());
    }
    root.set_current_page(0);
    station.settle();
    station.click(QStringLiteral("NavStatusOperatorTouch"));
    // The recorder was not cleared after the page changes, so the exact list also shows that
    // switching pages made no runtime call.
    EXPECT_EQ(runtime.names(), std::vector<QString>{"logout_operator"});
    root.set_station_number(QStringLiteral("07"));
    root.set_operator_name(QStringLiteral("Анна"));
    station.settle();
    EXPECT_EQ(text_of(station.item("NavStatusStationValue")), QStringLiteral("07"));
    EXPECT_EQ(text_of(station.item("NavStatusOperatorName")), QStringLiteral("Анна"));
}

// The logout's wait covers the screen and says why in the window's language, with one way out;
// the pallet sheet's refusal offers to close the pallet without one. Each asks its own
// callback, and nothing beneath takes a tap meanwhile.
TEST(OperatorDialogs, TheLogoutsWaitAndThePalletsOfferAskTheirOwnCallbacks) {
    // This window has the compact rail, whose operator button is the one tapped beneath the dialog
    // below. It is also the low window, where a card is most likely to run past the edge.
    StationWindow station(1024, 600);
    RecordingRuntime runtime(station.root());
    auto& root = station.root();
    root.set_logout_waiting(true);
    station.settle();
    EXPECT_EQ(text_of(station.item("LogoutWaitDialogTitle")), QStringLiteral("Смена оператора"));
    ASSERT_NE(station.item("LogoutWaitDialogConfirm"), nullptr);
    // The confirm button exists but is hidden, which leaves cancelling as the one way out. The
    // lookup is asserted first, so a missing button is not mistaken for a hidden one.
    EXPECT_FALSE(station.item("LogoutWaitDialogConfirm")->isVisible());
    // The whole card, its button with it, lies inside the window.
    const QRectF window(0, 0, 1024, 600);
    const QRectF cancel = scene_rect(station.item("LogoutWaitDialogCancel"));
    EXPECT_TRUE(window.contains(scene_rect(station.item("LogoutWaitDialogCard"))));
    EXPECT_TRUE(scene_rect(station.item("LogoutWaitDialogCard")).contains(cancel));
    // On the compact rail this button asks for a logout. Under the wait the same tap must leave
    // the recorder empty, so a second logout cannot be started.
    station.click(QStringLiteral("NavOperatorTouch"));
    EXPECT_TRUE(runtime.names().empty());
    station.click(QStringLiteral("LogoutWaitDialogCancel"));
    EXPECT_EQ(runtime.names(), std::vector<QString>{"cancel_logout"});
    // The language changes while the wait is on screen, so its texts must follow at once and not
    // just the next time it opens.
    root.set_language(QStringLiteral("en"));
    station.settle();
    EXPECT_EQ(text_of(station.item("LogoutWaitDialogTitle")), QStringLiteral("Operator change"));
    EXPECT_EQ(text_of(station.item("LogoutWaitDialogCancel")), QStringLiteral("CANCEL CHANGE"));
    // The recorder merely notes the cancel, so the test ends the wait itself. Left up, it would
    // still cover the screen when the offer is tapped.
    root.set_logout_waiting(false);
    root.set_language(QStringLiteral("ru"));

    runtime.clear();
    root.set_pallet_close_offer(QStringLiteral("не назначен шаблон паллетного листа"));
    station.settle();
    // The reason passed in opens the text and the dialog may add words of its own after it, so
    // just the beginning is compared.
    EXPECT_TRUE(text_of(station.item("PalletCloseOfferText"))
                    .startsWith(QStringLiteral("не назначен шаблон паллетного листа")));
    station.click(QStringLiteral("PalletCloseOfferCancel"));
    // Declining is settled within the window: the offer's text becomes empty, which closes it, and
    // the runtime hears nothing. That is why the offer is set anew before the confirm button is
    // tried.
    EXPECT_TRUE(runtime.names().empty());
    EXPECT_TRUE(root.pallet_close_offer().isEmpty());
    root.set_pallet_close_offer(QStringLiteral("не назначен шаблон паллетного листа"));
    station.settle();
    station.click(QStringLiteral("PalletCloseOfferConfirm"));
    EXPECT_EQ(runtime.names(), std::vector<QString>{"close_pallet_without_sheet"});
    // The close takes the offer away itself: refused while a print runs, the offer stays.
    EXPECT_FALSE(root.pallet_close_offer().isEmpty());
    root.set_pallet_close_offer(QString());
}

TEST(NavigationRail, TheCompactRailShowsTheStationAndTheOperatorButton) {
    StationWindow station(1024, 768);
    RecordingRuntime runtime(station.root());
    station.root().set_station_number(QStringLiteral("12"));
    station.settle();
    // The expanded card is absent in this form, not merely hidden; the station number and the
    // operator button take its place.
    EXPECT_EQ(station.item("NavStatusCard"), nullptr);
    EXPECT_EQ(text_of(station.item("NavStationNumberText")), QStringLiteral("12"));
    station.click(QStringLiteral("NavOperatorTouch"));
    EXPECT_EQ(runtime.names(), std::vector<QString>{"logout_operator"});
    station.click(QStringLiteral("NavProductsBox"));
    // The recorder still holds the logout from the tap before, so the last entry is compared and
    // not the whole list.
    EXPECT_EQ(runtime.names().back(), QStringLiteral("show_product_catalog"));
}

// Builds the list of maps that the login's rows are made from. The name doubles as the id, so
// names within one list should differ; the short code stays empty and no row is marked as current.
QVariantList operators(std::initializer_list<std::pair<const char*, bool>> rows) {
    QVariantList out;
    for (auto [name, pin] : rows) {
        out.push_back(QVariantMap{{"name", QString::fromUtf8(name)},
                                  {"short_code", QString()},
                                  {"id", QString::fromUtf8(name)},
                                  {"has_pin", pin},
                                  {"current", false}});
    }
    return out;
}

TEST(OperatorLogin, RowsChooseTheOperatorAndAnEmptyListOffersToGoOn) {
    StationWindow station;
    RecordingRuntime runtime(station.root());
    auto& root = station.root();
    root.set_operator_rows(operators({{"Иван", false}, {"Анна", true}}));
    root.set_operator_login_visible(true);
    station.settle();
    EXPECT_EQ(station.item("ContinueWithoutOperatorButton")->isVisible(), false);
    // Rows are numbered from 0, so this is the second operator, and the call carries the same
    // index 1 as its one argument.
    station.click(QStringLiteral("OperatorRowTouch1"));
    // The count is asserted because the next lines index into the calls. It also rules out a tap
    // that was reported twice.
    ASSERT_EQ(runtime.calls().size(), 1u);
    EXPECT_EQ(runtime.calls()[0].name, QStringLiteral("select_operator"));
    EXPECT_EQ(runtime.calls()[0].args, QVariantList{1});

    // Nothing beneath the login takes a tap.
    runtime.clear();
    // The tap is aimed at the place where the products entry lies beneath the login. With no login
    // open, the same entry asks for the product catalogue.
    station.click_at(station.centre("NavProductsBox"));
    EXPECT_TRUE(runtime.names().empty());

    // With an empty list there is no row to tap, so the button hidden a moment ago is now the way
    // into the station.
    root.set_operator_rows({});
    station.settle();
    station.click(QStringLiteral("ContinueWithoutOperatorButton"));
    EXPECT_EQ(runtime.names(), std::vector<QString>{"continue_without_operator"});
    // The login card shows the same error text as the PIN dialog, so a failure is seen there even
    // when no PIN was asked for.
    root.set_pin_error_text(QStringLiteral("Вход не выполнен"));
    station.settle();
    EXPECT_TRUE(station.item("OperatorLoginError")->isVisible());

    // The card's title speaks the language of its exit caption; a tap on the exit ends the
    // station.
    struct Said {
        const char* language;
        const char* exit;
        const char* title;
    };
    // Russian stands last, so the window is back in its first language when the exit is tapped.
    for (const Said& c :
         {Said{"en", "Exit", "Select an operator"}, Said{"de", "Beenden", "Bediener auswählen"},
          Said{"uk", "Вийти", "Виберіть оператора"}, Said{"ru", "Выйти", "Выберите оператора"}}) {
        root.set_language(QString::fromUtf8(c.language));
        station.settle();
        EXPECT_EQ(text_of(station.item("OperatorLoginExitButtonCaption")),
                  QString::fromUtf8(c.exit));
        EXPECT_EQ(text_of(station.item("OperatorLoginTitle")), QString::fromUtf8(c.title));
    }
    runtime.clear();
    station.click(QStringLiteral("OperatorLoginExitButton"));
    EXPECT_EQ(runtime.names(), std::vector<QString>{"request_exit"});
}

// The card's padding and spacing and the rows' height follow the window's height alone: a
// narrow but tall window keeps the roomy card, a wide but low one gets the tight card.
TEST(OperatorLogin, TheCardTightensOnlyInALowWindow) {
    struct Case {
        int w, h;
        QRectF card;
        double pad, gap, row;
    };
    // The card is centred: at 1366x768 it stands at (1366 - 760) / 2 = 303 and (768 - 700) / 2 =
    // 34. In the two low windows its height is the window's less 24, so 600 gives 576 with 12
    // above and below. The pair 1366x700 and 1366x768 differs in height alone and shows that the
    // height decides the padding, the gap and the row.
    const Case cases[] = {
        {1024, 600, {132, 12, 760, 576}, 22, 10, 64},
        {1024, 768, {132, 34, 760, 700}, 32, 16, 76},
        {1280, 800, {260, 50, 760, 700}, 32, 16, 76},
        {1366, 700, {303, 12, 760, 676}, 22, 10, 64},
        {1366, 768, {303, 34, 760, 700}, 32, 16, 76},
        {1920, 1080, {440, 120, 1040, 840}, 32, 16, 76},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        StationWindow station(c.w, c.h);
        auto& root = station.root();
        root.set_operator_rows(operators({{"Иван", false}, {"Анна", true}}));
        root.set_operator_login_visible(true);
        station.settle();
        QQuickItem* card = station.item("OperatorLoginCard");
        QQuickItem* list = station.item("OperatorList");
        QQuickItem* exit = station.item("OperatorLoginExitButton");
        QQuickItem* row = station.item("OperatorRowTouch0");
        ASSERT_TRUE(card && list && exit && row);
        EXPECT_EQ(scene_rect(card), c.card);
        // Measured from the card's own corner, so the sums below need just the padding, the gap
        // and the fixed heights, and not the card's place in the window.
        const QRectF area = list->mapRectToItem(card, QRectF(0, 0, list->width(), list->height()));
        // The button counts with a height of 60 from its top edge, whatever height the item itself
        // reports.
        const QRectF button = exit->mapRectToItem(card, QRectF(0, 0, exit->width(), 60));
        EXPECT_EQ(area.left(), c.pad);
        EXPECT_EQ(area.width(), c.card.width() - 2 * c.pad);
        // From the top come padding, 64 for the head and a gap; from the bottom padding, the 60 px
        // button and a gap; the list takes what is left. At 1024x600 it runs from 22 + 64 + 10 =
        // 96 to 576 - 22 - 60 - 10 = 484.
        EXPECT_EQ(area.top(), c.pad + 64 + c.gap);
        EXPECT_EQ(button.bottom(), c.card.height() - c.pad);
        EXPECT_EQ(area.bottom(), button.top() - c.gap);
        EXPECT_EQ(row->height(), c.row);
    }
}

TEST(PinDialog, KeysTypeTheDigitsAndSignInSendsThemWithTheOperator) {
    StationWindow station;
    RecordingRuntime runtime(station.root());
    auto& root = station.root();
    root.set_operator_login_visible(true);
    // The recorder does not carry out a selection, so the test sets the state a chosen operator
    // would leave. The index is what the sign-in sends along later.
    root.set_selected_operator_index(1);
    root.set_selected_operator_name(QStringLiteral("Анна"));
    root.set_pin_dialog_visible(true);
    station.settle();
    EXPECT_EQ(text_of(station.item("PinOperatorName")), QStringLiteral("Анна"));
    // Without digits sign-in does nothing.
    station.click(QStringLiteral("PinSubmitButton"));
    EXPECT_TRUE(runtime.names().empty());
    // The clear key in the middle drops 1, 2 and 9, so 4 and 0 remain. The entry is text, not a
    // number: a 0 is a digit like the others and counts towards the two.
    for (const char* key : {"PinKey1", "PinKey2", "PinKey9", "PinClearKey", "PinKey4", "PinKey0"})
        station.click(QString::fromUtf8(key));
    EXPECT_EQ(root.pin_entry(), QStringLiteral("40"));
    EXPECT_EQ(text_of(station.item("PinStatusLine")), QStringLiteral("Введено цифр: 2"));
    EXPECT_NE(station.item("PinDot1"), nullptr);
    // The last row's two keys are equally wide.
    EXPECT_EQ(station.item("PinClearKey")->width(), station.item("PinKey0")->width());

    station.click(QStringLiteral("PinSubmitButton"));
    ASSERT_EQ(runtime.calls().size(), 1u);
    EXPECT_EQ(runtime.calls()[0].name, QStringLiteral("submit_operator_pin"));
    // The operator's index comes first, then the PIN as a string, which keeps leading zeros. The
    // outer parentheses are needed because the macro would otherwise split the list at its comma.
    EXPECT_EQ(runtime.calls()[0].args, (QVariantList{1, QStringLiteral("40")}));

    // While the check runs the keys are deaf; the login beneath takes nothing either.
    runtime.clear();
    // The entry must survive the check unchanged. The status line gives up the digit count for the
    // progress text, and both a digit key and a second sign-in are ignored, so one PIN is not sent
    // twice.
    root.set_operator_login_busy(true);
    station.settle();
    station.click(QStringLiteral("PinKey5"));
    station.click(QStringLiteral("PinSubmitButton"));
    EXPECT_EQ(root.pin_entry(), QStringLiteral("40"));
    EXPECT_EQ(text_of(station.item("PinStatusLine")), QStringLiteral("Проверка PIN…"));
    EXPECT_TRUE(runtime.names().empty());

    root.set_operator_login_busy(false);
    root.set_pin_error_text(QStringLiteral("Неверный PIN"));
    station.settle();
    EXPECT_EQ(text_of(station.item("PinErrorText")), QStringLiteral("Неверный PIN"));
    // Cancelling empties the entry and the error along with closing the dialog, so neither is
    // waiting for the next operator. The login stays open: the tap goes back one step, not past
    // the login.
    station.click(QStringLiteral("PinCancelButton"));
    EXPECT_FALSE(root.pin_dialog_visible());
    EXPECT_EQ(root.pin_entry(), QString());
    EXPECT_EQ(root.pin_error_text(), QString());
    EXPECT_TRUE(root.operator_login_visible());
}

// The PIN card and the login card beneath it speak the station's language, as their exit does.
TEST(PinDialog, SpeaksTheStationsLanguage) {
    StationWindow station;
    RecordingRuntime runtime(station.root());
    auto& root = station.root();
    root.set_operator_login_visible(true);
    root.set_selected_operator_index(0);
    root.set_pin_dialog_visible(true);
    struct Said {
        const char* language;
        const char16_t *title, *hint, *digits, *clear, *cancel, *login, *card_title;
    };
    const Said cases[] = {
        {"ru", u"Введите PIN", u"Коснитесь цифровой клавиши", u"Введено цифр: 1", u"ОЧИСТИТЬ",
         u"ОТМЕНА", u"ВОЙТИ", u"Выберите оператора"},
        {"en", u"Enter PIN", u"Tap a digit key", u"Digits entered: 1", u"CLEAR", u"CANCEL",
         u"LOG IN", u"Select an operator"},
        {"de", u"PIN eingeben", u"Tippen Sie auf eine Zifferntaste", u"Eingegebene Ziffern: 1",
         u"LÖSCHEN", u"ABBRECHEN", u"ANMELDEN", u"Bediener auswählen"},
    };
    for (const Said& c : cases) {
        SCOPED_TRACE(c.language);
        root.set_language(QString::fromUtf8(c.language));
        // The hint shows only while nothing is typed, so the entry is emptied before each
        // language. The single tap on 7 below then gives the count of 1 the table expects.
        root.set_pin_entry(QString());
        station.settle();
        EXPECT_EQ(text_of(station.item("PinDialogTitle")), QString::fromUtf16(c.title));
        EXPECT_EQ(text_of(station.item("PinStatusLine")), QString::fromUtf16(c.hint));
        EXPECT_EQ(station.item("PinClearKey")->property("text").toString(),
                  QString::fromUtf16(c.clear));
        EXPECT_EQ(station.item("PinCancelButton")->property("text").toString(),
                  QString::fromUtf16(c.cancel));
        EXPECT_EQ(station.item("PinSubmitButton")->property("text").toString(),
                  QString::fromUtf16(c.login));
        EXPECT_EQ(text_of(station.item("OperatorLoginTitle")), QString::fromUtf16(c.card_title));
        // One digit switches the status line from the hint to the count in the same language. The
        // clear key then empties the entry again, which also proves that it is found by its role
        // and not by its caption.
        station.click(QStringLiteral("PinKey7"));
        EXPECT_EQ(text_of(station.item("PinStatusLine")), QString::fromUtf16(c.digits));
        // The clear key still clears, whatever its caption reads.
        station.click(QStringLiteral("PinClearKey"));
        EXPECT_EQ(root.pin_entry(), QString());
    }
}

}  // namespace
}  // namespace native_test

namespace native_test {
namespace {

// Works on the root state alone, without a window: the methods the buttons call are called
// directly, and handlers installed by name take the place of the runtime.
TEST(WeighingButtons, EachButtonStartsItsActionAndTheProductFieldGuardsTheBox) {
    weighing::RootState root;
    std::vector<QString> fired;
    for (const char16_t* name :
         {u"print_pack", u"reprint_last", u"close_box", u"pallet_sheet", u"catalog_page"}) {
        // Each handler notes the name it was installed under. The name is captured by value, as
        // the loop variable changes, while the list is shared by reference so that the order of
        // the calls across handlers is kept.
        root.install(name, [&fired, name](const QVariantList&) {
            fired.push_back(QString::fromUtf16(name));
            return QVariant();
        });
    }
    // The methods and the handlers go by different names: reprint_button_clicked, for one, ends in
    // reprint_last. The comparison checks both this pairing and the order.
    root.print_button_clicked();
    root.reprint_button_clicked();
    root.close_box_button_clicked();
    root.pallet_sheet_button_clicked();
    EXPECT_EQ(fired,
              (std::vector<QString>{"print_pack", "reprint_last", "close_box", "pallet_sheet"}));
    // An empty box has nothing to delete: refused at once, without the question.
    root.set_box_package_count(0);
    root.delete_button_clicked();
    EXPECT_FALSE(root.delete_pack_dialog_visible());
    EXPECT_TRUE(root.alert_visible());
    EXPECT_EQ(root.alert_text(), QStringLiteral("В текущем коробе нет упаковок для удаления"));
    // The alert is lowered by hand so that the check after the next delete tells whether that call
    // raised one. With one package the question appears instead of the refusal.
    root.set_alert_visible(false);
    root.set_box_package_count(1);
    root.delete_button_clicked();
    EXPECT_TRUE(root.delete_pack_dialog_visible());
    EXPECT_FALSE(root.alert_visible());
    root.set_delete_pack_dialog_visible(false);

    fired.clear();
    root.set_language(QStringLiteral("de"));
    // Packages in the box block a change of product, and the alert comes in the language set just
    // above.
    root.set_box_package_count(2);
    root.open_product_picker();
    EXPECT_EQ(root.alert_text(),
              QStringLiteral("Schließen Sie vor dem Produktwechsel den aktuellen Karton."));
    // The first obstacle is removed before the second is set up: with the box empty, the message
    // can only come from the switch still running.
    root.set_box_package_count(0);
    root.set_product_switching(true);
    root.open_product_picker();
    EXPECT_EQ(root.alert_text(),
              QStringLiteral("Warten Sie, bis der aktuelle Vorgang abgeschlossen ist."));
    // These two checks cover both refusals at once: neither opened the picker nor asked for a
    // catalogue page.
    EXPECT_FALSE(root.product_picker_visible());
    EXPECT_TRUE(fired.empty());

    root.set_product_switching(false);
    // A leftover search text is planted so that the empty query checked below proves that opening
    // clears it, and is not merely the starting value.
    root.set_product_picker_query(QStringLiteral("old"));
    root.open_product_picker();
    EXPECT_TRUE(root.product_picker_visible());
    EXPECT_TRUE(root.picker_keyboard_visible());
    EXPECT_EQ(root.product_picker_query(), QString());
    EXPECT_EQ(root.keyboard_layout(), 1);
    // A successful opening asks for the catalogue page exactly once; the list was empty up to
    // here, as the refused attempts left nothing in it.
    EXPECT_EQ(fired, std::vector<QString>{"catalog_page"});
}

}  // namespace
}  // namespace native_test
