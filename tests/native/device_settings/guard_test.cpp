// The unsaved-changes guard and the on-screen field editor, as the window answers them itself.

#include "native/weighing/root_state.h"

#include <gtest/gtest.h>

namespace weighing {
namespace {

// A window whose runtime callbacks of the settings forms only record that they fired.
class Guard : public testing::Test {
  protected:
    // Installs recorders under three callback names, so the tests read from the fired list which
    // of them the window called, in what order and with what first argument.
    Guard() {
        for (const char16_t* name :
             {u"reset_scale_settings", u"reset_printer_settings", u"save_station_card"}) {
            root.install(name, [this, name](const QVariantList& args) {
                // An entry is the bare name when the call has no arguments, otherwise the name, a
                // colon and the first argument: the role boxPrinter gives
                // save_station_card:boxPrinter.
                fired.push_back(QString::fromUtf16(name) +
                                (args.isEmpty() ? QString() : u":"_qs + args[0].toString()));
                // The card switch refuses a dirty form; the guard must have cleared it already.
                if (QStringView(name) == u"save_station_card" && root.printer_settings_dirty()) {
                    // The suffix goes onto the entry pushed just above. A card switch that runs
                    // while the printer form is still dirty therefore no longer equals the plain
                    // name the tests expect, which turns the order of clearing and calling into an
                    // ordinary list comparison.
                    fired.back() += u"(refused)"_qs;
                }
                return QVariant();
            });
        }
    }
    RootState root;
    QStringList fired;
};

TEST_F(Guard, CleanFormsReloadAtOnceAndBusyFormsIgnoreTheReload) {
    // The argument picks the form: true reloads the scale settings and false the printer settings,
    // as the order in fired shows.
    root.reload_device_settings(true);
    root.reload_device_settings(false);
    EXPECT_EQ(fired, (QStringList{u"reset_scale_settings"_qs, u"reset_printer_settings"_qs}));
    EXPECT_FALSE(root.discard_dialog_visible());

    fired.clear();
    root.set_printer_settings_busy(true);
    // The busy form is the printer's while the edits and the reload concern the scale. Neither a
    // callback nor the dialog follows, so a busy form on either side stops the reload before
    // unsaved edits are even considered.
    root.set_scale_settings_dirty(true);
    root.reload_device_settings(true);
    EXPECT_TRUE(fired.isEmpty());
    EXPECT_FALSE(root.discard_dialog_visible());
}

TEST_F(Guard, StayKeepsTheEditsAndDiscardRunsTheParkedReload) {
    root.set_scale_settings_dirty(true);
    root.set_printer_settings_dirty(true);
    // The text is no valid TCP port, yet it has to come back unchanged after staying: the guard
    // keeps what was typed and does not judge it.
    root.set_scale_port(u"70000"_qs);
    root.reload_device_settings(true);
    EXPECT_TRUE(root.discard_dialog_visible());
    EXPECT_EQ(root.pending_form_action(), u"scale-reload"_qs);

    root.stay_on_form();
    EXPECT_FALSE(root.discard_dialog_visible());
    EXPECT_TRUE(root.pending_form_action().isEmpty());
    EXPECT_TRUE(root.scale_settings_dirty());
    EXPECT_EQ(root.scale_port(), u"70000"_qs);
    EXPECT_TRUE(fired.isEmpty());

    root.reload_device_settings(true);
    // The form becomes busy only after the dialog is open. The refused discard must leave the
    // reload parked, because the same click has to work once the worker is done.
    root.set_scale_settings_busy(true);
    root.discard_and_continue();  // a worker owns the form: nothing happens
    EXPECT_TRUE(root.discard_dialog_visible());
    root.set_scale_settings_busy(false);
    root.discard_and_continue();
    EXPECT_FALSE(root.discard_dialog_visible());
    EXPECT_FALSE(root.scale_settings_dirty());
    EXPECT_TRUE(root.printer_settings_dirty());  // only the scale form was discarded
    EXPECT_EQ(fired, QStringList{u"reset_scale_settings"_qs});
    // The first discard emptied the parked action along with closing the dialog, so there is
    // nothing left to run and the count stays at one.
    root.discard_and_continue();  // a second click on a closed dialog
    EXPECT_EQ(fired.size(), 1);
}

// Sets the parked state directly and runs only the second half of the guard. An action that is not
// recognised calls nothing but still closes the dialog and empties both pending fields; ROLE is
// such a case, since the name is matched with its letter case.
TEST_F(Guard, ParkedRoleSwitchClearsTheFlagBeforeTheCardLoads) {
    const struct {
        QString action;
        QStringList expected;
    } cases[] = {
        {u"role"_qs, {u"save_station_card:boxPrinter"_qs}},
        {u"printer-reload"_qs, {u"reset_printer_settings"_qs}},
        {u"ROLE"_qs, {}},
        {QString(), {}},
    };
    for (const auto& c : cases) {
        fired.clear();
        root.set_printer_settings_dirty(true);
        root.set_printer_settings_scroll(120);
        root.set_pending_form_action(c.action);
        // The role is parked in every row, but only the role action passes it on. In the
        // printer-reload row the recorded entry is the bare name, and the role is dropped.
        root.set_pending_printer_role(u"boxPrinter"_qs);
        root.set_discard_dialog_visible(true);
        root.discard_and_continue();
        EXPECT_EQ(fired, c.expected) << c.action.toStdString();
        EXPECT_FALSE(root.discard_dialog_visible());
        EXPECT_TRUE(root.pending_form_action().isEmpty());
        EXPECT_TRUE(root.pending_printer_role().isEmpty());
        // A new card starts at the top, so the offset goes from 120 to 0 here. The other rows make
        // no claim about the offset.
        if (c.action == u"role") {
            EXPECT_EQ(root.printer_settings_scroll(), 0);
        }
    }
}

TEST_F(Guard, RoleSwitchOverEditsWaitsAndTheShownRoleIsNoSwitch) {
    // The recorder loads no card, so packPrinter remains the shown role even after boxPrinter is
    // chosen below. That is why choosing packPrinter later counts as no switch.
    root.set_printer_role(u"packPrinter"_qs);
    root.set_printer_settings_scroll(50);
    root.set_scale_settings_busy(true);  // a scale operation does not hold the printer card
    root.choose_printer_role(u"boxPrinter"_qs);
    EXPECT_EQ(fired, QStringList{u"save_station_card:boxPrinter"_qs});
    EXPECT_EQ(root.printer_settings_scroll(), 0);

    fired.clear();
    root.set_printer_settings_dirty(true);
    root.choose_printer_role(u"packPrinter"_qs);  // the card already shown
    EXPECT_FALSE(root.discard_dialog_visible());
    root.choose_printer_role(u"palletPrinter"_qs);
    EXPECT_TRUE(root.discard_dialog_visible());
    EXPECT_EQ(root.pending_form_action(), u"role"_qs);
    EXPECT_EQ(root.pending_printer_role(), u"palletPrinter"_qs);
    EXPECT_TRUE(fired.isEmpty());
    // The reload test shows a busy scale form holding back a discard, so the flag is lowered
    // before this one.
    root.set_scale_settings_busy(false);
    root.discard_and_continue();
    EXPECT_EQ(fired, QStringList{u"save_station_card:palletPrinter"_qs});  // not refused

    fired.clear();
    // The discard has left the printer form clean, so only the busy flag can be what stops this
    // switch.
    root.set_printer_settings_busy(true);
    root.choose_printer_role(u"boxPrinter"_qs);
    EXPECT_TRUE(fired.isEmpty());
}

// Ties an editor target to the field it writes and the form that owns it. A new RootState per row
// keeps a dirty flag raised by one target from showing up under the next.
TEST_F(Guard, EditorWritesTheFieldItWasOpenedForAndMarksOnlyThatForm) {
    const struct {
        const char* target;
        QString (RootState::*get)() const;
        bool scale_form;
    } cases[] = {
        {"printer-ip", &RootState::printer_host, false},
        {"printer-port", &RootState::printer_port, false},
        {"printer-baud", &RootState::printer_baud, false},
        {"scale-host", &RootState::scale_host, true},
        {"scale-port", &RootState::scale_port, true},
        {"scale-baud", &RootState::scale_baud, true},
        {"scale-polling", &RootState::scale_polling_ms, true},
        {"scale-samples", &RootState::scale_samples, true},
    };
    for (const auto& c : cases) {
        RootState fresh;
        // The editor opens with the field's own current text, so committing without typing
        // compares equal and leaves both forms clean.
        fresh.open_keypad(QString::fromUtf8(c.target), u"caption"_qs, (fresh.*c.get)(), 2);
        EXPECT_TRUE(fresh.editor_open());
        fresh.commit_keypad_value();  // unchanged text: no edit
        EXPECT_FALSE(fresh.editor_open());
        EXPECT_FALSE(fresh.scale_settings_dirty() || fresh.printer_settings_dirty()) << c.target;

        // Here the opening text differs from what is typed next, so the commit counts as an edit.
        // The editor does no range check: 70000 is stored even in the port and sample fields, and
        // is refused only when the form is saved.
        fresh.open_keypad(QString::fromUtf8(c.target), u"caption"_qs, u"x"_qs, 2);
        fresh.set_keypad_value(u"70000"_qs);
        fresh.commit_keypad_value();
        EXPECT_EQ((fresh.*c.get)(), u"70000"_qs) << c.target;  // stored as typed
        EXPECT_EQ(fresh.scale_settings_dirty(), c.scale_form) << c.target;
        EXPECT_EQ(fresh.printer_settings_dirty(), !c.scale_form) << c.target;
    }
}

TEST_F(Guard, EditorWaitsForBusyFormsAndSearchAlwaysScrollsBack) {
    root.set_scale_settings_busy(true);
    root.open_keypad(u"scale-port"_qs, u"Порт"_qs, u"1"_qs, 2);
    EXPECT_FALSE(root.editor_open());
    root.set_scale_settings_busy(false);
    // Shift is raised beforehand to show that opening the editor lowers it. The last argument of
    // the call comes back as the keyboard layout.
    root.set_keyboard_shift(true);
    root.open_keypad(u"scale-port"_qs, u"Порт"_qs, u"1"_qs, 2);
    EXPECT_EQ(root.keypad_title(), u"Порт"_qs);
    EXPECT_FALSE(root.keyboard_shift());
    EXPECT_EQ(root.keyboard_layout(), 2);
    root.set_keypad_value(u"4002"_qs);
    // A busy printer form also blocks the commit of a scale field. The editor stays open and keeps
    // the typed 4002, so the second commit stores it without retyping, while the field still reads
    // 4001 in between.
    root.set_printer_settings_busy(true);
    root.commit_keypad_value();
    EXPECT_TRUE(root.editor_open());
    EXPECT_EQ(root.scale_port(), u"4001"_qs);
    root.set_printer_settings_busy(false);
    root.commit_keypad_value();
    EXPECT_EQ(root.scale_port(), u"4002"_qs);

    root.set_device_picker_query(u"COM"_qs);
    root.set_device_picker_scroll(80);
    // The search text is the same before and after, which for a settings field would mean no edit.
    // The list must scroll from 80 back to 0 all the same.
    root.open_keypad(u"device-search"_qs, u"Поиск"_qs, u"COM"_qs, 0);
    root.commit_keypad_value();
    EXPECT_EQ(root.device_picker_scroll(), 0);

    root.open_keypad(u"unknown"_qs, u"?"_qs, u"v"_qs, 0);
    root.commit_keypad_value();
    EXPECT_FALSE(root.editor_open());
    // The scale flag is already up from the commit of 4002, so what is checked is that the unknown
    // target has not raised the printer flag as well.
    EXPECT_FALSE(root.scale_settings_dirty() && root.printer_settings_dirty());
}

}  // namespace
}  // namespace weighing
