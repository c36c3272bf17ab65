// The label-quantity keypad in the real station window, with the runtime's own input rule.

#include "native/native_runtime/frame/input_rules.h"
#include "tests/native/support/station_fixture.h"

#include <gtest/gtest.h>

namespace weighing {
namespace {

// Taps drive the label-quantity dialog, and the results are read back from the drawn items and
// from the root's properties. The fixture opens the dialog with an empty input over a count of
// "1", and its tests then type through `press`, which turns captions into key items. The root
// holds the count, the input and the visible flag, so the second test reopens the dialog with the
// state its first half left. The layout test builds its own station for each case, since the
// window size is fixed at construction.
class LabelQuantity : public testing::Test {
  protected:
    explicit LabelQuantity(int width = 1366, int height = 768) : station(width, height) {
        // A missing argument reads as an empty string here, because `value()` returns an invalid
        // QVariant past the end of the list.
        station.root().install(u"append_quantity_digit", [](const QVariantList& args) {
            return QVariant(native_runtime::append_quantity_digit(args.value(0).toString(),
                                                                  args.value(1).toString()));
        });
        station.root().set_fixed_batch_count(u"1"_qs);
        station.root().set_quantity_input(u""_qs);
        station.root().set_quantity_dialog_visible(true);
        station.settle();
    }

    // Keys by caption: rows "123", "456", "789", "×0⌫".
    void press(const QString& keys) {
        // The position in this string gives the key's item: "5" is at 4, so row 2, key 2; "⌫" is
        // at 11, so row 4, key 3.
        const QString layout = u"123456789×0⌫"_qs;
        for (QChar key : keys) {
            const int at = static_cast<int>(layout.indexOf(key));
            // An unknown caption gives -1. The assertion leaves only this helper, so the calling
            // test runs on, marked as failed.
            ASSERT_GE(at, 0);
            station.click(QStringLiteral("LabelQuantityKeys%1_%2").arg(at / 3 + 1).arg(at % 3 + 1));
        }
    }
    // An absent value item gives an empty string, distinct from the "—" an open dialog shows for
    // no input.
    QString shown() {
        QQuickItem* value = station.item(u"LabelQuantityValue"_qs);
        return value ? value->property("text").toString() : QString();
    }
    bool apply_enabled() {
        return station.item(u"LabelQuantityApply"_qs)->property("enabled_flag").toBool();
    }

    native_test::StationWindow station;
};

TEST_F(LabelQuantity, KeysFollowTheCountRule) {
    EXPECT_EQ(shown(), u"—"_qs);
    EXPECT_FALSE(apply_enabled());
    press(u"0"_qs);
    EXPECT_EQ(shown(), u"—"_qs);
    // 5, 50 and 500 are taken, but 5001 is refused and the text stays 500. The next "0" gives
    // 5000, which is accepted, so the two steps pin the limit from both sides.
    press(u"5001"_qs);
    EXPECT_EQ(shown(), u"500"_qs);
    press(u"0"_qs);
    EXPECT_EQ(shown(), u"5000"_qs);
    press(u"7"_qs);
    EXPECT_EQ(shown(), u"5000"_qs);
    press(u"⌫"_qs);
    EXPECT_EQ(station.root().quantity_input(), u"500"_qs);
    EXPECT_TRUE(apply_enabled());
    press(u"×"_qs);
    EXPECT_EQ(shown(), u"—"_qs);
    EXPECT_FALSE(apply_enabled());
    // A disabled apply ignores the tap.
    station.click(u"LabelQuantityApply"_qs);
    EXPECT_TRUE(station.root().quantity_dialog_visible());
}

TEST_F(LabelQuantity, ApplyHandsTheCountOnAndCancelKeepsTheOldOne) {
    press(u"250"_qs);
    // A tap on the backdrop outside the card leaves the dialog open.
    station.click_at(QPointF(20, 20));
    ASSERT_NE(station.item(u"LabelQuantityDialog"_qs), nullptr);
    station.click(u"LabelQuantityApply"_qs);
    EXPECT_EQ(station.root().fixed_batch_count(), u"250"_qs);
    EXPECT_EQ(station.root().quantity_input(), u""_qs);
    EXPECT_FALSE(station.root().quantity_dialog_visible());
    EXPECT_EQ(station.item(u"LabelQuantityDialog"_qs), nullptr);

    // Apply emptied the input, so "42" starts afresh, and the 250 checked after cancel is the
    // count applied above.
    station.root().set_quantity_dialog_visible(true);
    press(u"42"_qs);
    station.click(u"LabelQuantityCancel"_qs);
    EXPECT_EQ(station.root().fixed_batch_count(), u"250"_qs);
    EXPECT_EQ(station.root().quantity_input(), u""_qs);
    EXPECT_FALSE(station.root().quantity_dialog_visible());
}

TEST(LabelQuantityLayout, CardAndRowsTakeTheirSizeClass) {
    struct Case {
        int width;
        int height;
        QRectF card;
        double padding;
        double key_height;
        double button_height;
        double title_size;
    };
    // Each card is centred: at 1366x768, x is (1366 - 470) / 2 = 448 and y is (768 - 560) / 2 =
    // 104. The two lower windows take the smaller sizes.
    const Case cases[] = {
        {1366, 768, {448, 104, 470, 560}, 22, 56, 54, 26},
        {1700, 1000, {570, 220, 560, 560}, 22, 56, 54, 26},
        {1366, 700, {448, 95, 470, 510}, 16, 48, 48, 22},
        {1100, 600, {315, 45, 470, 510}, 16, 48, 48, 22},
    };
    for (const Case& c : cases) {
        native_test::StationWindow station(c.width, c.height);
        station.root().set_quantity_dialog_visible(true);
        QQuickItem* card = station.item(u"LabelQuantityDialogCard"_qs);
        ASSERT_NE(card, nullptr);
        const QRectF rect = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        EXPECT_EQ(rect, c.card) << c.width << "x" << c.height;
        QQuickItem* buttons = station.item(u"LabelQuantityButtons"_qs);
        // The title and hint take the spare height, so the button row ends at the padding.
        EXPECT_NEAR(buttons->y() + buttons->height(), c.card.height() - c.padding, 1e-6);
        EXPECT_DOUBLE_EQ(buttons->height(), c.button_height);
        EXPECT_DOUBLE_EQ(station.item(u"LabelQuantityKeys1_1"_qs)->height(), c.key_height);
        // Starts from the part of the row its three keys leave uncovered: in a 470 card with
        // padding 22, the keys share 426 - 18 = 408.
        double keys_width = 18;
        for (int k = 1; k <= 3; ++k) {
            QQuickItem* key = station.item(QStringLiteral("LabelQuantityKeys4_%1").arg(k));
            keys_width += key->width();
        }
        EXPECT_NEAR(keys_width, c.card.width() - 2 * c.padding, 1e-6);
        QQuickItem* cancel = station.item(u"LabelQuantityCancel"_qs);
        QQuickItem* apply = station.item(u"LabelQuantityApply"_qs);
        EXPECT_GE(cancel->width(), 112);
        EXPECT_NEAR(apply->x() + apply->width(), c.card.width() - 2 * c.padding, 1e-6);
        EXPECT_DOUBLE_EQ(
            station.item(u"LabelQuantityTitle"_qs)->property("font").value<QFont>().pixelSize(),
            c.title_size);
    }
}

}  // namespace
}  // namespace weighing
