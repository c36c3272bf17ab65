// Catalogue reads and the print tasks the operator works off.

#include "core/operational/catalogue.h"
#include "core/operational/payload_reader.h"
#include "core/operational/print_tasks.h"
#include "core/persisted/screen_products.h"
#include "webview/commands/commands.h"
#include "webview/commands/operational_replies.h"
#include "webview/commands/table.h"

#include <array>

namespace commands {

namespace {

using operational::SharedDatabase;

struct ProgressPayload {
    std::int64_t job_id = 0;
    double printed_qty = 0;
};

common::Result<ProgressPayload> read_progress_payload(const json::Json& value) {
    static constexpr std::array<std::string_view, 2> kFields{"jobId", "printedQty"};
    operational::PayloadReader in(value, kFields);
    if (auto s = in.check_shape(); !s) return std::unexpected(s.error());
    auto id = in.required_i64("jobId");
    if (!id) return std::unexpected(id.error());
    auto qty = in.required_f64("printedQty");
    if (!qty) return std::unexpected(qty.error());
    return ProgressPayload{*id, *qty};
}

struct ChosenProductPayload {
    std::string screen;
    bool change = false;  // "product" was given: null clears the choice
    std::optional<std::int64_t> product;
    std::optional<std::string> batch;  // "batch" was given
};

common::Result<ChosenProductPayload> read_chosen_product(const json::Json& value) {
    static constexpr std::array<std::string_view, 3> kFields{"screen", "product", "batch"};
    operational::PayloadReader in(value, kFields);
    if (auto s = in.check_shape(); !s) return std::unexpected(s.error());
    auto screen = in.required_string("screen");
    if (!screen) return std::unexpected(screen.error());
    if (!persisted::keeps_product(*screen)) return common::fail("unknown screen " + *screen);
    ChosenProductPayload payload{std::move(*screen)};
    if (const json::Json* product = in.member("product")) {
        payload.change = true;
        if (!product->is_null()) {
            auto id = in.required_i64("product");
            if (!id) return std::unexpected(id.error());
            payload.product = *id;
        }
    }
    auto batch = in.string_or_absent("batch");
    if (!batch) return std::unexpected(batch.error());
    payload.batch = std::move(*batch);
    return payload;
}

// desktop_chosen_product: {"screen": "weighing" | "fixed_weight"} answers the product the
// operator last chose on that screen, kept in the data folder across restarts and reloads
// (either front end's choice); with "product" (an id, or null for none) and "batch" (a text)
// records them first. Answers {"product": <id> | null, "batch": <text>}.
Reply chosen_product(Call& call) {
    auto state = call.state<persisted::PersistedState>("persisted");
    if (!state) return std::unexpected(state.error());
    auto payload = call.record<ChosenProductPayload>("ChosenProductPayload", read_chosen_product);
    if (!payload) return std::unexpected(payload.error());
    const auto before = persisted::chosen_product(**state, payload->screen);
    const auto batch_before = persisted::chosen_batch(**state, payload->screen);
    if (payload->change) {
        auto kept = persisted::remember_chosen_product(**state, payload->screen, payload->product);
        if (!kept) return std::unexpected(kept.error());
    }
    if (payload->batch) {
        auto kept = persisted::remember_chosen_batch(**state, payload->screen, *payload->batch);
        if (!kept) return std::unexpected(kept.error());
    }
    const auto product = persisted::chosen_product(**state, payload->screen);
    const auto batch = persisted::chosen_batch(**state, payload->screen);
    json::OrderedJson choice{
        {"screen", payload->screen},
        {"product", product ? json::OrderedJson(*product) : json::OrderedJson(nullptr)},
        {"batch", batch}};
    // Every open page shows the screen's product and batch the station holds: a choice made on
    // one is told to all of them at once.
    if (product != before || batch != batch_before) call.app().emit("station-choice", choice);
    choice.erase("screen");
    return choice;
}

// Every change of a print task tells the page to reload its list.
template <class T, class Form>
Reply announce_task_change(Call& call, common::Result<T> changed, Form&& form) {
    if (changed) call.app().emit("print-jobs-updated");
    return forward(std::move(changed), form);
}

json::Json rows_reply(const std::vector<operational::TableRow>& rows) {
    return operational::rows_json(rows);
}

json::Json row_reply(const std::optional<operational::TableRow>& row) {
    return operational::optional_row_json(row);
}

Reply list_print_jobs(Call& call) {
    auto db = call.state<SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    auto status = call.optional_string();
    if (!status) return std::unexpected(status.error());
    return forward(operational::list_print_jobs(**db, *status), rows_reply);
}

Reply delete_task(Call& call) {
    auto db = call.state<SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    auto id = call.integer();
    if (!id) return std::unexpected(id.error());
    auto deleted = operational::delete_print_job(**db, *id);
    if (!deleted) return std::unexpected(deleted.error());
    call.app().emit("print-jobs-updated");
    return json::OrderedJson(print_job_deleted_json());
}

Reply complete_task(Call& call) {
    auto db = call.state<SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    auto id = call.integer();
    if (!id) return std::unexpected(id.error());
    return announce_task_change(call, operational::complete_print_job(**db, *id),
                                completed_print_job_json);
}

Reply update_progress(Call& call) {
    auto db = call.state<SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    auto payload =
        call.record<ProgressPayload>("UpdatePrintJobProgressPayload", read_progress_payload);
    if (!payload) return std::unexpected(payload.error());
    return announce_task_change(
        call, operational::update_print_job_progress(**db, payload->job_id, payload->printed_qty),
        print_job_progress_json);
}

Body lookup_by_id(common::Result<std::optional<operational::TableRow>> (*read)(
    const SharedDatabase&, std::int64_t)) {
    return [read](Call& call) -> Reply {
        auto db = call.state<SharedDatabase>("operational");
        if (!db) return std::unexpected(db.error());
        auto id = call.integer();
        if (!id) return std::unexpected(id.error());
        return forward(read(**db, *id), row_reply);
    };
}

Body list_all(common::Result<std::vector<operational::TableRow>> (*read)(const SharedDatabase&)) {
    return [read](Call& call) -> Reply {
        auto db = call.state<SharedDatabase>("operational");
        if (!db) return std::unexpected(db.error());
        return forward(read(**db), rows_reply);
    };
}

Body products(bool fixed_weight_only) {
    return [fixed_weight_only](Call& call) -> Reply {
        auto db = call.state<SharedDatabase>("operational");
        if (!db) return std::unexpected(db.error());
        auto search = call.optional_string();
        if (!search) return std::unexpected(search.error());
        return forward(operational::get_products(**db, *search, fixed_weight_only), rows_reply);
    };
}

}  // namespace

void register_catalogue(shell::App& app) {
    add_sync(app, "desktop_get_print_jobs", list_print_jobs);
    add_sync(app, "desktop_delete_print_job", delete_task);
    add_sync(app, "desktop_complete_print_job", complete_task);
    add_sync(app, "desktop_update_print_job_progress", update_progress);
    add_sync(app, "desktop_get_barcode_template", lookup_by_id(operational::get_barcode_template));
    add_sync(app, "desktop_get_all_labels", list_all(operational::get_all_labels));
    add_sync(app, "desktop_get_label", lookup_by_id(operational::get_label));
    add_sync(app, "desktop_get_containers", list_all(operational::get_containers));
    add_sync(app, "desktop_get_fixed_weight_products", products(true));
    add_sync(app, "desktop_get_products", products(false));
    add_sync(app, "desktop_chosen_product", chosen_product);
}

}  // namespace commands
