// Start page, sample pages for looking at screens without data, the scripted self-test and
// the live-weight demonstration.

#include "native/native_runtime/frame/runtime.h"

#include <fmt/format.h>

#include <QVariantMap>

#include <algorithm>

namespace native_runtime {

using weighing::RootState;

// Each switch fills its part of the screen directly through the root's setters, and each hides the
// operator login, which would otherwise be shown over the sample. The blocks run in order, so when
// both picker switches are on the second one decides: the keyboard is hidden and the sample rows
// are shown.
void apply_picker_test_pages(NativeRuntime& runtime) {
    RootState& root = runtime.root();
    const Switches& s = runtime.switches();
    if (s.show_product_picker) {
        root.set_operator_login_visible(false);
        root.set_product_picker_visible(true);
        root.set_picker_keyboard_visible(true);
        root.set_keyboard_layout(0);
        root.set_keyboard_shift(false);
    }
    if (s.product_search_test) {
        root.set_operator_login_visible(false);
        root.set_product_picker_visible(true);
        root.set_picker_keyboard_visible(false);
        QVariantList rows;
        // Twelve rows with numbers padded to a fixed width: n = 3 gives article "ART-0003",
        // product "03" and product_id 3. The map keys are the role names the rows carry, so they
        // must stay as the picker reads them.
        for (int n = 1; n <= 12; ++n) {
            const QString article = QString::fromStdString(fmt::format("ART-{:04}", n));
            rows.append(QVariantMap{
                {"name",
                 QString::fromStdString(fmt::format("Тестовый товар {:02} / Product {:02}", n, n))},
                {"article", article},
                {"detail", QStringLiteral("арт. ") + article},
                {"product_id", n},
            });
        }
        root.set_product_picker_rows(rows);
    }
    if (s.sidebar_info_test) {
        root.set_operator_login_visible(false);
        root.set_station_number(QStringLiteral("02"));
        root.set_operator_name(QStringLiteral("Иванова А. С."));
        root.set_server_online(!s.sidebar_info_offline);
    }
}

// Puts the header into its trouble state: automatic printing on but waiting for the item to be
// removed, scale offline, printer not ready. The flags and the texts are set separately, so both
// have to be changed together to keep a chip and its wording in agreement.
void apply_status_header_test_page(NativeRuntime& runtime) {
    if (!runtime.switches().status_header_test) return;
    RootState& root = runtime.root();
    root.set_auto_print_enabled(true);
    root.show_text("auto_print_status", u"auto_print_remove_item_text");
    root.set_scale_connected(false);
    root.show_text("scale_status_line", u"scale_offline_text");
    root.set_printer_ready(false);
    root.show_text("printer_status_text", u"printer_chip_not_ready_text");
}

// The session card's figures go in before the calendar opens. With both switches on, the marking
// date is already 31.08.2026 when the picker is prepared, so it opens on August 2026.
void apply_session_test_pages(NativeRuntime& runtime) {
    RootState& root = runtime.root();
    if (runtime.switches().session_card_test) {
        root.set_current_page(0);
        root.set_batch_number(QStringLiteral("240831"));
        root.set_marking_date(QStringLiteral("31.08.2026"));
        root.set_package_number(QStringLiteral("02000604"));
        root.set_box_number(QStringLiteral("0277"));
        root.set_box_package_count(6);
        root.set_box_capacity(10);
        root.set_boxes_on_pallet(33);
        root.set_session_package_count(604);
    }
    if (runtime.switches().calendar_test) {
        // As the date tile does: the picker opens on the marking date's month.
        root.prepare_date_picker();
        root.set_date_picker_visible(true);
    }
}

// A missing or unknown value leaves the current page alone. The page is set before its loader
// runs, as in the self-test, and the loader is called by name through Qt's meta-object, so it has
// to be a slot or invokable method without required arguments.
void apply_start_page(NativeRuntime& runtime) {
    const auto& value = runtime.switches().start_page;
    if (!value) return;
    auto start = start_page_for(*value);
    if (!start) return;
    runtime.root().set_current_page(start->page);
    QMetaObject::invokeMethod(&runtime.root(),
                              QString::fromUtf16(start->callback).toUtf8().constData());
}

namespace {

std::string failed(std::string_view check) {
    return "assertion failed: " + std::string(check);
}

// Gives, for example, "assertion failed: `ui.get_box_package_count() == 0` (left: 1, right: 0)",
// where left is the value found and right the one expected.
std::string failed_equal(std::string_view check, long long left, long long right) {
    return fmt::format("assertion failed: `{}` (left: {}, right: {})", check, left, right);
}

}  // namespace

// Drives the root through its own operations and returns the first check that fails, or nothing
// when the run passes. It needs a root without a back end, since step 2 expects that answer. The
// steps share state and depend on their order: step 5 closes the box filled in step 3, and step 6
// takes back the pack counted there. The names in the failure texts are fixed wording and differ
// from the methods called here.
std::optional<std::string> run_self_test(RootState& ui) {
    // 1. Operator bypass and logout.
    ui.set_operator_login_visible(true);
    ui.continue_without_operator();
    if (!ui.operator_bypass_active()) return failed("ui.get_operator_bypass_active()");
    if (ui.operator_login_visible()) return failed("!ui.get_operator_login_visible()");
    ui.logout_operator();
    if (ui.operator_bypass_active()) return failed("!ui.get_operator_bypass_active()");
    if (!ui.operator_login_visible()) return failed("ui.get_operator_login_visible()");
    // The logout has just brought the login back; it is hidden again for the steps that follow.
    ui.set_operator_login_visible(false);

    // 2. Every page load answers that no back end is attached.
    struct PageCheck {
        int page;
        void (RootState::*load)();
        QString (RootState::*status)() const;
        const char* failure;
    };
    const PageCheck pages[] = {
        {1, &RootState::read_local_queue, &RootState::queue_status,
         R"(ui.get_queue_status().contains("runtime"))"},
        {2, &RootState::poll_devices, &RootState::diagnostics_status,
         R"(ui.get_diagnostics_status().contains("runtime"))"},
        {3, &RootState::reset_printer_settings, &RootState::settings_status,
         R"(ui.get_settings_status().contains("runtime"))"},
        {4, &RootState::reset_scale_settings, &RootState::scale_settings_status,
         R"(ui.get_scale_settings_status().contains("runtime"))"},
        {5, &RootState::load_fixed_weight, &RootState::fixed_status,
         R"(ui.get_fixed_status().contains("runtime"))"},
        {6, &RootState::read_server_jobs, &RootState::production_jobs_status,
         R"(ui.get_production_jobs_status().contains("runtime"))"},
        {7, &RootState::read_catalog, &RootState::catalog_status,
         R"(ui.get_catalog_status().contains("runtime"))"},
    };
    for (const auto& check : pages) {
        ui.set_current_page(check.page);
        (ui.*check.load)();
        if (!(ui.*check.status)().contains(QStringLiteral("runtime"))) return failed(check.failure);
    }

    // Counter checks name the check and both values compared.
    std::optional<std::string> failure;
    // Keeps only the first mismatch and returns false from then on. Callers join two calls with
    // ||, so the second comparison is skipped once the first has failed.
    auto counts = [&](std::string_view check, int actual, int expected) {
        if (!failure && actual != expected) failure = failed_equal(check, actual, expected);
        return !failure;
    };

    // 3. Packs on the weighing screen; refused while a product change runs. The page loads'
    // answers are closed first: a toast waits beneath an open dialog.
    ui.set_alert_visible(false);
    ui.set_settings_notice_text(QString());
    ui.set_current_page(0);
    // The counts are compared with these starting values, not with zero, so the test also works on
    // a root that already holds packs.
    const int packages = ui.box_package_count();
    const int total = ui.session_package_count();
    const int boxes = ui.boxes_on_pallet();
    ui.set_product_id(1);
    ui.set_product_switching(true);
    // This print must change nothing: both counts have to equal their starting values while the
    // product change is on.
    ui.print_pack();
    if (!counts("ui.get_box_package_count() == packages", ui.box_package_count(), packages) ||
        !counts("ui.get_total_units() == total", ui.session_package_count(), total)) {
        return failure;
    }
    ui.set_product_switching(false);
    // The same call with the change over must add exactly one pack to the box and one to the
    // session.
    ui.print_pack();
    if (!counts("ui.get_box_package_count() == packages + 1", ui.box_package_count(),
                packages + 1) ||
        !counts("ui.get_total_units() == total + 1", ui.session_package_count(), total + 1)) {
        return failure;
    }
    if (!ui.toast_visible()) return failed("ui.get_toast_visible()");

    // 4. Reprint.
    ui.reprint_last();
    if (!ui.toast_text().contains(QStringLiteral("повторно"))) {
        return failed(R"(ui.get_toast_text().contains("повторно"))");
    }

    // 5. Close the box; an empty box cannot be closed.
    ui.close_box();
    // Closing empties the box and adds one to the pallet: with 33 boxes before, 34 are expected
    // after.
    if (!counts("ui.get_box_package_count() == 0", ui.box_package_count(), 0) ||
        !counts("ui.get_pallet_box_count() == boxes + 1", ui.boxes_on_pallet(), boxes + 1)) {
        return failure;
    }
    // The box is now empty, so this second close must raise an alert. The alert is closed again
    // because an open dialog would hold back the toast that step 7 reads.
    ui.close_box();
    if (!ui.alert_visible()) return failed("ui.get_alert_visible()");
    ui.set_alert_visible(false);

    // 6. Delete the last pack.
    ui.set_box_package_count(1);
    ui.delete_last_pack();
    if (!counts("ui.get_box_package_count() == 0", ui.box_package_count(), 0) ||
        !counts("ui.get_total_units() == total", ui.session_package_count(), total)) {
        return failure;
    }

    // 7. Pallet sheet.
    ui.pallet_sheet();
    if (!ui.toast_text().contains(QStringLiteral("Паллетный"))) {
        return failed(R"(ui.get_toast_text().contains("Паллетный"))");
    }
    return std::nullopt;
}

// Derives a repeatable reading from the counter alone. The weight cycles through seven values,
// 3.403 to 3.409 kg, and the load counts as stable in six of every nine steps. Counter 10 with a
// tare of 0.050 gives "3.406", net "3.356" and not stable, since 10 % 9 is 1.
LiveWeight live_weight(int counter, double tare_kg) {
    const double weight = (3403 + counter % 7) / 1000.0;
    // A tare heavier than the load shows "0.000" instead of a negative net weight.
    const double net = std::max(weight - tare_kg, 0.0);
    return {QString::number(weight, 'f', 3), QString::number(net, 'f', 3), counter % 9 > 2};
}

}  // namespace native_runtime
