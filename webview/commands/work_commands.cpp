// One working page: which commands are production, and the commands through which a page
// learns whether it works the station, takes the work and says that it goes.

#include "webview/commands/commands.h"
#include "webview/commands/table.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace commands {

namespace {

// What changes the station's records, its printers' output or its data as a whole: recording,
// printing, Повтор, boxes and pallets, deletes, the print tasks' progress and the demonstration
// switches (a reset of the station's data among them). Reads, settings, imports, log-ins and the
// devices' own set-up stay open to every page.
constexpr std::array<std::string_view, 24> kProduction = {
    "desktop_record_pack",
    "desktop_close_box",
    "desktop_delete_box",
    "desktop_close_pallet",
    "desktop_delete_pack",
    "desktop_dismiss_unlabelled_pack",
    "desktop_pan_reach",
    "desktop_dismiss_pan_lift",
    "desktop_note_pack_label_refusal",
    "desktop_printer_generate_and_send",
    "desktop_printer_send_raw",
    "desktop_printer_send_fallback_raw",
    "desktop_printer_send_driver_bitmap",
    "desktop_printer_send_driver_page",
    "desktop_printer_repeat_stored_label",
    "desktop_printer_repeat_pack_label",
    "desktop_printer_retry_durable",
    "desktop_printer_cancel_durable",
    "desktop_complete_print_job",
    "desktop_update_print_job_progress",
    "desktop_delete_print_job",
    "desktop_reset_database",
    "desktop_seed_demo_data",
    "desktop_exit_demo",
};

bool production(std::string_view command, const nlohmann::json& args) {
    // The product and batch choice is read by every page and chosen by the working one.
    if (command == "desktop_chosen_product") {
        const auto payload = args.is_object() ? args.find("payload") : args.end();
        return args.is_object() && payload != args.end() && payload->is_object() &&
               (payload->contains("product") || payload->contains("batch"));
    }
    return std::ranges::find(kProduction, command) != kProduction.end();
}

// {"page": <id>} of the calling page; "page must be a page id" otherwise.
common::Result<std::string> page_of(Call& call) {
    const auto payload = call.value();
    if (!payload) return std::unexpected(payload.error());
    if (payload->is_object()) {
        const auto page = payload->find("page");
        if (page != payload->end() && page->is_string() &&
            shell::WorkGrant::valid_page_id(page->get<std::string>()))
            return page->get<std::string>();
    }
    return common::fail("page must be a page id");
}

json::OrderedJson work_reply(shell::App& app, const std::string& page) {
    const auto holder = app.work().holder();
    json::OrderedJson reply;
    reply["working"] = holder.page == page;
    reply["turn"] = holder.turn;
    reply["run"] = holder.run;
    return reply;
}

// desktop_work_page {"page": <id>}: {"working": <whether that page works the station>,
// "turn": n, "run": <text>} (see the grant's announcements).
Reply work_page(Call& call) {
    auto page = page_of(call);
    if (!page) return std::unexpected(page.error());
    return work_reply(call.app(), *page);
}

// desktop_take_work {"page": <id>}: the page opened, reloaded or its operator took the work
// over; it works from now on, and every page is told.
Reply take_work(Call& call) {
    auto page = page_of(call);
    if (!page) return std::unexpected(page.error());
    call.app().work().take(*page);
    return work_reply(call.app(), *page);
}

// desktop_page_going {"page": <id>, "visit": <id>}: the page is being closed or reloaded (sent
// as it unloads). Once its streams ended the work waits only the short grace for it; a page that
// never says so (its connections dropped) keeps the work for the away limit. Answers null.
Reply page_going(Call& call) {
    auto page = page_of(call);
    if (!page) return std::unexpected(page.error());
    std::string visit;
    if (const auto payload = call.value(); payload && payload->is_object()) {
        const auto given = payload->find("visit");
        if (given != payload->end() && given->is_string() &&
            shell::WorkGrant::valid_page_id(given->get<std::string>()))
            visit = given->get<std::string>();
        else if (given != payload->end())
            return common::fail("visit must be a page id");
    }
    call.app().work().page_going(*page, visit);
    return nullptr;
}

}  // namespace

void register_work(shell::App& app) {
    app.work().set_production(production);
    add_sync(app, "desktop_work_page", work_page);
    add_sync(app, "desktop_take_work", take_work);
    add_sync(app, "desktop_page_going", page_going);
}

}  // namespace commands
