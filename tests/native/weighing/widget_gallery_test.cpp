// The shared widgets on their own: looks by state, what they report, and what screen readers
// see of them.

#include "tests/native/support/station_fixture.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include <utility>

namespace weighing {
namespace {

// Loads small QML scenes from inline text and checks the widgets in them by size, colour,
// accessible name and role, and reaction to input. Items are looked up by objectName, and a
// widget's inner parts are mostly reached by the outer name plus a suffix, as in toggleTrack or
// hostKeypad. Where a widget reports something, its signal handler changes a property on the
// scene's root, which the test reads back through the gallery's window. Every test builds its own
// gallery, so these counters start afresh and no state passes between tests.
QAccessibleInterface* accessible(native_test::WidgetGallery& gallery, const QString& name) {
    QQuickItem* item = gallery.item(name);
    // Null means either that no item has this name or that the item has no accessible interface.
    // Qt keeps the interface in its own cache, so callers must not delete it.
    return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
}

// The disabled faces share their handlers with the enabled ones, so a press that slips through a
// disabled face shows up as a count of 2 instead of 1.
TEST(WidgetGallery, ButtonFacesAnswerAsButtonsWithTheirLabel) {
    native_test::WidgetGallery gallery(R"(
        width: 600; height: 400
        property int toggles: 0
        property int segments: 0
        Column {
            width: 400
            ToggleRow {
                objectName: "toggle"; width: 400
                label: "Печать этикеток"; state_text: "ВКЛ"; checked: true
                onToggled: toggles++
            }
            ToggleRow {
                objectName: "off_toggle"; width: 400; enabled: false
                label: "Звук"; state_text: "ВЫКЛ"
                onToggled: toggles++
            }
            SegmentButton {
                objectName: "segment"; width: 200; text: "TCP"; selected: true
                onClicked: segments++
            }
            SegmentButton {
                objectName: "off_segment"; width: 200; text: "COM"; enabled: false
                onClicked: segments++
            }
        })",
                                       600, 400);
    struct Case {
        const char16_t* name;
        const char16_t* label;
        bool enabled;
    };
    // A toggle's accessible name joins label and state with a colon, so a screen reader hears
    // both, while a segment is named by its text alone.
    const Case cases[] = {
        {u"toggle", u"Печать этикеток: ВКЛ", true},
        {u"off_toggle", u"Звук: ВЫКЛ", false},
        {u"segment", u"TCP", true},
        {u"off_segment", u"COM", false},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        QAccessibleInterface* face = accessible(gallery, name);
        // Must stop the test here, because the lines below dereference the pointer.
        ASSERT_NE(face, nullptr) << name.toStdString();
        EXPECT_EQ(face->role(), QAccessible::Button) << name.toStdString();
        EXPECT_EQ(face->text(QAccessible::Name), QString::fromUtf16(c.label));
        // Qt 6.4 hands no disabled state of a QML item to screen readers; the face itself
        // refuses the press.
        EXPECT_EQ(gallery.item(name)->isEnabled(), c.enabled) << name.toStdString();
        // Disabled faces are clicked too; the totals after the loop prove that they stayed silent.
        gallery.click(name);
    }
    EXPECT_EQ(gallery.window().property("toggles").toInt(), 1);
    EXPECT_EQ(gallery.window().property("segments").toInt(), 1);
    EXPECT_EQ(gallery.item(u"toggle"_qs)->height(), 48);
    EXPECT_EQ(gallery.item(u"segment"_qs)->height(), 44);
    // The scene sets checked on the first toggle, which gives the green track. The second is
    // disabled and leaves checked unset, so its grey is tested for both conditions together.
    EXPECT_EQ(gallery.item(u"toggleTrack"_qs)->property("color").value<QColor>(),
              QColor(u"#059669"_qs));
    EXPECT_EQ(gallery.item(u"off_toggleTrack"_qs)->property("color").value<QColor>(),
              QColor(u"#d4d4d4"_qs));
}

// Keys, arrows and action buttons are push buttons named by their captions; the captions stay
// readable inside them, and the bridge's press acts like a tap.
TEST(WidgetGallery, KeysAndArrowsArePushButtonsNamedByTheirCaptions) {
    // The disabled arrow is switched off through enabled_flag, not through the item's own enabled
    // property. It shares the presses counter with the key and the other arrow.
    native_test::WidgetGallery gallery(R"(
        width: 600; height: 400
        property int presses: 0
        Row {
            KeypadKey { objectName: "key"; width: 80; text: "7"; onClicked: presses++ }
            ScrollArrowButton { objectName: "arrow"; width: 56; height: 56; text: "▲"; onClicked: presses++ }
            ScrollArrowButton {
                objectName: "off_arrow"; width: 56; height: 56; text: "▼"; enabled_flag: false
                onClicked: presses++
            }
            ActionButton { objectName: "action"; caption: "ГОТОВО" }
            LargeActionButton { objectName: "large"; width: 140; text: "ПО ВЕСУ"; selected: true }
        })",
                                       600, 400);
    const std::pair<const char16_t*, const char16_t*> faces[] = {
        {u"key", u"7"}, {u"arrow", u"▲"}, {u"action", u"ГОТОВО"}, {u"large", u"ПО ВЕСУ"}};
    for (const auto& [name, shown] : faces) {
        const QString face_name = QString::fromUtf16(name);
        QAccessibleInterface* face = accessible(gallery, face_name);
        ASSERT_NE(face, nullptr) << face_name.toStdString();
        EXPECT_EQ(face->role(), QAccessible::Button) << face_name.toStdString();
        EXPECT_EQ(face->text(QAccessible::Name), QString::fromUtf16(shown));
        // The caption is a separate item, named after its button plus "Caption", and must stay
        // visible to screen readers as static text although the button already carries the same
        // words as its name.
        QAccessibleInterface* caption = accessible(gallery, face_name + u"Caption"_qs);
        ASSERT_NE(caption, nullptr) << face_name.toStdString();
        EXPECT_EQ(caption->role(), QAccessible::StaticText);
    }
    EXPECT_EQ(accessible(gallery, u"keyCaption"_qs)->text(QAccessible::Name), u"7"_qs);
    gallery.click(u"key"_qs);
    gallery.click(u"arrow"_qs);
    gallery.click(u"off_arrow"_qs);
    // One press from the key and one from the upper arrow; the disabled arrow adds nothing.
    EXPECT_EQ(gallery.window().property("presses").toInt(), 2);
    // The bridge's press reaches an enabled face only.
    for (const char16_t* name : {u"key", u"off_arrow"})
        accessible(gallery, QString::fromUtf16(name))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
    // The accessible press on the key takes the count from 2 to 3. A 4 would mean that the
    // disabled arrow also reacted to it.
    EXPECT_EQ(gallery.window().property("presses").toInt(), 3);
    // The scene gives no height to the key or the two action buttons, so these are the widgets'
    // own default heights.
    EXPECT_EQ(gallery.item(u"key"_qs)->height(), 56);
    EXPECT_EQ(gallery.item(u"action"_qs)->height(), 48);
    // Just a lower bound, since the scene sets no width and the room a caption takes varies with
    // the font.
    EXPECT_GE(gallery.item(u"action"_qs)->width(), 112);
    EXPECT_EQ(gallery.item(u"large"_qs)->height(), 52);
}

// Separates text set by the program from text typed by the user: edited must fire for typing
// alone, or code that fills the field would be told of its own change.
TEST(WidgetGallery, KeypadFieldReportsTypingAndItsKeyboardButton) {
    native_test::WidgetGallery gallery(R"(
        width: 600; height: 400
        property int edits: 0
        property int keypads: 0
        KeypadField {
            objectName: "host"; width: 320; label: "IP-адрес принтера"
            placeholder: "192.168.0.10"; hint: "Порт 9100"
            onEdited: edits++
            onKeypad_clicked: keypads++
        })",
                                       600, 400);
    QQuickItem* field = gallery.item(u"host"_qs);
    ASSERT_NE(field, nullptr);
    // Fills the field from outside, as a program would; the count below must still be 0.
    field->setProperty("text", u"10.0.0.1"_qs);
    EXPECT_EQ(gallery.window().property("edits").toInt(), 0);

    gallery.click(u"hostFieldInput"_qs);
    QTest::keyClick(&gallery.window(), Qt::Key_End);
    QTest::keyClick(&gallery.window(), Qt::Key_5);
    EXPECT_EQ(field->property("text").toString(), u"10.0.0.15"_qs);
    EXPECT_EQ(gallery.window().property("edits").toInt(), 1);

    QAccessibleInterface* keypad = accessible(gallery, u"hostKeypad"_qs);
    ASSERT_NE(keypad, nullptr);
    EXPECT_EQ(keypad->role(), QAccessible::Button);
    // The keyboard button takes the field's label as its name, which tells a screen reader user
    // which field it belongs to.
    EXPECT_EQ(keypad->text(QAccessible::Name), u"IP-адрес принтера"_qs);
    gallery.click(u"hostKeypad"_qs);
    EXPECT_EQ(gallery.window().property("keypads").toInt(), 1);
    EXPECT_EQ(gallery.item(u"hostKeypad"_qs)->width(), 46);
    // The input part gets 320 - 52 = 268: the 46 of the keyboard button and 6 more are taken off
    // the full width.
    EXPECT_EQ(gallery.item(u"hostField"_qs)->width(), 320 - 52);
}

TEST(WidgetGallery, StatusBadgeColoursFollowItsState) {
    native_test::WidgetGallery gallery(R"(
        width: 600; height: 400
        Column {
            StatusBadge { objectName: "plain"; width: 200; text: "Нет данных" }
            StatusBadge { objectName: "good"; width: 200; text: "Подключено"; positive: true }
            StatusBadge { objectName: "warn"; width: 200; text: "Бумага"; positive: true; warning: true }
        })",
                                       600, 400);
    struct Case {
        const char16_t* name;
        const char16_t* face;
        const char16_t* text;
    };
    // The last badge sets both positive and warning and expects the amber pair, so warning must
    // win over positive.
    const Case cases[] = {{u"plain", u"#f5f5f5", u"#525252"},
                          {u"good", u"#ecfdf5", u"#047857"},
                          {u"warn", u"#fffbeb", u"#b45309"}};
    for (const Case& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(gallery.item(name)->property("color").value<QColor>(),
                  QColor(QString::fromUtf16(c.face)));
        // The text colour sits on an inner item, while the background colour is read from the
        // badge itself.
        EXPECT_EQ(gallery.item(name + u"Text"_qs)->property("color").value<QColor>(),
                  QColor(QString::fromUtf16(c.text)));
    }
}

TEST(WidgetGallery, ValueTileSharesSpareWidthFiveToSix) {
    native_test::WidgetGallery gallery(R"(
        width: 600; height: 400
        Column {
            ValueTile { objectName: "tile"; width: 400; label: "Нетто"; value: "1.250 кг" }
            ValueTile { objectName: "small"; width: 400; compact: true }
        })",
                                       600, 400);
    QQuickItem* label = gallery.item(u"tileLabel"_qs);
    QQuickItem* value = gallery.item(u"tileValue"_qs);
    ASSERT_TRUE(label && value);
    // The width left once both texts have their implicit width and 8 is set aside. With implicit
    // widths of 60 and 90 the spare is 242: the label gets 60 + 110 = 170 and the value 90 + 132 =
    // 222, and 170 + 222 + 8 is 400 again.
    const double spare = 400 - 8 - label->implicitWidth() - value->implicitWidth();
    // The spare is a double, so multiplying by 5 and dividing by 11 keeps the fraction. Elevenths
    // are not exact in binary, hence the tolerance.
    EXPECT_NEAR(label->width(), label->implicitWidth() + spare * 5 / 11, 1e-6);
    EXPECT_NEAR(value->width(), value->implicitWidth() + spare * 6 / 11, 1e-6);
    // The value must end exactly at the tile's right edge, however long either text is.
    EXPECT_NEAR(value->x() + value->width(), 400, 1e-6);
    EXPECT_EQ(gallery.item(u"tile"_qs)->height(), 28);
    EXPECT_EQ(gallery.item(u"small"_qs)->height(), 24);
}

TEST(WidgetGallery, ChoiceRowFaceIsAButtonNamedByTitleAndValue) {
    native_test::WidgetGallery gallery(R"(
        width: 600; height: 400
        property int clicks: 0
        ChoiceRow {
            objectName: "port"; width: 300; label: "Порт весов"; value: "/dev/ttyUSB0"
            hint: "9600 бод"; onClicked: clicks++
        })",
                                       600, 400);
    // The button role, the name and the click all belong to the inner face, not to the row that
    // carries the objectName "port".
    QAccessibleInterface* face = accessible(gallery, u"portFace"_qs);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Button);
    EXPECT_EQ(face->text(QAccessible::Name), u"Порт весов: /dev/ttyUSB0"_qs);
    // The row gets no height from the scene, so this checks a minimum and leaves the face free to
    // be taller.
    EXPECT_GE(gallery.item(u"portFace"_qs)->height(), 48);
    gallery.click(u"portFace"_qs);
    EXPECT_EQ(gallery.window().property("clicks").toInt(), 1);
}

TEST(WidgetGallery, SettingsTabsShareTheBarAndLightTheShownPage) {
    native_test::WidgetGallery gallery(R"(
        width: 800; height: 400
        property string taps: ""
        SettingsTabBar {
            objectName: "tabs"; width: 708; active_page: 4
            printers_text: "Принтеры"; scales_text: "Весы"; queue_text: "Очередь"
            diagnostics_text: "Диагностика"
            onPrinters_clicked: taps += "p"
            onScales_clicked: taps += "s"
            onQueue_clicked: taps += "q"
            onDiagnostics_clicked: taps += "d"
        })",
                                       800, 400);
    // Left to right order, which the positions, the selected index and the letters in taps below
    // all rely on. These names are fixed and do not derive from the bar's objectName.
    const char16_t* tabs[] = {u"SettingsTabPrinters", u"SettingsTabScales", u"SettingsTabQueue",
                              u"SettingsTabDiagnostics"};
    for (int k = 0; k < 4; ++k) {
        QQuickItem* tab = gallery.item(QString::fromUtf16(tabs[k]));
        ASSERT_NE(tab, nullptr);
        EXPECT_DOUBLE_EQ(tab->width(), 172);  // (708 - 8 - 12) / 4
        // A step of 176 is one tab of 172 plus a gap of 4, so the tabs start at 4, 180, 356 and
        // 532. The last one ends at 704, which leaves 4 at the right as well.
        EXPECT_DOUBLE_EQ(tab->x(), 4 + k * 176);
        EXPECT_DOUBLE_EQ(tab->y(), 4);
        // The scene sets active_page to 4 and that lights the second tab, so page numbers are not
        // tab indexes. The clicks change no page here: the light must stay on the second tab after
        // other tabs were tapped.
        EXPECT_EQ(tab->property("selected").toBool(), k == 1);
        gallery.click(QString::fromUtf16(tabs[k]));
    }
    // A tap on the tab of the page already shown is still reported, which adds the final "s".
    gallery.click(u"SettingsTabScales"_qs);
    EXPECT_EQ(gallery.window().property("taps").toString(), u"psqds"_qs);
    EXPECT_EQ(gallery.item(u"tabs"_qs)->height(), 52);
}

TEST(WidgetGallery, CounterCardKeepsItsValueAtTheRightEdge) {
    native_test::WidgetGallery gallery(R"(
        width: 600; height: 400
        property int taps: 0
        Column {
            CounterCard {
                objectName: "batch"; width: 300; title: "ПАРТИЯ"; value: "12-0"; icon: "calendar"
                onClicked: taps++
            }
            CounterCard { objectName: "short"; width: 300; compact: true }
        })",
                                       600, 400);
    QQuickItem* card = gallery.item(u"batch"_qs);
    QQuickItem* value = gallery.item(u"batchValue"_qs);
    ASSERT_TRUE(card && value);
    EXPECT_EQ(card->height(), 46);
    EXPECT_EQ(gallery.item(u"short"_qs)->height(), 42);
    // The value's own x is relative to its parent, so its right end is mapped into the card's
    // coordinates before it is compared.
    const QPointF value_end = value->mapToItem(card, QPointF(value->width(), 0));
    // The expected edge is 244, which keeps 56 of the card's 300 free to the right of the value.
    EXPECT_NEAR(value_end.x(), 300 - 10 - 34 - 12, 1e-6);
    gallery.click(u"batch"_qs);
    EXPECT_EQ(gallery.window().property("taps").toInt(), 1);
}

TEST(WidgetGallery, StatusChipsAndTaskTilesTakeTheirSizeClass) {
    native_test::WidgetGallery gallery(R"(
        width: 800; height: 600
        Column {
            StatusIndicator { objectName: "good"; text: "Весы: подключены" }
            StatusIndicator { objectName: "bad"; compact: true; ok: false; text: "Нет связи" }
            StatusIndicator { objectName: "grey"; neutral: true; ok: false; text: "—" }
            TaskFigureTile { objectName: "figure"; width: 200; value: "120" }
            TaskFigureTile { objectName: "figure_small"; width: 200; compact: true }
            TaskInfoTile { objectName: "info"; width: 200; value: "12-0" }
            TaskUnitTile { objectName: "unit"; width: 200; compact: true; value: "кг"; icon: "trash" }
        })",
                                       800, 600);
    struct Case {
        const char16_t* name;
        double height;
        double minimum_width;
    };
    // The chips get no width from the scene, so their minimum is a real check: 142, or 110 when
    // compact. The tiles are given a width of 200, and their 0 means that just the height matters.
    const Case cases[] = {{u"good", 38, 142},  {u"bad", 34, 110},        {u"grey", 38, 142},
                          {u"figure", 108, 0}, {u"figure_small", 92, 0}, {u"info", 58, 0},
                          {u"unit", 48, 0}};
    for (const Case& c : cases) {
        QQuickItem* item = gallery.item(QString::fromUtf16(c.name));
        ASSERT_NE(item, nullptr);
        EXPECT_DOUBLE_EQ(item->height(), c.height) << QString::fromUtf16(c.name).toStdString();
        EXPECT_GE(item->width(), c.minimum_width);
    }
    EXPECT_EQ(gallery.item(u"goodText"_qs)->property("color").value<QColor>(),
              QColor(u"#047857"_qs));
    EXPECT_EQ(gallery.item(u"badText"_qs)->property("color").value<QColor>(),
              QColor(u"#b91c1c"_qs));
    // This chip has ok set to false, like the red one, but neutral takes precedence and turns the
    // text grey.
    EXPECT_EQ(gallery.item(u"greyText"_qs)->property("color").value<QColor>(),
              QColor(u"#525252"_qs));
}

}  // namespace
}  // namespace weighing
