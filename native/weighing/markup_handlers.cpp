// The callbacks that the window answers itself: the navigation entries, the settings tab
// switch and the diagnostics cards' way to a printer's settings. Each changes the page and fires
// the page's load, which the runtime answers.

#include "native/weighing/device_settings/guard_handlers.h"
#include "native/weighing/handler_support.h"
#include "native/weighing/printer_settings/device_setup.h"
#include "native/weighing/root_state.h"

namespace weighing {

void RootState::install_markup_handlers() {
    install_settings_guard_handlers(*this);
    install(u"show_weighing_screen", [this](const QVariantList&) {
        set_current_page(0);
        return none();
    });
    install(u"show_fixed_weight_screen", [this](const QVariantList&) {
        set_current_page(5);
        load_fixed_weight();
        return none();
    });
    // The fixed-weight product picker opens at the top of an unfiltered list, with its
    // keyboard in the alphabet of the products' names.
    install(u"open_fixed_weight_picker", [this](const QVariantList&) {
        set_fixed_picker_visible(true);
        set_fixed_picker_query(QString());
        set_fixed_picker_scroll(0);
        set_picker_keyboard_visible(true);
        set_keyboard_layout(names_keyboard_layout(fixed_product_rows()));
        set_keyboard_shift(false);
        refresh_fixed_weight(QString());
        return none();
    });
    install(u"show_print_tasks_screen", [this](const QVariantList&) {
        set_current_page(6);
        set_task_detail_open(false);
        set_task_list_scroll(0);
        read_server_jobs();
        return none();
    });
    install(u"show_product_catalog", [this](const QVariantList&) {
        set_current_page(7);
        set_card_visible(false);
        set_card_scroll(0);
        read_catalog();
        return none();
    });
    install(u"show_station_settings", [this](const QVariantList&) {
        set_current_page(8);
        check_server();
        return none();
    });
    install(u"show_update_screen", [this](const QVariantList&) {
        set_current_page(9);
        check_update();
        return none();
    });
    install(u"nav_settings_clicked", [this](const QVariantList&) {
        open_settings_tab(3);
        return none();
    });
    install(u"nav_exit_clicked", [this](const QVariantList&) {
        request_exit();
        return none();
    });
    // The weighing screen's buttons: each starts its runtime action; deleting asks first.
    struct Forward {
        const char16_t* button;
        void (RootState::*action)();
    };
    for (const Forward forward :
         {Forward{u"print_button_clicked", &RootState::print_pack},
          Forward{u"reprint_button_clicked", &RootState::reprint_last},
          Forward{u"close_box_button_clicked", &RootState::close_box},
          Forward{u"pallet_sheet_button_clicked", &RootState::pallet_sheet}}) {
        install(forward.button, [this, action = forward.action](const QVariantList&) {
            (this->*action)();
            return none();
        });
    }
    install(u"delete_button_clicked", [this](const QVariantList&) {
        // An empty box has no pack to delete: refused at once, not after a question whose
        // answer could not be carried out.
        if (box_package_count() <= 0) {
            set_alert_text(delete_no_pack_text());
            set_alert_visible(true);
            return none();
        }
        set_delete_pack_dialog_visible(true);
        return none();
    });
    install(u"open_product_picker", [this](const QVariantList&) {
        // The product changes only with an empty box (packs of two products would share it)
        // and no change already under way.
        if (box_package_count() > 0 || product_switching()) {
            set_alert_text(box_package_count() > 0 ? close_box_first_text()
                                                   : wait_operation_text());
            set_alert_visible(true);
            return none();
        }
        set_product_picker_visible(true);
        set_product_picker_query(QString());
        set_product_picker_scroll(0);
        set_picker_keyboard_visible(true);
        set_keyboard_layout(names_keyboard_layout(product_picker_rows()));
        set_keyboard_shift(false);
        catalog_page(QString());
        return none();
    });
    // A diagnostics card's "Настроить" opens the printer page on that card's role; unsaved
    // edits of another role go through the role switch, which asks before dropping them.
    install(u"configure_device", [this](const QVariantList& args) {
        if (settings_busy(*this)) return none();
        const QString role = args.value(0).toString();
        set_current_page(3);
        if (printer_settings_dirty()) {
            choose_printer_role(role);
            return none();
        }
        set_printer_role(role);
        set_printer_role_index(0);
        set_printer_settings_scroll(0);
        reset_printer_settings();
        return none();
    });
    install(u"open_settings_tab", [this](const QVariantList& args) {
        const int tab = args.value(0).toInt();
        // A settings operation in flight owns the form; switching now would show a page
        // whose reload cannot start.
        if (settings_busy(*this)) {
            show_brief_toast(*this, working_text());
            return none();
        }
        if (current_page() == tab) return none();
        set_current_page(tab);
        if (tab == 3 && !printer_settings_dirty()) reset_printer_settings();
        // The printers' role cards tell each printer's state: it is asked as the page opens,
        // as the diagnostics page asks it, rather than left "not asked" beside the chip.
        if (tab == 3) poll_devices();
        if (tab == 4 && !scale_settings_dirty()) reset_scale_settings();
        if (tab == 1) read_local_queue();
        if (tab == 2) poll_devices();
        return none();
    });
    install_device_setup(*this);
}

}  // namespace weighing
