/*
 * Turns a row picked in the device picker into an edit of the printer or scale form, and rebuilds
 * the picker's lists when its mode, its search text or a loaded device list changes. The picker's
 * mode string steers both paths: it selects the list to read and the field to write, and an empty
 * mode means that no pick is under way. Both paths work on properties of the root state and keep
 * nothing of their own.
 */
#include "native/weighing/printer_settings/device_setup.h"

#include "native/weighing/handler_support.h"
#include "native/weighing/root_state.h"

#include <QVariantMap>

namespace weighing {

namespace {

// The row the picker showed at `index`; the default-printer row (index -1) stands for the
// empty name, which prints on the system's default printer.
QVariantMap picked_row(const RootState& root, int index) {
    // The index counts rows of the filtered list, so it must be looked up in that list and not in
    // the full one.
    const QVariantList rows = root.device_picker_mode() == u"scale-protocol"
                                  ? root.scale_protocol_rows_filtered()
                                  : root.device_picker_rows();
    if (index < 0 || index >= rows.size()) return {};
    return rows[index].toMap();
}

// Writes the picked value into the field that the mode names, then ends the pick by emptying the
// mode.
void apply_pick(RootState& root, int index) {
    const QString mode = root.device_picker_mode();
    const QVariantMap row = picked_row(root, index);
    // A row that is no longer there, as when the list shrank, ends the pick without an edit. Index
    // -1 passes on purpose: its empty row yields the empty name.
    if (index >= 0 && row.isEmpty()) {
        root.set_device_picker_mode(QString());
        return;
    }
    const QString value = row.value(QStringLiteral("value")).toString();
    if (mode == u"printer") {
        store_field(root, root.printer_windows_name(), value, &RootState::set_printer_windows_name,
                    &RootState::set_printer_settings_dirty);
    } else if (mode == u"printer-serial") {
        store_field(root, root.printer_serial_port(), value, &RootState::set_printer_serial_port,
                    &RootState::set_printer_settings_dirty);
    } else if (mode == u"scale-serial") {
        store_field(root, root.scale_serial_port(), value, &RootState::set_scale_serial_port,
                    &RootState::set_scale_settings_dirty);
    } else if (mode == u"scale-protocol") {
        const QString id = row.value(QStringLiteral("id")).toString();
        // The simulator is chosen as a connection kind, never as a protocol of real scales.
        if (id != u"simulator" && id != root.scale_protocol()) {
            // One pick changes four fields, so store_field does not fit. The protocol's default
            // baud replaces the earlier one; picking the same protocol again skips this block and
            // keeps a baud set by hand.
            root.set_scale_protocol(id);
            root.set_scale_protocol_name(row.value(QStringLiteral("name")).toString());
            root.set_scale_protocol_description(
                row.value(QStringLiteral("description")).toString());
            root.set_scale_baud(QString::number(row.value(QStringLiteral("default_baud")).toInt()));
            root.set_scale_settings_dirty(true);
        }
    }
    root.set_device_picker_mode(QString());
}

// Modes other than the two printer ones take the scale's ports as source; the protocol rows are
// filtered in each mode.
void refresh_picker_lists(RootState& root) {
    const QString mode = root.device_picker_mode();
    const QVariantList source = mode == u"printer"          ? root.windows_printer_rows()
                                : mode == u"printer-serial" ? root.printer_port_rows()
                                                            : root.scale_port_rows();
    root.set_device_picker_source(source);
    root.set_device_picker_rows(root.filter_device_rows(source, root.device_picker_query()));
    root.set_scale_protocol_rows_filtered(
        root.filter_protocol_rows(root.scale_protocol_rows(), root.device_picker_query()));
}

}  // namespace

void install_device_setup(RootState& root) {
    root.install(u"apply_picked_device", [&root](const QVariantList& args) {
        // While a settings operation runs the pick is dropped and the mode stays as it was.
        if (!settings_busy(root)) apply_pick(root, args.value(0).toInt());
        return none();
    });

    const auto refresh = [&root] {
        // Lists that load while no pick is under way need no work here: the mode change that
        // starts one runs this again.
        if (root.device_picker_mode().isEmpty()) return;
        refresh_picker_lists(root);
    };
    for (auto signal :
         {&RootState::device_picker_modeChanged, &RootState::device_picker_queryChanged,
          &RootState::windows_printer_rowsChanged, &RootState::printer_port_rowsChanged,
          &RootState::scale_port_rowsChanged, &RootState::scale_protocol_rowsChanged})
        QObject::connect(&root, signal, &root, refresh);
}

}  // namespace weighing
