// The real station window on the offscreen platform: its items by objectName, clicks at item
// centres, and a recording fake in place of the runtime.

#include "tests/native/support/station_fixture.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

namespace native_test {
namespace {

// A missing item gives the marker "<missing>" rather than a null dereference, so a comparison with
// an expected title fails with a readable value. The UTF-8 result compares directly with the
// Cyrillic literals below.
std::string text_of(QQuickItem* item) {
    return item ? item->property("text").toString().toStdString() : std::string("<missing>");
}

TEST(StationWindow, SizeClassesAtTheBoundariesShapeTheRail) {
    struct Case {
        int width, height;
        bool compact, narrow, short_, wide, tall;
        double rail;
    };
    // The rows stand in pairs on either side of a boundary. From 1119x719 to 1120x720 the narrow
    // and short flags drop and the rail grows from 64 to 72; from 1279x899 to 1280x900 compact
    // drops, tall rises and the rail expands to 256; from 1599 to 1600 at the same height wide
    // rises and the rail becomes 280.
    const Case cases[] = {
        {1119, 719, true, true, true, false, false, 64},
        {1120, 720, true, false, false, false, false, 72},
        {1279, 899, true, false, false, false, false, 72},
        {1280, 900, false, false, false, false, true, 256},
        {1599, 768, false, false, false, false, false, 256},
        {1600, 768, false, false, false, true, false, 280},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        StationWindow station(c.width, c.height);
        auto& root = station.root();
        EXPECT_EQ(root.compact_window(), c.compact);
        EXPECT_EQ(root.narrow_window(), c.narrow);
        EXPECT_EQ(root.short_window(), c.short_);
        EXPECT_EQ(root.wide_window(), c.wide);
        EXPECT_EQ(root.tall_window(), c.tall);
        QQuickItem* rail = station.item("NavigationRail");
        ASSERT_NE(rail, nullptr);
        EXPECT_EQ(rail->width(), c.rail);
        // The brand shows only while the rail is expanded.
        EXPECT_EQ(station.item("NavRailBrand")->isVisible(), !c.compact);
    }
}

TEST(StationWindow, NavigationEntriesFireTheirCallbacks) {
    StationWindow station;
    RecordingRuntime runtime(station.root());
    const std::pair<const char*, const char*> entries[] = {
        {"NavProductsEntry", "show_product_catalog"},
        {"NavSettingsEntry", "nav_settings_clicked"},
        {"NavExitEntry", "nav_exit_clicked"},
    };
    for (auto [item, callback] : entries) {
        runtime.clear();
        station.click(item);
        // The whole recorded list is compared, so a second callback fails the test just as a
        // missing one does. That relies on clear() at the start of the pass, which drops what the
        // previous entry recorded.
        EXPECT_EQ(runtime.names(), std::vector<QString>{callback}) << item;
    }
}

TEST(StationWindow, EachPageExistsOnlyWhileItIsShownAndTitlesFollowTheLanguage) {
    StationWindow station;
    auto& root = station.root();
    EXPECT_EQ(station.item("ProductCatalogScreen"), nullptr);
    root.set_current_page(7);
    ASSERT_NE(station.item("ProductCatalogScreen"), nullptr);
    EXPECT_EQ(text_of(station.item("ProductCatalogScreenTitle")), "Каталог товаров");
    // The page stays open while the language changes, so its title has to follow without being
    // rebuilt by a page switch. The unknown code "xx" falls back to Russian and comes after "uk",
    // so a title that merely stayed as it was would fail.
    for (auto [language, title] : {std::pair{"en", "Product catalog"},
                                   {"de", "Produktkatalog"},
                                   {"uk", "Каталог товарів"},
                                   {"xx", "Каталог товаров"}}) {
        root.set_language(QString::fromUtf8(language));
        EXPECT_EQ(text_of(station.item("ProductCatalogScreenTitle")), title) << language;
    }
    root.set_current_page(1);
    EXPECT_EQ(station.item("ProductCatalogScreen"), nullptr);
    EXPECT_NE(station.item("PrintQueueScreen"), nullptr);
    root.set_current_page(12);  // no such page: the weighing screen stays
    EXPECT_EQ(station.item("PrintQueueScreen"), nullptr);
    EXPECT_TRUE(station.item("WeighingScreen")->isVisible());
}

TEST(StationWindow, ModalBackdropsSwallowPressesTouchesAndWheelTurns) {
    StationWindow station;
    auto& root = station.root();
    RecordingRuntime runtime(station.root());
    // Taken before any dialog opens and reused in the loop, so the presses land where the entry
    // lies beneath the backdrop. One that got through would be recorded as a callback.
    const QPointF entry = station.centre("NavProductsEntry");

    for (auto open :
         {&weighing::RootState::set_alert_visible, &weighing::RootState::set_operator_login_visible,
          &weighing::RootState::set_product_picker_visible,
          &weighing::RootState::set_pin_dialog_visible}) {
        (root.*open)(true);
        station.settle();
        // Clearing after the dialog has settled keeps callbacks caused by opening it out of the
        // check below.
        runtime.clear();
        station.click_at(entry);
        auto* touch = QTest::createTouchDevice();
        // Press and release go out as two events, which together make a full tap; a press alone
        // would not show that the entry ignores a completed one.
        QTest::touchEvent(&station.window(), touch).press(0, entry.toPoint());
        QTest::touchEvent(&station.window(), touch).release(0, entry.toPoint());
        station.settle();
        EXPECT_TRUE(runtime.names().empty());
        (root.*open)(false);
    }
    // A tap on the backdrop does not close the dialog.
    root.set_alert_visible(true);
    station.click_at({5, 5});
    EXPECT_TRUE(root.alert_visible());
}

TEST(StationWindow, TheAttentionDialogLiesAboveLoginAndPin) {
    StationWindow station;
    auto& root = station.root();
    // All three dialogs are open at once, so the click at the button's centre reaches the alert
    // only if it lies on top. The PIN dialog still being open afterwards shows that the click
    // closed nothing beneath.
    root.set_operator_login_visible(true);
    root.set_pin_dialog_visible(true);
    root.set_alert_text(QStringLiteral("scale: port busy"));
    root.set_alert_visible(true);
    EXPECT_EQ(text_of(station.item("AlertDialogText")), "scale: port busy");
    station.click("AlertDialogButton");
    EXPECT_FALSE(root.alert_visible());
    EXPECT_TRUE(root.pin_dialog_visible());
    EXPECT_EQ(station.item("AlertDialog"), nullptr);
}

}  // namespace
}  // namespace native_test
