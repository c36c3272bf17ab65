#include "native/weighing/operator_gate.h"

#include <algorithm>
#include <array>

namespace weighing {

namespace {

// Reading a page's data (a reload, a status poll) is no action of the operator and stays open:
// the runtime fires those itself while the login is up. The print roads refuse on their own,
// saying why, in the runtime; stopping a running batch is never refused.
constexpr std::array<const char16_t*, 35> kOperatorCallbacks{
    // The rail and the ways into a page, a picker or an editor.
    u"show_weighing_screen", u"show_fixed_weight_screen", u"show_print_tasks_screen",
    u"show_product_catalog", u"show_station_settings", u"show_update_screen",
    u"nav_settings_clicked", u"open_settings_tab", u"configure_device", u"open_product_picker",
    u"open_fixed_weight_picker", u"open_keypad", u"commit_keypad_value", u"open_product_card",
    u"delete_button_clicked",
    // Settings: every change, save, search and test.
    u"save_printer_settings", u"save_scale_settings", u"save_server_address", u"save_station_card",
    u"test_label", u"detect_printer", u"probe_scale", u"choose_printer_role",
    u"apply_picked_device", u"discard_and_continue", u"reload_device_settings",
    // The update.
    u"download_update", u"install_update", u"check_offline_package", u"restore_previous_version",
    // The queue and the print tasks.
    u"resend_job", u"cancel_job", u"delete_job", u"complete_job", u"delete_last_pack"};

}  // namespace

bool needs_operator(QStringView callback) {
    return std::ranges::any_of(kOperatorCallbacks,
                               [&](const char16_t* name) { return callback == QStringView(name); });
}

}  // namespace weighing
