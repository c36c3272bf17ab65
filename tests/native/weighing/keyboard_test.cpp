// The on-screen keyboard under real clicks: what each key reports in each layout, the shared
// layout and shift state, its four sizes, and how its rows share their width.

#include "tests/native/support/station_fixture.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QStringList>

namespace weighing {
namespace {

// A host that records every report as "text" (with "^" when shifted) or the control's name,
// and links the layout and shift both ways to the root, as every real host does.
QByteArray keyboard_host(const char* flags) {
    return QByteArray(R"(
        width: 1100; height: 600
        property string events: ""
        OnScreenKeyboard {
            id: keyboard
            objectName: "keyboard"
            x: 50; y: 20; width: 1000
            )") +
           flags + R"(
            onLayout_modeChanged: root.keyboard_layout = layout_mode
            onShift_activeChanged: root.keyboard_shift = shift_active
            space_text: root.keyboard_space_text
            clear_text: root.keyboard_clear_text
            done_text: root.keyboard_done_text
            onKey_pressed: (text, shift) => events += text + (shift ? "^" : "") + ","
            onBackspace_pressed: events += "backspace,"
            onClear_pressed: events += "clear,"
            onDone_pressed: events += "done,"
        }
        // Binding elements survive the keyboard's own writes, which a plain binding would not.
        Binding { target: keyboard; property: "layout_mode"; value: root.keyboard_layout }
        Binding { target: keyboard; property: "shift_active"; value: root.keyboard_shift })";
}

class Keyboard : public testing::Test {
  protected:
    native_test::WidgetGallery gallery{keyboard_host(""), 1100, 600};

    QString events() { return gallery.window().property("events").toString(); }
    void press(const char* key) { gallery.click(QStringLiteral("keyboard_key_%1").arg(key)); }
    QString caption(const char* key) {
        QQuickItem* item = gallery.item(QStringLiteral("keyboard_key_%1").arg(key));
        return item ? item->property("caption").toString() : QString();
    }
};

TEST_F(Keyboard, TypesCyrillicLatinAndSymbolsWithALockingShift) {
    press("2_1");   // Й
    press("4_1");   // shift on, and it stays on
    press("3_4");   // А
    press("1_1");   // Ё
    press("5_2");   // Latin: shift goes off
    press("2_1");   // Q
    press("1_1");   // 1
    press("3_10");  // @
    press("5_3");   // symbols
    press("2_11");  // №
    press("3_3");   // ×
    press("4_1");
    press("4_2");  // [ with shift on, unchanged by it
    press("5_4");  // space: always reported shifted
    press("4_11");
    press("5_5");
    press("5_6");
    EXPECT_EQ(events(), u"Й,А^,Ё^,Q,1,@,№,×,[^, ^,backspace,clear,done,"_qs);
}

// Each layout offers a character on one key only: a second key of the same character is a
// key the operator cannot use for anything else.
TEST_F(Keyboard, NoLayoutRepeatsACharacter) {
    for (int mode = 0; mode <= 2; ++mode) {
        gallery.root().set_keyboard_layout(mode);
        gallery.settle();
        QStringList seen;
        for (int row = 1; row <= 4; ++row) {
            for (int key = 1; key <= 11; ++key) {
                const QString name = QStringLiteral("%1_%2").arg(row).arg(key);
                QQuickItem* item = gallery.item(u"keyboard_key_"_qs + name);
                if (!item) continue;
                const QString shown = item->property("caption").toString();
                if (shown == u"⇧"_qs || shown == u"⌫"_qs) continue;
                EXPECT_FALSE(seen.contains(shown))
                    << "layout " << mode << " shows " << shown.toStdString() << " twice";
                seen << shown;
            }
        }
        EXPECT_GE(seen.size(), 40) << mode;
    }
}

TEST_F(Keyboard, LayoutAndShiftAreTheRootsSharedState) {
    EXPECT_EQ(caption("1_1"), u"Ё"_qs);
    EXPECT_EQ(caption("4_1"), u"⇧"_qs);
    press("5_2");
    EXPECT_EQ(gallery.root().keyboard_layout(), 1);
    EXPECT_EQ(caption("1_1"), u"1"_qs);
    EXPECT_EQ(caption("2_11"), u"-"_qs);
    EXPECT_EQ(caption("4_10"), u":"_qs);
    press("4_1");
    EXPECT_TRUE(gallery.root().keyboard_shift());
    EXPECT_TRUE(gallery.item(u"keyboard_key_4_1"_qs)->property("active").toBool());
    // The mode key of the current layout is lit, and only it.
    EXPECT_FALSE(gallery.item(u"keyboard_key_5_1"_qs)->property("active").toBool());
    EXPECT_TRUE(gallery.item(u"keyboard_key_5_2"_qs)->property("active").toBool());
    EXPECT_TRUE(gallery.item(u"keyboard_key_5_6"_qs)->property("primary").toBool());

    // Set from outside, as an opener does: the keyboard follows.
    gallery.root().set_keyboard_layout(2);
    gallery.root().set_keyboard_shift(false);
    gallery.settle();
    EXPECT_EQ(caption("2_1"), u"-"_qs);
    EXPECT_EQ(caption("4_10"), u"|"_qs);
    EXPECT_FALSE(gallery.item(u"keyboard_key_4_1"_qs)->property("active").toBool());

    gallery.root().set_language(u"de"_qs);
    gallery.settle();
    EXPECT_EQ(caption("5_4"), u"LEERTASTE"_qs);
    EXPECT_EQ(caption("5_6"), u"FERTIG"_qs);
}

// A key is a push button named by its caption, and the bridge's press types it.
TEST_F(Keyboard, KeysArePushButtonsNamedByTheirCaptions) {
    QQuickItem* key = gallery.item(u"keyboard_key_2_1"_qs);
    ASSERT_NE(key, nullptr);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(key);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Button);
    EXPECT_EQ(face->text(QAccessible::Name), u"Й"_qs);
    ASSERT_NE(face->actionInterface(), nullptr);
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(events(), u"Й,"_qs);
    QAccessibleInterface* text =
        QAccessible::queryAccessibleInterface(gallery.item(u"keyboard_key_2_1Caption"_qs));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->role(), QAccessible::StaticText);
    EXPECT_EQ(text->text(QAccessible::Name), u"Й"_qs);
}

// Geometry relative to the keyboard's body.
QRectF rect_in(QQuickItem* keyboard, QQuickItem* item) {
    return item ? item->mapRectToItem(keyboard, QRectF(0, 0, item->width(), item->height()))
                : QRectF();
}

TEST_F(Keyboard, RowsShareTheirWidthByStretch) {
    QQuickItem* body = gallery.item(u"keyboard"_qs);
    ASSERT_NE(body, nullptr);
    EXPECT_DOUBLE_EQ(body->height(), 266);
    const double row_y[] = {10, 60, 110, 160, 210};
    for (int r = 1; r <= 5; ++r) {
        const QRectF row = rect_in(body, gallery.item(QStringLiteral("keyboard_row_%1").arg(r)));
        EXPECT_DOUBLE_EQ(row.x(), 10) << r;
        EXPECT_DOUBLE_EQ(row.y(), row_y[r - 1]) << r;
        EXPECT_DOUBLE_EQ(row.width(), 980) << r;
        EXPECT_DOUBLE_EQ(row.height(), 46) << r;
    }
    for (int k = 1; k <= 10; ++k) {
        EXPECT_NEAR(gallery.item(QStringLiteral("keyboard_key_1_%1").arg(k))->width(), 94.4, 1e-6);
    }
    for (int k = 1; k <= 11; ++k) {
        QQuickItem* key = gallery.item(QStringLiteral("keyboard_key_2_%1").arg(k));
        EXPECT_NEAR(key->x(), (k - 1) * (940.0 / 11 + 4), 1e-6);
        EXPECT_NEAR(key->width(), 940.0 / 11, 1e-6);
    }
    QQuickItem* shift = gallery.item(u"keyboard_key_4_1"_qs);
    QQuickItem* backspace = gallery.item(u"keyboard_key_4_11"_qs);
    // Shift and backspace are as wide as a letter: each a whole touch target.
    EXPECT_NEAR(shift->width(), 940.0 / 11, 1e-6);
    EXPECT_NEAR(backspace->width(), 940.0 / 11, 1e-6);
    EXPECT_NEAR(backspace->x() + backspace->width(), 980, 1e-6);
    EXPECT_NEAR(gallery.item(u"keyboard_key_4_5"_qs)->width(), 940.0 / 11, 1e-6);
    EXPECT_DOUBLE_EQ(body->property("minimum_width").toDouble(), 500);

    // Row 5: the space, clear and done keys start at their captions, so a longer caption
    // widens its key.
    QQuickItem* space = gallery.item(u"keyboard_key_5_4"_qs);
    const double russian_space = space->width();
    gallery.root().set_language(u"de"_qs);
    gallery.settle();
    EXPECT_GT(space->width(), russian_space);
}

TEST(KeyboardSizes, FollowTheLargeAndCompactFlags) {
    struct Case {
        const char* flags;
        double height;
        double first_row_y;
        double row_step;
        double key_height;
        double minimum_width;
    };
    const Case cases[] = {
        {"", 266, 10, 50, 46, 500},
        {"compact: true", 242, 8, 46, 42, 430},
        {"large: true", 330, 12, 62, 56, 656},
        {"large: true; compact: true", 300, 12, 56, 50, 656},
    };
    for (const Case& c : cases) {
        native_test::WidgetGallery gallery{keyboard_host(c.flags), 1100, 600};
        QQuickItem* body = gallery.item(u"keyboard"_qs);
        ASSERT_NE(body, nullptr) << c.flags;
        EXPECT_DOUBLE_EQ(body->height(), c.height) << c.flags;
        EXPECT_DOUBLE_EQ(body->property("minimum_width").toDouble(), c.minimum_width) << c.flags;
        for (int r = 1; r <= 5; ++r) {
            const QRectF row =
                rect_in(body, gallery.item(QStringLiteral("keyboard_row_%1").arg(r)));
            EXPECT_DOUBLE_EQ(row.y(), c.first_row_y + (r - 1) * c.row_step) << c.flags << r;
            EXPECT_DOUBLE_EQ(row.height(), c.key_height) << c.flags << r;
        }
    }
}

}  // namespace
}  // namespace weighing
