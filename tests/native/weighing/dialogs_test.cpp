// The batch number, delete-last-package and attention dialogs in the real station window, and
// the pictures they draw with.

#include "native/weighing/shadow_image_provider.h"
#include "native/weighing/tint_image_provider.h"
#include "tests/native/support/station_fixture.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QFont>

namespace weighing {
namespace {

// Gives an item's top edge in the card's own coordinates, so the expected value does not depend on
// where the card stands in the window. A missing item is recorded as a failure and answered with
// -1, because a fatal assertion cannot be used in a function that returns a value.
double y_in_card(native_test::StationWindow& station, const QString& card, const QString& name) {
    QQuickItem* item = station.item(name);
    QQuickItem* frame = station.item(card);
    if (!item || !frame) {
        ADD_FAILURE() << "missing " << name.toStdString();
        return -1;
    }
    return item->mapToItem(frame, QPointF(0, 0)).y();
}

TEST(BatchNumberDialog, KeysAppendAndBackspaceEmptiesTheWholeValue) {
    native_test::StationWindow station;
    station.root().set_batch_number(u""_qs);
    station.root().set_batch_number_dialog_visible(true);
    // Keys are named by row and column. These four type 1, 2, the dash and 0, and each press goes
    // straight into batch_number, with no separate draft to confirm.
    for (const char* key : {"1_1", "1_2", "4_1", "4_2"}) {
        station.click(QStringLiteral("BatchNumberKeys%1").arg(key));
    }
    EXPECT_EQ(station.root().batch_number(), u"12-0"_qs);
    EXPECT_EQ(station.item(u"BatchNumberValue"_qs)->property("text").toString(), u"12-0"_qs);
    // The key in row 4, column 3 is the backspace. It drops all of 12-0 at once, not just the last
    // character.
    station.click(u"BatchNumberKeys4_3"_qs);
    EXPECT_EQ(station.root().batch_number(), u""_qs);
    // The dash is accepted as the first character too, so the value becomes -9 once the 9 is
    // typed.
    station.click(u"BatchNumberKeys4_1"_qs);
    station.click(u"BatchNumberKeys3_3"_qs);
    EXPECT_EQ(station.root().batch_number(), u"-9"_qs);
    station.click(u"BatchNumberClear"_qs);
    EXPECT_EQ(station.root().batch_number(), u""_qs);
    station.click(u"BatchNumberKeys2_1"_qs);
    station.click_at(QPointF(10, 10));  // the backdrop closes nothing
    // Fatal on purpose: with the dialog gone, the click on Done below would have nothing to hit.
    ASSERT_TRUE(station.root().batch_number_dialog_visible());
    station.click(u"BatchNumberDone"_qs);
    EXPECT_FALSE(station.root().batch_number_dialog_visible());
    EXPECT_EQ(station.root().batch_number(), u"4"_qs);
    // A closed dialog is not merely hidden: the lookup no longer finds its item.
    EXPECT_EQ(station.item(u"BatchNumberDialog"_qs), nullptr);

    // ОТМЕНА is the way out that keeps the batch the dialog opened with.
    station.root().set_batch_number_dialog_visible(true);
    station.settle();
    station.click(u"BatchNumberKeys1_3"_qs);
    station.click(u"BatchNumberKeys1_3"_qs);
    // Typing continues the value the dialog opened with: 4 followed by two presses of 3 gives 433.
    // The edits are already in the shared state at this point, so cancelling has to put the
    // earlier 4 back, not just close the card.
    EXPECT_EQ(station.root().batch_number(), u"433"_qs);
    const QQuickItem* cancel = station.item(u"BatchNumberCancel"_qs);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->property("text").toString(), u"ОТМЕНА"_qs);
    station.click(u"BatchNumberCancel"_qs);
    EXPECT_FALSE(station.root().batch_number_dialog_visible());
    EXPECT_EQ(station.root().batch_number(), u"4"_qs);
}

TEST(ConfirmationDialogs, CardsAndTheirLastRowFollowTheWindow) {
    // One row is one dialog in one window size. The visible field names the state property that
    // opens it, card_rect is in window coordinates, and anchor_y is the top of the anchor item
    // measured inside the card.
    struct Case {
        int width;
        int height;
        const char16_t* visible;
        const char16_t* card;
        const char16_t* anchor;
        QRectF card_rect;
        double anchor_y;
    };
    // Cards are centred in the window: for 470 by 590 in 1366 by 768, x is (1366 - 470) / 2 = 448
    // and y is (768 - 590) / 2 = 89. The button anchors are counted up from the card's lower edge,
    // as padding and then button height: 390 - 32 - 56 = 302 for the deletion and 430 - 40 - 64 =
    // 326 for the alert.
    const Case cases[] = {
        // The title cell takes 138 px (208 in a tall window) above the value box.
        {1366,
         768,
         u"batch_number_dialog_visible",
         u"BatchNumberDialogCard",
         u"BatchNumberValueBox",
         {448, 89, 470, 590},
         24 + 138 + 11},
        {1366,
         900,
         u"batch_number_dialog_visible",
         u"BatchNumberDialogCard",
         u"BatchNumberValueBox",
         {448, 120, 470, 660},
         24 + 208 + 11},
        {1366,
         768,
         u"delete_pack_dialog_visible",
         u"DeleteLastPackageDialogCard",
         u"DeleteLastPackageButtons",
         {373, 189, 620, 390},
         390 - 32 - 56},
        {1700,
         1000,
         u"delete_pack_dialog_visible",
         u"DeleteLastPackageDialogCard",
         u"DeleteLastPackageButtons",
         {470, 305, 760, 390},
         390 - 32 - 56},
        {1366,
         768,
         u"alert_visible",
         u"AlertDialogCard",
         u"AlertDialogButton",
         {323, 169, 720, 430},
         430 - 40 - 64},
        {1366,
         900,
         u"alert_visible",
         u"AlertDialogCard",
         u"AlertDialogButton",
         {323, 190, 720, 520},
         520 - 40 - 64},
        {1366,
         700,
         u"alert_visible",
         u"AlertDialogCard",
         u"AlertDialogButton",
         {323, 135, 720, 430},
         430 - 40 - 64},
    };
    for (const Case& c : cases) {
        native_test::StationWindow station(c.width, c.height);
        // The flag is set by name so that the table can hold it as data. A name that the state
        // does not declare would only create a dynamic property and open nothing, which the check
        // on the card below would catch.
        station.root().setProperty(QString::fromUtf16(c.visible).toUtf8(), true);
        QQuickItem* card = station.item(QString::fromUtf16(c.card));
        ASSERT_NE(card, nullptr) << QString::fromUtf16(c.card).toStdString();
        EXPECT_EQ(card->mapRectToScene(QRectF(0, 0, card->width(), card->height())), c.card_rect)
            << QString::fromUtf16(c.card).toStdString() << " " << c.width << "x" << c.height;
        EXPECT_NEAR(y_in_card(station, QString::fromUtf16(c.card), QString::fromUtf16(c.anchor)),
                    c.anchor_y, 1e-6)
            << QString::fromUtf16(c.anchor).toStdString() << " " << c.width << "x" << c.height;
    }
}

TEST(DeleteLastPackageDialog, ConfirmClosesBeforeItAsksForTheDeletion) {
    native_test::StationWindow station;
    // Holds one entry for each call of the handler, with the dialog's visibility at that moment.
    // This lets a single comparison check both how often the deletion was asked for and whether
    // the card had already closed.
    std::vector<bool> visible_when_called;
    station.root().install(u"delete_last_pack", [&](const QVariantList&) {
        visible_when_called.push_back(station.root().delete_pack_dialog_visible());
        return QVariant();
    });
    station.root().set_delete_pack_dialog_visible(true);
    station.click(u"DeleteLastPackageCancel"_qs);
    EXPECT_FALSE(station.root().delete_pack_dialog_visible());
    // Cancel closes the card without calling the handler at all.
    EXPECT_TRUE(visible_when_called.empty());

    station.root().set_delete_pack_dialog_visible(true);
    station.click(u"DeleteLastPackageConfirm"_qs);
    EXPECT_FALSE(station.root().delete_pack_dialog_visible());
    // Exactly one call, made while the dialog was already hidden. Closing after the call would
    // record true here, and a double call would give two entries.
    EXPECT_EQ(visible_when_called, std::vector<bool>{false});
}

// A press on a load that has its pack, and ПОВТОР of a label that may be on paper or that a
// stopped printer holds, put a question whose buttons answer it, in the window's language: the
// confirm and the cancel each call their own answer, and no ПОНЯТНО stands there to close it
// unanswered.
TEST(Questions, TheirButtonsAnswerThem) {
    // The property holds the question's text, and text is the key of that text in the language
    // table. The confirm and cancel fields are the names of the functions the two buttons call,
    // not the captions they show.
    struct Question {
        const char* property;
        const char16_t* text;
        QString item;
        QString confirm;
        QString cancel;
        // The captions in ru, en, de and uk: confirm, cancel.
        std::pair<QString, QString> captions[4];
    };
    // The two reprint rows share a property, a card and both answers, and differ only in the text
    // they put. Each row starts with a fresh window, so nothing carries over from one to the next.
    const Question questions[] = {
        {"pan_ask_text",
         u"pan_pack_ask_text",
         u"PanPackQuestion"_qs,
         u"pan_ask_record"_qs,
         u"pan_ask_cancel"_qs,
         {{u"ЗАПИСАТЬ НОВУЮ"_qs, u"ОТМЕНА"_qs},
          {u"RECORD A NEW ONE"_qs, u"CANCEL"_qs},
          {u"NEUE ERFASSEN"_qs, u"ABBRECHEN"_qs},
          {u"ЗАПИСАТИ НОВУ"_qs, u"СКАСУВАТИ"_qs}}},
        {"reprint_ask_text",
         u"reprint_held_ask_text",
         u"ReprintQuestion"_qs,
         u"reprint_ask_print"_qs,
         u"reprint_ask_cancel"_qs,
         {{u"НАПЕЧАТАТЬ ЕЩЁ ОДНУ"_qs, u"ОТМЕНА"_qs},
          {u"PRINT ANOTHER"_qs, u"CANCEL"_qs},
          {u"NOCH EINE DRUCKEN"_qs, u"ABBRECHEN"_qs},
          {u"НАДРУКУВАТИ ЩЕ ОДНУ"_qs, u"СКАСУВАТИ"_qs}}},
        {"reprint_ask_text",
         u"reprint_uncertain_ask_text",
         u"ReprintQuestion"_qs,
         u"reprint_ask_print"_qs,
         u"reprint_ask_cancel"_qs,
         {{u"НАПЕЧАТАТЬ ЕЩЁ ОДНУ"_qs, u"ОТМЕНА"_qs},
          {u"PRINT ANOTHER"_qs, u"CANCEL"_qs},
          {u"NOCH EINE DRUCKEN"_qs, u"ABBRECHEN"_qs},
          {u"НАДРУКУВАТИ ЩЕ ОДНУ"_qs, u"СКАСУВАТИ"_qs}}},
    };
    // The order must match the captions in each question, because one index picks both the
    // language and its pair of captions.
    const char* languages[] = {"ru", "en", "de", "uk"};
    for (const Question& q : questions) {
        SCOPED_TRACE(QString::fromUtf16(q.text).toStdString());
        native_test::StationWindow station;
        auto& root = station.root();
        std::vector<QString> answers;
        for (const QString& name : {q.confirm, q.cancel}) {
            // Each handler notes its own name and empties the question's property, which takes the
            // card away again. The name is captured by copy because the list it comes from is gone
            // after the loop, while the handlers run later, on the clicks.
            root.install(name, [&, name](const QVariantList&) {
                answers.push_back(name);
                root.setProperty(q.property, QString());
                return QVariant();
            });
        }
        const auto ask = [&] {
            // The argument is filled into the text from the table. Finding 00000007 in the
            // question below shows that it arrived in each language.
            root.show_text(q.property, q.text, {u"00000007"_qs});
            station.settle();
        };
        for (int l = 0; l < 4; ++l) {
            SCOPED_TRACE(languages[l]);
            root.set_language(QString::fromUtf8(languages[l]));
            ask();
            ASSERT_NE(station.item(q.item), nullptr);
            EXPECT_TRUE(root.dialog_open());
            const QString asked = root.table_text(q.text, {u"00000007"_qs});
            EXPECT_EQ(station.item(q.item + u"Text"_qs)->property("text").toString(), asked);
            EXPECT_TRUE(asked.contains(u"00000007"_qs));
            // The answer is on the card, never a press of a button elsewhere.
            EXPECT_FALSE(asked.contains(u"ПОВТОР"_qs)) << asked.toStdString();
            EXPECT_EQ(station.item(q.item + u"Confirm"_qs)->property("text").toString(),
                      q.captions[l].first);
            EXPECT_EQ(station.item(q.item + u"Cancel"_qs)->property("text").toString(),
                      q.captions[l].second);
            EXPECT_EQ(station.item(u"AlertDialogButton"_qs), nullptr);
            station.click(q.item + u"Confirm"_qs);
            // The confirm answer has emptied the property, so the question is put again before its
            // cancel button can be tried.
            ask();
            station.click(q.item + u"Cancel"_qs);
            station.settle();
            EXPECT_EQ(station.item(q.item), nullptr);
        }
        // Four languages with one confirm and one cancel each make eight answers. A button that
        // called nothing, or called twice, would change the count.
        EXPECT_EQ(answers.size(), 8u);
        EXPECT_EQ(answers.front(), q.confirm);
        EXPECT_EQ(answers.back(), q.cancel);
    }
}

TEST(AlertDialog, ShowsTheLiveMessageAndClosesKeepingIt) {
    native_test::StationWindow station;
    station.root().set_alert_text(u"Выберите товар перед удалением упаковки"_qs);
    station.root().set_alert_visible(true);
    QQuickItem* text = station.item(u"AlertDialogText"_qs);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->property("text").toString(), u"Выберите товар перед удалением упаковки"_qs);
    // The text changes while the dialog is open. The item found earlier must follow it, without
    // the dialog being closed and opened again.
    station.root().set_alert_text(u"Весы не подключены"_qs);
    station.settle();
    EXPECT_EQ(text->property("text").toString(), u"Весы не подключены"_qs);

    // The button's face is a push button named by its caption, which is read inside it.
    QAccessibleInterface* caption =
        QAccessible::queryAccessibleInterface(station.item(u"AlertDialogButtonCaption"_qs));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->role(), QAccessible::StaticText);
    EXPECT_EQ(caption->text(QAccessible::Name), u"ПОНЯТНО"_qs);
    QAccessibleInterface* face =
        QAccessible::queryAccessibleInterface(station.item(u"AlertDialogButton"_qs));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Button);
    EXPECT_EQ(face->text(QAccessible::Name), u"ПОНЯТНО"_qs);

    station.click(u"AlertDialogButton"_qs);
    EXPECT_FALSE(station.root().alert_visible());
    // Closing only lowers the visible flag. The message itself stays in the state.
    EXPECT_EQ(station.root().alert_text(), u"Весы не подключены"_qs);
}

// The attention card grows with its text up to the window's room, and past it the text scrolls
// in its place: ПОНЯТНО always stands inside the card on its 40 px padding, the raw cause
// beneath the text in smaller type. Short texts keep the card's usual height.
TEST(AlertDialog, GrowsWithItsTextAndKeepsTheButtonOnItsPadding) {
    const QString unconfirmed =
        u"The pack label may have been printed: look at the printer before printing it "
        u"again · the box was closed, its label is in the queue · the pallet counter was "
        u"updated"_qs;
    const QString cause =
        u"DELIVERY_UNCERTAIN: TCP printer write: Connection reset by peer (os error 104) (2671 "
        u"bytes written, phase=flush); automatic replay suppressed"_qs;
    struct Case {
        int width;
        int height;
        int repeat;  // how many times the text stands in the message
        bool scrolls;
    };
    // Four copies of the text still fit at 1366 by 768 because the card can grow. Eight copies at
    // 1024 by 600 exceed the window's room, and only there must the text scroll.
    const Case cases[] = {{1366, 768, 1, false},
                          {1024, 600, 1, false},
                          {1366, 768, 4, false},
                          {1024, 600, 8, true},
                          {1920, 1080, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " x" +
                     std::to_string(c.repeat));
        native_test::StationWindow station(c.width, c.height);
        QStringList lines;
        for (int i = 0; i < c.repeat; ++i) lines << unconfirmed;
        // The text goes in before the cause: setting a new alert_text empties alert_detail_text,
        // as the end of this test checks, so in the reverse order the cause would be lost.
        station.root().set_alert_text(lines.join(u'\n'));
        station.root().set_alert_detail_text(cause);
        station.root().set_alert_visible(true);
        station.settle();
        (void)station.window().grabWindow();  // positioners place their items for a frame
        station.settle();
        QQuickItem* card = station.item(u"AlertDialogCard"_qs);
        QQuickItem* button = station.item(u"AlertDialogButton"_qs);
        QQuickItem* area = station.item(u"AlertDialogTextArea"_qs);
        QQuickItem* detail = station.item(u"AlertDialogDetail"_qs);
        ASSERT_TRUE(card && button && area && detail);
        // All three rectangles are taken in window coordinates, so they can be compared with one
        // another and with the window itself.
        const QRectF card_rect = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        const QRectF button_rect =
            button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        const QRectF area_rect = area->mapRectToScene(QRectF(0, 0, area->width(), area->height()));
        // The half pixel here and below allows for rounding in the layout. The text area must also
        // end at least 16 px above the button, however long the message is.
        EXPECT_NEAR(card_rect.bottom() - button_rect.bottom(), 40, 0.5);
        EXPECT_GE(button_rect.top() - area_rect.bottom(), 16 - 0.5);
        EXPECT_TRUE(QRectF(0, 0, c.width, c.height).contains(card_rect));
        EXPECT_EQ(detail->property("text").toString(), cause);
        EXPECT_LT(detail->property("font").value<QFont>().pixelSize(),
                  station.item(u"AlertDialogText"_qs)->property("font").value<QFont>().pixelSize());
        const double content = area->property("contentHeight").toDouble();
        // The text scrolls exactly when its content is taller than the area showing it. Testing
        // for equality with the flag also fails a case that scrolls although it should fit.
        EXPECT_EQ(content > area->height() + 0.5, c.scrolls) << content << " in " << area->height();
        if (c.scrolls) {
            EXPECT_TRUE(area->property("interactive").toBool());
        }
    }

    // A short text keeps the usual card, and a new text comes without the old cause.
    native_test::StationWindow station(1366, 768);
    station.root().set_alert_text(u"Весы не подключены"_qs);
    station.root().set_alert_visible(true);
    station.settle();
    // This is the same 430 as in the geometry table for a window of this size: the card grows only
    // for text that needs it.
    EXPECT_DOUBLE_EQ(station.item(u"AlertDialogCard"_qs)->height(), 430);
    station.root().set_alert_text(u"x"_qs);
    station.root().set_alert_detail_text(cause);
    // Replacing the message drops the cause set for the previous one, so an old error is never
    // shown under a new text.
    station.root().set_alert_text(u"Выберите товар"_qs);
    EXPECT_TRUE(station.root().alert_detail_text().isEmpty());
}

TEST(Pictures, IconsTakeTheirTintAndShadowsFadeOut) {
    const QImage cross = render_icon(u"cross", QColor(0xef, 0x44, 0x44), 48);
    ASSERT_EQ(cross.size(), QSize(48, 48));
    const QColor centre = cross.pixelColor(24, 24);
    EXPECT_EQ(centre.alpha(), 255);
    // The mask removes the alpha byte, which rgb() always fills in, so only the colour is compared
    // with the tint. The centre of the cross is drawn opaque, while the point near the middle of
    // the top edge stays transparent.
    EXPECT_EQ(centre.rgb() & 0xffffff, 0xef4444u);
    EXPECT_EQ(cross.pixelColor(24, 2).alpha(), 0);
    // An unknown picture name gives a null image, not a blank one of the requested size.
    EXPECT_TRUE(render_icon(u"no_such_picture", Qt::red, 48).isNull());

    TintImageProvider tint;
    QSize size;
    // The id is a picture name and a colour in hexadecimal, divided by a slash. The size of the
    // result is also reported through the pointer. A colour that cannot be read, such as zz, gives
    // a null image.
    EXPECT_EQ(tint.requestImage(u"trash/059669"_qs, &size, QSize(24, 24)).size(), QSize(24, 24));
    EXPECT_EQ(size, QSize(24, 24));
    EXPECT_TRUE(tint.requestImage(u"trash/zz"_qs, &size, {}).isNull());

    const QImage shadow = render_shadow(16, 24, 0x5510b981);
    ASSERT_EQ(shadow.size(), QSize(130, 130));
    // The colour's top byte is its alpha, and the middle of the shadow keeps it in full. From
    // there it fades to nothing at the corner, so row 30, nearer the middle, must be denser than
    // row 15.
    EXPECT_EQ(shadow.pixelColor(65, 65).alpha(), 0x55);
    EXPECT_EQ(shadow.pixelColor(0, 0).alpha(), 0);
    EXPECT_GT(shadow.pixelColor(65, 30).alpha(), shadow.pixelColor(65, 15).alpha());
}

}  // namespace
}  // namespace weighing

// A screen reader announces a dialog and reads its texts as the dialog's own; the checks that
// read the real window through AT-SPI measure a dialog's content against that node.
TEST(Dialogs, AreAnnouncedAsDialogsThatHoldTheirTexts) {
    // Pairs a dialog's card with one text inside it and the setter that opens it. The setters are
    // named through RootState but belong to its base, so the member pointer has the type of
    // RootProperties, with the flag taken by const reference.
    struct Case {
        const char* card;
        const char* text;
        void (weighing::RootProperties::*show)(const bool&);
    };
    const Case cases[] = {
        {"AlertDialogCard", "AlertDialogTitle", &weighing::RootState::set_alert_visible},
        {"PinDialogCard", "PinStatusLine", &weighing::RootState::set_pin_dialog_visible},
        {"DiscardChangesPanel", "DiscardChangesTitle",
         &weighing::RootState::set_discard_dialog_visible},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        native_test::StationWindow station;
        (station.root().*c.show)(true);
        station.settle();
        QAccessibleInterface* card =
            QAccessible::queryAccessibleInterface(station.item(QString::fromLatin1(c.card)));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->role(), QAccessible::Dialog);
        QAccessibleInterface* text =
            QAccessible::queryAccessibleInterface(station.item(QString::fromLatin1(c.text)));
        ASSERT_NE(text, nullptr);
        bool held = false;
        // Climbs from the text towards the root until it meets the card, so the text may lie at
        // any depth below it. Comparing pointers is enough because Qt keeps one interface for each
        // object and hands out the same one again.
        for (QAccessibleInterface* up = text->parent(); up != nullptr && !held; up = up->parent())
            held = up == card;
        EXPECT_TRUE(held);
    }
}
