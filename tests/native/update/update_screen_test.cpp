// The update page and the restore confirmation in the real station window: which panels and
// buttons each state shows, and what a press on each of them does.

#include "native/weighing/tint_image_provider.h"
#include "tests/native/support/station_fixture.h"

#include <gtest/gtest.h>

#include <QTest>

#include <tuple>

namespace weighing {
namespace {

// Puts the update page into chosen states by writing the root state directly, then checks what the
// real window shows and what its buttons do. No update runs: a recorder stands behind the root
// callbacks, so a press leaves a name and arguments in `runtime`, and any other change is the
// QML's own doing. A test sets properties, calls frame() so that bindings, loaders and layout
// catch up, and then reads or clicks items by objectName. The fixture's window has the default
// 1366 x 768; the test of the confirmation card opens a window of its own for each size.
class UpdateScreen : public testing::Test {
  protected:
    // Page 9 is the update page. It is laid out once here, so a test starts with its items loaded
    // and in place.
    UpdateScreen() {
        station.root().set_current_page(9);
        frame();
    }
    // Positioners place their children when the window polishes for a frame; a click aimed
    // before that would hit where an item was, not where it is.
    void frame() {
        // The first settle loads what a changed property calls for, the grab makes the window
        // polish and draw, and the second settle handles events which that drawing queued.
        station.settle();
        (void)station.window().grabWindow();  // the picture itself is not needed
        station.settle();
    }
    // The frame before puts the button in its final place, and the one after lets the page follow
    // the press, so the caller can read the result straight away.
    void click(const char16_t* name) {
        frame();
        station.click(QString::fromUtf16(name));
        frame();
    }
    // An item that is not loaded counts as not shown. isVisible() already covers hidden parents
    // but is also true for an item without size, hence the two size checks. Opacity is not looked
    // at.
    bool shown(const char16_t* name) {
        QQuickItem* item = station.item(QString::fromUtf16(name));
        return item && item->isVisible() && item->width() > 0 && item->height() > 0;
    }
    // The marker keeps a missing item apart from one whose text is empty: a check for QString()
    // fails when the item is absent.
    QString text_of(const char16_t* name) {
        QQuickItem* item = station.item(QString::fromUtf16(name));
        return item ? item->property("text").toString() : u"<missing>"_qs;
    }
    // Must stay declared before `runtime`, which installs its recorder on this window's root
    // state. Callbacks fired while the window loads are therefore not recorded.
    native_test::StationWindow station;
    native_test::RecordingRuntime runtime{station.root()};
};

TEST_F(UpdateScreen, EachStateShowsItsPanelsAndButtons) {
    // The order here is the column order of `expected`, so a new name needs a new column in every
    // row. In "ready from a stick", for example, columns 2, 3 and 5 are true: progress, the check
    // button and the install button.
    constexpr const char16_t* kNames[] = {u"UpdateErrorBanner",    u"UpdateReleaseNotes",
                                          u"UpdateProgress",       u"CheckUpdatesButton",
                                          u"DownloadUpdateButton", u"InstallUpdateButton",
                                          u"UpdateDivider",        u"UsbUpdateToggleButton",
                                          u"UsbUpdatePanel",       u"RestorePreviousVersionButton"};
    // Read together, the rows show the rules. The check button stands while nothing is offered,
    // the download button while an offer is not yet ready, the install button once it is ready.
    // The USB toggle and its divider go as soon as an update is offered or ready, and an open
    // panel goes with them even though its flag stays set.
    struct Case {
        const char* name;
        QString state, error;
        bool available, ready, usb_open, restore;
        std::array<bool, 10> expected;
        const char16_t* badge;
    } cases[] = {
        {"idle",
         u"idle"_qs,
         {},
         false,
         false,
         false,
         false,
         {false, false, false, true, false, false, true, true, false, false},
         u"АКТУАЛЬНО"},
        {"downloading, nothing offered, usb open",
         u"downloading"_qs,
         {},
         false,
         false,
         true,
         false,
         {false, false, true, true, false, false, true, true, true, false},
         u"АКТУАЛЬНО"},
        {"offered, usb flag left open",
         u"available"_qs,
         {},
         true,
         false,
         true,
         false,
         {false, true, false, false, true, false, false, false, false, false},
         u"ДОСТУПНО"},
        {"offered and ready",
         u"ready"_qs,
         {},
         true,
         true,
         false,
         true,
         {false, true, true, false, false, true, false, false, false, true},
         u"ГОТОВО"},
        {"ready from a stick",
         u"ready"_qs,
         {},
         false,
         true,
         false,
         false,
         {false, false, true, true, false, true, false, false, false, false},
         u"ГОТОВО"},
        {"an error of one blank",
         u"error"_qs,
         u" "_qs,
         false,
         false,
         false,
         false,
         {true, false, false, true, false, false, true, true, false, false},
         u"АКТУАЛЬНО"},
    };
    // All rows run in one window. Each sets all six properties, so none inherits a value from the
    // row before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& root = station.root();
        root.set_update_state(c.state);
        root.set_update_error(c.error);
        root.set_update_available(c.available);
        root.set_update_ready(c.ready);
        root.set_update_usb_panel_open(c.usb_open);
        root.set_update_rollback_available(c.restore);
        frame();
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            EXPECT_EQ(shown(kNames[i]), c.expected[i])
                << QString::fromUtf16(kNames[i]).toStdString();
        }
        // text_of does not ask whether the badge is visible, so the caption in the error row does
        // not mean the operator sees it; the failed check test below finds the badge hidden.
        EXPECT_EQ(text_of(u"UpdateChannelBadgeText"), QString::fromUtf16(c.badge));
    }
}

TEST_F(UpdateScreen, TheStatusLinesFollowBusyOfferAndError) {
    auto& root = station.root();
    root.set_update_status(u"Проверка канала обновлений…"_qs);
    // While nothing is running, the channel line keeps to the installed version and only the
    // header repeats the status.
    frame();
    EXPECT_EQ(text_of(u"UpdateChannelStatus"), u"Установлена последняя версия"_qs);
    EXPECT_EQ(text_of(u"UpdateHeaderStatus"), u"Проверка канала обновлений…"_qs);
    root.set_update_busy(true);
    frame();
    EXPECT_EQ(text_of(u"UpdateChannelStatus"), u"Проверка канала обновлений…"_qs);
    EXPECT_EQ(text_of(u"CheckUpdatesButtonCaption"), u"ПРОВЕРКА…"_qs);
    root.set_update_busy(false);
    // An offer and an error at once: the channel line goes to the offer, and the header falls
    // silent although the status text is still set.
    root.set_update_available(true);
    root.set_update_latest_version(u"2.0.5"_qs);
    root.set_update_error(u"Сбой"_qs);
    frame();
    EXPECT_EQ(text_of(u"UpdateChannelStatus"), u"ДОСТУПНО: 2.0.5"_qs);
    // The failure is told by the card's banner alone.
    EXPECT_EQ(text_of(u"UpdateHeaderStatus"), QString());
    EXPECT_EQ(text_of(u"UpdateErrorText"), u"Сбой"_qs);
    EXPECT_FALSE(shown(u"UpdateErrorDetail"));
    // The update client's words stand beneath the refusal.
    root.set_update_error_detail(u"update package size or SHA-256 mismatch"_qs);
    frame();
    EXPECT_TRUE(shown(u"UpdateErrorDetail"));
    EXPECT_EQ(text_of(u"UpdateErrorDetail"), u"update package size or SHA-256 mismatch"_qs);
    // The detail has to start below the error text, with one pixel of tolerance: for a text at y
    // 20 and 30 high, its y must be greater than 49. y() is relative to the parent, so the
    // comparison holds only while both items share one.
    EXPECT_GT(station.item(u"UpdateErrorDetail"_qs)->y(),
              station.item(u"UpdateErrorText"_qs)->y() +
                  station.item(u"UpdateErrorText"_qs)->height() - 1);
    // `border` is a grouped property, an object of its own, so its colour is read in two steps.
    EXPECT_EQ(
        station.item(u"UpdateCard"_qs)->property("border").value<QObject*>()->property("color"),
        QColor(u"#fca5a5"_qs));
    // The language changes under an open window, and the captions must follow without a reload.
    root.set_language(u"de"_qs);
    frame();
    EXPECT_EQ(text_of(u"UpdateScreenTitle"), u"Aktualisierung"_qs);
    EXPECT_EQ(text_of(u"DownloadUpdateButtonCaption"), u"HERUNTERLADEN"_qs);
}

// Collects the texts below `item`, parents before children, without `item` itself. A hidden or
// fully transparent child is skipped with all it contains; one without width is left out, but its
// children are still visited. Repeats are kept, so a caller can count them, and new texts are
// added to what `out` already holds.
void visible_texts(const QQuickItem* item, QStringList& out) {
    for (const QQuickItem* child : item->childItems()) {
        if (!child->isVisible() || child->opacity() == 0) continue;
        const QString text = child->property("text").toString();
        if (!text.isEmpty() && child->width() > 0) out.push_back(text);
        visible_texts(child, out);
    }
}

// A check that could not reach the feed says so once, in every language, and claims nothing
// about the version: neither "up to date" nor "the latest version is installed".
TEST_F(UpdateScreen, AFailedCheckSaysSoOnceAndClaimsNothingAboutTheVersion) {
    auto& root = station.root();
    const QString advice =
        u"Нет связи с сервером обновлений. Проверьте подключение к сети и повторите попытку."_qs;
    for (const char* language : {"ru", "en", "de", "uk"}) {
        SCOPED_TRACE(language);
        root.set_language(QString::fromUtf8(language));
        root.set_update_state(u"error"_qs);
        root.set_update_status(u"Обновление завершилось с ошибкой"_qs);
        // The advice is shown as it was set, so the same Russian sentence can be searched for in
        // every language.
        root.set_update_error(advice);
        root.set_update_available(false);
        root.set_update_ready(false);
        frame();
        QStringList texts;
        // Starts at the window's content, not at the page, so a repeat in a header or dialog would
        // be counted too.
        visible_texts(station.window().contentItem(), texts);
        EXPECT_EQ(texts.count(advice), 1) << texts.join(u" | "_qs).toStdString();
        // Both claims are read after the language was set, so they are the words this round's
        // screen would use.
        for (const QString& claim :
             {root.update_up_to_date_caption(), root.update_latest_installed_text()})
            EXPECT_FALSE(texts.contains(claim)) << claim.toStdString();
        EXPECT_FALSE(shown(u"UpdateChannelBadge"));
        EXPECT_TRUE(shown(u"UpdateErrorBanner"));

        // A check that succeeds again says the version is the latest.
        root.set_update_state(u"idle"_qs);
        // State and error are both reset; the next round sets them again for its own language.
        root.set_update_error(QString());
        frame();
        // Needed because visible_texts only appends: the texts of the failed state would still be
        // in the list.
        texts.clear();
        visible_texts(station.window().contentItem(), texts);
        EXPECT_TRUE(texts.contains(root.update_latest_installed_text()));
        EXPECT_TRUE(shown(u"UpdateChannelBadge"));
    }
}

TEST_F(UpdateScreen, ButtonsCallTheRootAndRefuseWhileBusy) {
    auto& root = station.root();
    click(u"CheckUpdatesButton");
    // The recorder only notes the call and never sets busy, so the test plays the running action
    // itself.
    root.set_update_busy(true);
    frame();
    click(u"CheckUpdatesButton");
    click(u"UsbUpdateToggleButton");
    // The toggle is handled in the QML without a root callback, so the property shows that the
    // press was ignored, not the recorder.
    EXPECT_FALSE(root.update_usb_panel_open());
    root.set_update_busy(false);
    // Each flag brings up the next button: the offer puts the download button in place of the
    // check button, and ready puts the install button in place of that.
    root.set_update_available(true);
    frame();
    click(u"DownloadUpdateButton");
    root.set_update_ready(true);
    frame();
    click(u"InstallUpdateButton");
    // The whole list is compared, so the press made while busy would show up as a second
    // check_update.
    EXPECT_EQ(runtime.names(), (std::vector<QString>{u"check_update"_qs, u"download_update"_qs,
                                                     u"install_update"_qs}));
}

TEST_F(UpdateScreen, TheUsbPanelKeepsItsPathAndChecksIt) {
    auto& root = station.root();
    click(u"UsbUpdateToggleButton");
    EXPECT_TRUE(root.update_usb_panel_open());
    frame();
    EXPECT_EQ(text_of(u"UsbUpdateToggleButtonCaption"), u"СКРЫТЬ USB-ОБНОВЛЕНИЕ"_qs);
    // With no path typed yet there is nothing to check, and the button is off.
    EXPECT_FALSE(station.item(u"UsbCheckFileButton"_qs)->property("enabled_flag").toBool());

    // Typed into the field, the path lands in the root and survives closing the panel.
    click(u"UsbUpdatePathFieldInput");
    // The keys are sent to the window and reach the field only because the click before gave it
    // the focus.
    for (char c : std::string("/media/usb/native-latest.json"))
        QTest::keyClick(&station.window(), c);
    EXPECT_EQ(root.update_usb_path(), u"/media/usb/native-latest.json"_qs);
    click(u"UsbUpdateToggleButton");

    frame();
    // The closed panel is removed from the tree, not just hidden, and its field goes with it. The
    // path survives because it lives in the root, from which the new field takes it when the panel
    // opens again.
    EXPECT_EQ(station.item(u"UsbUpdatePanel"_qs), nullptr);
    click(u"UsbUpdateToggleButton");
    frame();
    EXPECT_EQ(text_of(u"UsbUpdatePathFieldInput"), u"/media/usb/native-latest.json"_qs);

    click(u"UsbCheckFileButton");
    click(u"UsbUpdatePathFieldInput");
    QTest::keyClick(&station.window(), Qt::Key_Return);
    // One call from the button and one from Return in the field; a press that was lost or counted
    // twice shows here.
    ASSERT_EQ(runtime.calls().size(), 2u);
    for (const auto& call : runtime.calls()) {
        EXPECT_EQ(call.name, u"check_offline_package"_qs);
        // value(0) gives an invalid variant when there are no arguments, so a call without a path
        // fails the comparison and does not read past the list.
        EXPECT_EQ(call.args.value(0).toString(), u"/media/usb/native-latest.json"_qs);
    }
}

TEST_F(UpdateScreen, RestoreAsksFirstAndStartsOnceFromOneOpening) {
    auto& root = station.root();
    // The restore button is shown only while there is a version to go back to.
    root.set_update_rollback_available(true);
    frame();
    click(u"RestorePreviousVersionButton");
    EXPECT_TRUE(root.restore_dialog_visible());
    frame();
    EXPECT_EQ(text_of(u"RestoreConfirmTitle"), u"Восстановить предыдущую версию?"_qs);

    frame();
    // At this window size the card begins at x 373, y 169, so the point (5, 5) lies well outside
    // it.
    station.click_at(QPointF(5, 5));  // the backdrop closes nothing
    EXPECT_TRUE(root.restore_dialog_visible());
    click(u"RestoreBackButton");
    EXPECT_FALSE(root.restore_dialog_visible());
    // Opening the question and going back must not reach the root at all.
    EXPECT_TRUE(runtime.calls().empty());

    // Opened through the property this time, with busy set as well: a press on the confirming
    // button must then neither close the question nor start anything.
    root.set_restore_dialog_visible(true);
    root.set_update_busy(true);
    frame();
    click(u"RestoreConfirmButton");
    EXPECT_TRUE(root.restore_dialog_visible());
    EXPECT_TRUE(runtime.calls().empty());

    root.set_update_busy(false);
    frame();
    click(u"RestoreConfirmButton");
    EXPECT_FALSE(root.restore_dialog_visible());
    // One entry after two openings and two presses on the confirming button. The recorder closes
    // nothing, so the dialog closed by itself on the accepted press.
    EXPECT_EQ(runtime.names(), std::vector<QString>{u"restore_previous_version"_qs});
}

// A restore that becomes busy while the question is open: the restore face turns translucent
// green without its glow and takes no press at once, and turns back when the work ends.
TEST_F(UpdateScreen, TheRestoreButtonFollowsTheBusyStateWhileTheQuestionIsOpen) {
    auto& root = station.root();
    root.set_restore_dialog_visible(true);
    frame();
    // Returns colour, shadow and enabled state as one value, so a single comparison covers the
    // whole look and a part that failed to change back is noticed.
    const auto look = [&] {
        QQuickItem* face = station.item(u"RestoreConfirmButtonFace"_qs);
        QQuickItem* shadow = station.item(u"RestoreConfirmButtonShadow"_qs);
        QQuickItem* area = station.item(u"RestoreConfirmButtonArea"_qs);
        EXPECT_TRUE(face && shadow && area);
        // The default tuple has an invalid colour and an empty string and so equals neither look:
        // the comparison fails and no null item is read. ASSERT cannot be used here because the
        // lambda returns a value.
        if (!face || !shadow || !area) return std::tuple<QColor, QString, bool>{};
        return std::tuple{face->property("color").value<QColor>(),
                          shadow->property("argb").toString(), area->property("enabled").toBool()};
    };
    const auto ready = std::tuple{QColor(u"#b45309"_qs), u"5510b981"_qs, true};
    // An alpha of 0x66 is 102 of 255, so the green covers 40 %. The shadow's colour has an alpha
    // of zero and draws nothing.
    const auto busy = std::tuple{QColor::fromRgb(0x05, 0x96, 0x69, 0x66), u"00000000"_qs, false};
    EXPECT_EQ(look(), ready);
    // The second round shows that the button can go busy again after it has come back once.
    for (int round = 0; round < 2; ++round) {
        root.set_update_busy(true);
        frame();
        EXPECT_EQ(look(), busy);
        station.click(u"RestoreConfirmButton"_qs);  // ignored while busy
        // The pointer leaves the button: left on it, the face shows its hover colour once the
        // button takes presses again, whenever the window next updates its hover state.
        QTest::mouseMove(&station.window(), QPoint(0, 0));
        frame();
        EXPECT_TRUE(root.restore_dialog_visible());
        root.set_update_busy(false);
        frame();
        EXPECT_EQ(look(), ready);
    }
    // Covers both rounds: neither press made while busy was kept and sent later.
    EXPECT_TRUE(runtime.calls().empty());
}

TEST_F(UpdateScreen, TheToastSitsAboveTheBottomEdgeOverTheRestoreDialog) {
    auto& root = station.root();
    root.set_restore_dialog_visible(true);
    root.set_toast_text(u"Адрес сервера сохранён"_qs);
    root.set_toast_visible(true);
    frame();
    QQuickItem* banner = station.item(u"ToastBanner"_qs);
    ASSERT_NE(banner, nullptr);
    // Taken in window coordinates, so it can be compared with the window's size whatever the
    // banner's parent is.
    const QRectF at = banner->mapRectToScene(QRectF(0, 0, banner->width(), banner->height()));
    const QQuickWindow& window = station.window();
    EXPECT_EQ(at.height(), 52);
    EXPECT_EQ(at.width(), root.compact_dialog_width());
    EXPECT_NEAR(at.center().x(), window.width() / 2.0, 0.5);
    // In a window 768 high, the toast of 52 spans y 684 to 736 and leaves 32 below it.
    EXPECT_EQ(at.bottom(), window.height() - 32);
    EXPECT_EQ(banner->property("color").value<QColor>(), QColor(u"#059669"_qs));
    EXPECT_EQ(text_of(u"ToastText"), u"Адрес сервера сохранён"_qs);

    // Drawn over the dialog's backdrop, and a tap on it neither hides it nor closes the dialog.
    ASSERT_NE(station.item(u"RestoreConfirmDialog"_qs), nullptr);
    const QImage picture = station.window().grabWindow();
    // The point lies 8 pixels inside the left edge at half height. A backdrop drawn over the toast
    // would tint this pixel. Scene positions are used as picture positions, which holds at a
    // device pixel ratio of 1.
    EXPECT_EQ(picture.pixelColor(int(at.left()) + 8, int(at.center().y())), QColor(u"#059669"_qs));
    station.click_at(at.center());
    EXPECT_TRUE(root.toast_visible());
    EXPECT_TRUE(root.restore_dialog_visible());

    root.set_toast_visible(false);
    frame();
    // A hidden toast leaves the tree, so nothing of it can take a press.
    EXPECT_EQ(station.item(u"ToastBanner"_qs), nullptr);
}

// The restore question's card at each window size: the width of the other confirmations, the
// amber border, the restore glyph over the title and on the confirming button, and the two
// buttons sharing the bottom row.
TEST(RestoreConfirmCard, TakesItsSizeAndLookFromTheWindow) {
    // `card` is in window coordinates, `pad` is the margin inside the card, and `icon` is the side
    // of the square glyph.
    struct Case {
        int w, h;
        QRectF card;
        double pad, icon;
    };
    // The card is centred: at 1024 x 600, (1024 - 620) / 2 = 202 and (600 - 390) / 2 = 105. The
    // low window gets a shorter card with a smaller margin and glyph; the widest one gets a wider
    // card of the same height, 430.
    const Case cases[] = {
        {1024, 600, {202, 105, 620, 390}, 24, 46},
        {1024, 768, {202, 169, 620, 430}, 34, 54},
        {1366, 768, {373, 169, 620, 430}, 34, 54},
        {1920, 1080, {580, 325, 760, 430}, 34, 54},
    };
    // The QML can carry any name for a glyph, so the names compared below prove nothing about
    // drawing. This makes sure that "restore" gives a picture.
    EXPECT_FALSE(render_icon(u"restore", QColor(0xd9, 0x77, 0x06), 54).isNull())
        << "the glyph is one the tint provider draws";
    for (const auto& c : cases) {
        // The same numbers must hold in both languages, so longer captions may not stretch the
        // card or the buttons.
        for (const char* language : {"ru", "en"}) {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << language);
            native_test::StationWindow station(c.w, c.h);
            station.root().set_language(QString::fromUtf8(language));
            station.root().set_restore_dialog_visible(true);
            // The same steps as frame() in the fixture, short of the last settle, which item()
            // does on its own.
            station.settle();
            (void)station.window().grabWindow();
            QQuickItem* card = station.item(u"RestoreConfirmDialogCard"_qs);
            QQuickItem* icon = station.item(u"RestoreConfirmIcon"_qs);
            QQuickItem* back = station.item(u"RestoreBackButton"_qs);
            QQuickItem* confirm = station.item(u"RestoreConfirmButton"_qs);
            // All four are used through their pointers below, so a missing one ends the test here.
            ASSERT_TRUE(card && icon && back && confirm);
            EXPECT_EQ(card->mapRectToScene(QRectF(0, 0, card->width(), card->height())), c.card);
            QObject* border = card->property("border").value<QObject*>();
            ASSERT_NE(border, nullptr);
            EXPECT_EQ(border->property("color").value<QColor>(), QColor(u"#fcd34d"_qs));
            EXPECT_EQ(border->property("width").toInt(), 1);

            // The icon item is a holder for exactly one glyph, and it is the glyph that is
            // measured.
            ASSERT_EQ(icon->childItems().size(), 1);
            const QQuickItem* glyph = icon->childItems().front();
            EXPECT_EQ(glyph->property("name").toString(), u"restore"_qs);
            const QRectF at =
                glyph->mapRectToItem(card, QRectF(0, 0, glyph->width(), glyph->height()));
            EXPECT_EQ(at.size(), QSizeF(c.icon, c.icon));
            EXPECT_EQ(at.top(), c.pad);
            EXPECT_NEAR(at.center().x(), c.card.width() / 2, 0.5);
            EXPECT_EQ(confirm->property("icon").toString(), u"restore"_qs);
            EXPECT_EQ(back->property("icon").toString(), u"cross"_qs);

            // For the 620 wide card: 620 - 2 * 34 = 552 of content, less the gap of 12, leaves 270
            // for each button. The left one spans 34 to 304 and the right one 316 to 586, which is
            // 620 - 34.
            const double content = c.card.width() - 2 * c.pad;
            // The height of 56 is given here and not read from the buttons, so the check of the
            // bottom edge really fixes the top of the confirming button: 430 - 34 - 56 = 340 in
            // the taller cards.
            const QRectF left = back->mapRectToItem(card, QRectF(0, 0, back->width(), 56));
            const QRectF right = confirm->mapRectToItem(card, QRectF(0, 0, confirm->width(), 56));
            EXPECT_EQ(left.left(), c.pad);
            EXPECT_EQ(left.width(), (content - 12) / 2);
            EXPECT_EQ(right.left(), left.right() + 12);
            EXPECT_EQ(right.right(), c.card.width() - c.pad);
            EXPECT_EQ(right.bottom(), c.card.height() - c.pad);
        }
    }
}

}  // namespace
}  // namespace weighing
