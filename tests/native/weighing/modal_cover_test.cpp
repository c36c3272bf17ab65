// What a modal dialog or the operator login covers, in the real station window: nothing of it
// is in the accessible tree, a screen reader's press on any of its push buttons does nothing,
// and the keyboard stays with the dialog. And the root state's own gate: while the login or
// its PIN dialog is up, the rail, the settings, the update and the queue refuse to act,
// whatever called them.

#include "native/weighing/handler_support.h"
#include "tests/native/support/station_fixture.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QQuickItem>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace native_test {
// Named apart: the unity build joins this file's helpers with the other tests' in one unit.
namespace modal_cover {

using weighing::RootState;

// The root state with its callback dispatch in reach, as every caller's press arrives there.
class DispatchedRoot : public RootState {
  public:
    using RootState::invoke_callback;
};

// The layer (a child of the window's content item) an item lies on.
const QQuickItem* layer_of(const QQuickItem* item, const QQuickWindow& window) {
    while (item && item->parentItem() != window.contentItem()) item = item->parentItem();
    return item;
}

std::string describe(const QQuickItem* item) {
    const QString name = item->objectName().isEmpty()
                             ? QString::fromLatin1(item->metaObject()->className())
                             : item->objectName();
    return name.toStdString() + " \"" + item->property("text").toString().toStdString() + "\"";
}

// Every item the accessible tree holds below `node`.
void accessible_items(QAccessibleInterface* node, std::vector<QQuickItem*>& out, int depth = 0) {
    ASSERT_LT(depth, 200);
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (!child) continue;
        if (auto* item = qobject_cast<QQuickItem*>(child->object())) out.push_back(item);
        accessible_items(child, out, depth + 1);
    }
}

// Every push button of the window's items, whether the accessible tree lists it or not.
void push_buttons(QQuickItem* item, std::vector<QQuickItem*>& out) {
    for (QQuickItem* child : item->childItems()) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(child);
        if (face && face->role() == QAccessible::Button && face->actionInterface())
            out.push_back(child);
        push_buttons(child, out);
    }
}

struct Modal {
    const char* name;
    const char* shows;  // an item of the dialog, to find its layer
    std::function<void(RootState&)> open;
};

const Modal kModals[] = {
    {"operator login over the printer settings", "OperatorLoginCard",
     [](RootState& r) {
         r.set_current_page(3);
         r.set_operator_login_visible(true);
     }},
    {"operator login over the weighing screen", "OperatorLoginCard",
     [](RootState& r) { r.set_operator_login_visible(true); }},
    {"attention dialog over the weighing screen", "AlertDialogButton",
     [](RootState& r) {
         r.set_alert_text(u"Принтер упаковки не ответил"_qs);
         r.set_alert_visible(true);
     }},
    {"attention dialog over the printer settings", "AlertDialogButton",
     [](RootState& r) {
         r.set_current_page(3);
         r.set_alert_text(u"Принтер упаковки не ответил"_qs);
         r.set_alert_visible(true);
     }},
    {"attention dialog over the login", "AlertDialogButton",
     [](RootState& r) {
         r.set_operator_login_visible(true);
         r.set_alert_text(u"Выберите оператора"_qs);
         r.set_alert_visible(true);
     }},
    {"product picker over the weighing screen", "ProductPicker",
     [](RootState& r) { r.set_product_picker_visible(true); }},
};

TEST(ModalCover, NothingBeneathADialogIsReadPressedOrTyped) {
    for (const Modal& modal : kModals) {
        SCOPED_TRACE(modal.name);
        StationWindow station;
        RootState& root = station.root();
        root.set_operator_rows(QVariantList{QVariantMap{
            {"name", u"Иванова Анна"_qs}, {"short_code", u"17"_qs}, {"has_pin", false}}});
        modal.open(root);
        station.settle();
        QQuickItem* shown = station.item(QString::fromUtf8(modal.shows));
        ASSERT_NE(shown, nullptr);
        const QQuickItem* dialog = layer_of(shown, station.window());
        ASSERT_NE(dialog, nullptr);

        // The accessible tree holds the dialog and nothing beneath it.
        std::vector<QQuickItem*> listed;
        accessible_items(QAccessible::queryAccessibleInterface(&station.window()), listed);
        int in_dialog = 0;
        for (QQuickItem* item : listed) {
            if (layer_of(item, station.window()) == dialog)
                ++in_dialog;
            else
                ADD_FAILURE() << "beneath the dialog and read: " << describe(item);
        }
        EXPECT_GT(in_dialog, 1);

        // A press on any push button beneath reaches nothing: no callback, no page, no toggle.
        std::vector<QQuickItem*> buttons;
        push_buttons(station.window().contentItem(), buttons);
        RecordingRuntime runtime(root);
        const int page = root.current_page();
        const bool auto_print = root.package_auto_print();
        const bool collapsed = root.nav_user_collapsed();
        int beneath = 0;
        for (QQuickItem* button : buttons) {
            if (layer_of(button, station.window()) == dialog) continue;
            ++beneath;
            QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
                QAccessibleActionInterface::pressAction());
            station.settle();
            EXPECT_TRUE(runtime.names().empty())
                << describe(button) << " fired " << runtime.names().front().toStdString();
            runtime.clear();
        }
        EXPECT_GT(beneath, 5);
        EXPECT_EQ(root.current_page(), page);
        EXPECT_EQ(root.package_auto_print(), auto_print);
        EXPECT_EQ(root.printer_settings_dirty(), false);
        EXPECT_EQ(root.nav_user_collapsed(), collapsed);

        // The keyboard is the dialog's: the item holding it lies on the dialog's layer.
        QQuickItem* focused = station.window().activeFocusItem();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(layer_of(focused, station.window()), dialog) << describe(focused);
    }
}

// A field that held the keyboard before a dialog opened loses it: typing reaches the dialog.
TEST(ModalCover, AFieldBeneathADialogTakesNoTyping) {
    StationWindow station;
    RootState& root = station.root();
    root.set_current_page(7);
    station.settle();
    QQuickItem* field = station.item(u"search_fieldInput"_qs);
    ASSERT_NE(field, nullptr);
    field->forceActiveFocus();
    ASSERT_TRUE(field->hasActiveFocus());
    root.set_operator_login_visible(true);
    station.settle();
    for (const Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_C})
        QTest::keyClick(&station.window(), key);
    station.settle();
    EXPECT_FALSE(field->hasActiveFocus());
    EXPECT_EQ(field->property("text").toString(), QString());
}

// The root state's gate, as any caller meets it (a screen reader's press, an automation
// client's, a stray binding): the callbacks that need someone at the station do nothing while
// the login or its PIN dialog is up; the login's own, the exit and the runtime's reads go on.
TEST(ModalCover, TheRootStateRefusesTheRailAndTheSettingsWhileTheLoginIsUp) {
    const char16_t* const refused[] = {u"nav_settings_clicked",
                                       u"open_settings_tab",
                                       u"show_product_catalog",
                                       u"show_station_settings",
                                       u"show_update_screen",
                                       u"configure_device",
                                       u"save_printer_settings",
                                       u"save_scale_settings",
                                       u"test_label",
                                       u"save_server_address",
                                       u"install_update",
                                       u"check_offline_package",
                                       u"resend_job",
                                       u"cancel_job",
                                       u"delete_last_pack",
                                       u"open_product_picker",
                                       u"open_keypad",
                                       u"delete_button_clicked"};
    const char16_t* const allowed[] = {
        u"select_operator", u"submit_operator_pin",    u"continue_without_operator",
        u"request_exit",    u"nav_exit_clicked",       u"poll_devices",
        u"read_catalog",    u"reset_printer_settings", u"print_pack"};
    for (auto shut : {&RootState::set_operator_login_visible, &RootState::set_pin_dialog_visible}) {
        for (const bool gate_shut : {true, false}) {
            DispatchedRoot root;
            std::vector<QString> calls;
            for (const char16_t* name : RootState::kCallbackNames) {
                const QString callback = QString::fromUtf16(name);
                root.install(callback, [&calls, callback](const QVariantList&) {
                    calls.push_back(callback);
                    return QVariant();
                });
            }
            (root.*shut)(gate_shut);
            EXPECT_EQ(root.operator_gate_shut(), gate_shut);
            for (const char16_t* name : refused) {
                calls.clear();
                root.invoke_callback(QStringView(name), {});
                const bool ran = !calls.empty();
                EXPECT_EQ(ran, !gate_shut) << QString::fromUtf16(name).toStdString();
            }
            for (const char16_t* name : allowed) {
                calls.clear();
                root.invoke_callback(QStringView(name), {});
                EXPECT_FALSE(calls.empty()) << QString::fromUtf16(name).toStdString();
            }
        }
    }
    // With the window's own navigation in place, the rail's settings entry opens no page.
    RootState root;
    root.set_operator_login_visible(true);
    root.nav_settings_clicked();
    root.show_product_catalog();
    EXPECT_EQ(root.current_page(), 0);
    root.set_operator_login_visible(false);
    root.nav_settings_clicked();
    EXPECT_EQ(root.current_page(), 3);
}

// A road that ends under the attention card, at 1024x600: its toast is not drawn across the
// card but comes once the card is closed, and stands its time then; a toast standing when a
// dialog opens (the pallet's close offer) goes.
TEST(ToastUnderADialog, WaitsForTheLastDialogToClose) {
    StationWindow station(1024, 600);
    RootState& root = station.root();
    root.set_alert_text(u"Этикетка упаковки может быть напечатана"_qs);
    root.set_alert_visible(true);
    station.settle();
    ASSERT_TRUE(root.dialog_open());
    const QString accepted = u"Автопечать: этикетка принята принтером · упаковка №5"_qs;
    weighing::show_brief_toast(root, accepted);
    station.settle();
    EXPECT_FALSE(root.toast_visible());
    const QQuickItem* banner = station.item(u"ToastBanner"_qs);
    EXPECT_TRUE(!banner || !banner->isVisible()) << "a toast over the attention card";

    root.set_alert_visible(false);
    station.settle();
    EXPECT_FALSE(root.dialog_open());
    EXPECT_TRUE(root.toast_visible());
    EXPECT_EQ(root.toast_text(), accepted);
    banner = station.item(u"ToastBanner"_qs);
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());

    root.set_pallet_close_offer(u"Паллетный лист не напечатан"_qs);
    station.settle();
    ASSERT_TRUE(root.dialog_open());
    EXPECT_FALSE(root.toast_visible());
}

}  // namespace modal_cover
}  // namespace native_test
