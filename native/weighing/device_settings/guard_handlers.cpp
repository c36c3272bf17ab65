#include "native/weighing/device_settings/guard_handlers.h"

#include "native/weighing/handler_support.h"
#include "native/weighing/root_state.h"

namespace weighing {

namespace {

// A form field the on-screen input dialog can edit, and the form it belongs to.
struct EditorTarget {
    const char16_t* id;
    QString (RootState::*get)() const;
    void (RootState::*set)(const QString&);
    void (RootState::*mark_dirty)(const bool&);
};

const EditorTarget kEditorTargets[] = {
    {u"printer-ip", &RootState::printer_host, &RootState::set_printer_host,
     &RootState::set_printer_settings_dirty},
    {u"printer-port", &RootState::printer_port, &RootState::set_printer_port,
     &RootState::set_printer_settings_dirty},
    {u"printer-baud", &RootState::printer_baud, &RootState::set_printer_baud,
     &RootState::set_printer_settings_dirty},
    {u"scale-host", &RootState::scale_host, &RootState::set_scale_host,
     &RootState::set_scale_settings_dirty},
    {u"scale-port", &RootState::scale_port, &RootState::set_scale_port,
     &RootState::set_scale_settings_dirty},
    {u"scale-baud", &RootState::scale_baud, &RootState::set_scale_baud,
     &RootState::set_scale_settings_dirty},
    {u"scale-polling", &RootState::scale_polling_ms, &RootState::set_scale_polling_ms,
     &RootState::set_scale_settings_dirty},
    {u"scale-samples", &RootState::scale_samples, &RootState::set_scale_samples,
     &RootState::set_scale_settings_dirty},
};

void install_guard(RootState& root) {
    root.install(u"reload_device_settings", [&root](const QVariantList& args) {
        if (settings_busy(root)) return none();
        const bool scale = args.value(0).toBool();
        const bool dirty = scale ? root.scale_settings_dirty() : root.printer_settings_dirty();
        if (dirty) {
            root.set_pending_form_action(scale ? u"scale-reload"_qs : u"printer-reload"_qs);
            root.set_discard_dialog_visible(true);
        } else if (scale) {
            root.reset_scale_settings();
        } else {
            root.reset_printer_settings();
        }
        return none();
    });
    root.install(u"choose_printer_role", [&root](const QVariantList& args) {
        // Only a printer operation owns the printer card; a scale one does not stop the switch.
        const QString role = args.value(0).toString();
        if (root.printer_settings_busy() || role == root.printer_role()) return none();
        if (root.printer_settings_dirty()) {
            root.set_pending_printer_role(role);
            root.set_pending_form_action(u"role"_qs);
            root.set_discard_dialog_visible(true);
        } else {
            root.set_printer_settings_scroll(0);
            root.save_station_card(role);
        }
        return none();
    });
    root.install(u"stay_on_form", [&root](const QVariantList&) {
        root.set_discard_dialog_visible(false);
        root.set_pending_form_action(QString());
        root.set_pending_printer_role(QString());
        return none();
    });
    root.install(u"discard_and_continue", [&root](const QVariantList&) {
        // A worker still loading or saving owns the form; the parked action waits for it.
        if (!root.discard_dialog_visible() || settings_busy(root)) return none();
        root.set_discard_dialog_visible(false);
        const QString action = root.pending_form_action();
        // Each flag is cleared before its callback fires: the card switch refuses a dirty form.
        if (action == u"role") {
            root.set_printer_settings_dirty(false);
            root.set_printer_settings_scroll(0);
            root.save_station_card(root.pending_printer_role());
        } else if (action == u"scale-reload") {
            root.set_scale_settings_dirty(false);
            root.reset_scale_settings();
        } else if (action == u"printer-reload") {
            root.set_printer_settings_dirty(false);
            root.reset_printer_settings();
        }
        root.set_pending_form_action(QString());
        root.set_pending_printer_role(QString());
        return none();
    });
}

void install_editor(RootState& root) {
    root.install(u"open_keypad", [&root](const QVariantList& args) {
        if (settings_busy(root)) return none();
        root.set_keypad_target(args.value(0).toString());
        root.set_keypad_title(args.value(1).toString());
        root.set_keypad_value(args.value(2).toString());
        root.set_keyboard_layout(args.value(3).toInt());
        root.set_keyboard_shift(false);
        root.set_editor_open(true);
        return none();
    });
    root.install(u"commit_keypad_value", [&root](const QVariantList&) {
        if (!root.editor_open() || settings_busy(root)) return none();
        const QString target = root.keypad_target();
        const QString value = root.keypad_value();
        for (const auto& field : kEditorTargets) {
            if (target == field.id)
                store_field(root, (root.*field.get)(), value, field.set, field.mark_dirty);
        }
        if (target == u"device-search") {
            root.set_device_picker_query(value);
            root.set_device_picker_scroll(0);
        }
        root.set_editor_open(false);
        return none();
    });
}

}  // namespace

void install_settings_guard_handlers(RootState& root) {
    install_guard(root);
    install_editor(root);
}

}  // namespace weighing
