// Weighing and production: packs, boxes, pallets, counters, numbering and identity.

#include "core/operational/boxes.h"
#include "core/operational/catalogue.h"
#include "core/operational/counters.h"
#include "core/operational/due_labels.h"
#include "core/operational/one_open_box.h"
#include "core/operational/packs.h"
#include "core/operational/pallets.h"
#include "core/operational/payload_reader.h"
#include "core/operational/record_steps.h"
#include "core/operational/unlabelled_packs.h"
#include "core/pan/pan_load.h"
#include "core/pan/record_on_pan.h"
#include "core/persisted/identity.h"
#include "core/persisted/numbering_config.h"
#include "core/persisted/screen_products.h"
#include "core/persisted/state.h"
#include "core/session/session.h"
#include "webview/commands/commands.h"
#include "webview/commands/operational_replies.h"
#include "webview/commands/table.h"
#include "webview/lifecycle/runtime_log.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace commands {

namespace {

using operational::SharedDatabase;
using persisted::PersistedState;

// Every open page reads the station's counters, open box and newest label again: a pack
// recorded, a box closed or a pack deleted on one page is seen on all of them at once.
void production_changed(shell::App& app, std::string_view what) {
    app.emit("production-changed", json::OrderedJson{{"change", std::string(what)}});
}

Reply record_pack(Call& call) {
    auto db = call.state<SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    auto store = call.state<session::OperatorSessionStore>("session");
    if (!store) return std::unexpected(store.error());
    auto payload = call.record<operational::RecordPackPayload>(
        "RecordPackPayload", operational::read_record_pack_payload);
    if (!payload) return std::unexpected(payload.error());
    // A pack is weighed before it is recorded: no load on the scale is no pack, whatever the
    // page sends (the native station refuses the same press in these words).
    if (!(payload->weight_brutto > 0)) return common::fail("вес брутто должен быть больше нуля");

    // The pack of the load on the pan ("pan": "automatic" from the page's automatic print,
    // "press" from a button, "confirmed" once the operator answered "record another"): the
    // station's pan decides, in the transaction that records, so no reload, second page or
    // request in flight records one load twice by itself.
    std::optional<pan::Asked> asked;
    // The load the page saw when it asked ("panTicket" of the pan's answer it decided on): a
    // record that arrives after that load left the pan is not taken for the load lying there
    // now, whose pack it would otherwise become while its own item goes unlabelled.
    std::optional<pan::LoadTicket> seen;
    if (const auto value = call.value(); value && value->is_object()) {
        if (const auto mode = value->find("pan"); mode != value->end() && !mode->is_null()) {
            asked = mode->is_string() ? pan::asked_from(mode->get<std::string>()) : std::nullopt;
            if (!asked)
                return common::fail("pan must be \"automatic\", \"press\" or \"confirmed\"");
        }
        if (const auto ticket = value->find("panTicket");
            ticket != value->end() && !ticket->is_null()) {
            if (!ticket->is_number_integer() || ticket->get<std::int64_t>() < 0)
                return common::fail("panTicket must be a non-negative integer");
            seen = pan::LoadTicket{static_cast<std::uint64_t>(ticket->get<std::int64_t>())};
        }
    }

    // A screen's pack is recorded only as the product the station holds for that screen: a
    // page that still shows another product (its choice event not yet come) records nothing.
    if (const auto value = call.value(); value && value->is_object()) {
        if (const auto screen = value->find("screen");
            screen != value->end() && screen->is_string() &&
            persisted::keeps_product(screen->get<std::string>())) {
            auto state = call.state<PersistedState>("persisted");
            if (!state) return std::unexpected(state.error());
            const auto chosen = persisted::chosen_product(**state, screen->get<std::string>());
            if (chosen != payload->nomenclature_id) return product_refusal_json(chosen);
        }
    }

    std::optional<operational::PackOperator> op;
    if (auto current = session::current_operator(**store)) {
        op = operational::PackOperator{current->uuid, current->full_name};
    }
    // One open box at a time, whichever front end opened it: beside another product's open box
    // nothing is recorded, and the page is told which box, so the operator can close it there.
    // A record sent again is known by its request key (answered before this runs), never by its
    // number: a number a live pack already has is another record's, and two live packs never
    // share one.
    std::optional<operational::OpenBoxElsewhere> elsewhere;
    const auto beside_open_box =
        operational::refuse_beside_open_box(payload->nomenclature_id, elsewhere);
    const auto unique_number = [&beside_open_box,
                                &number = payload->number](sqlite::Connection& conn) {
        if (auto s = beside_open_box(conn); !s) return s;
        return operational::check_number_free(conn, number);
    };
    const auto refused_beside = [&call, &elsewhere]() -> Reply {
        auto state = call.state<PersistedState>("persisted");
        if (!state) return std::unexpected(state.error());
        return box_elsewhere_json(*elsewhere,
                                  persisted::screen_of_product(**state, elsewhere->product_id));
    };
    // The pack's label is due from the commit that records it, and so is the label of the box
    // the pack fills: the pack that fills its box closes it in the same transaction, with the
    // box's own packs, so two records can never both find the box full, no page's tally decides
    // when a box is full or what it weighs, and no page's fate decides whether either label is
    // printed or listed.
    operational::RecordSteps steps{payload->request_key, call.app().work().holder().run};
    const auto owe_and_close = steps.before_commit();
    const auto answered = [&call, &steps](const operational::RecordPackResult& recorded) {
        auto reply = record_pack_json(recorded);
        if (steps.closed) reply["closedBox"] = closed_box_json(*steps.closed);
        production_changed(call.app(), "pack-recorded");
        return reply;
    };
    if (!asked) {
        auto recorded = operational::record_pack(**db, *payload, op, unique_number, owe_and_close);
        if (!recorded && elsewhere) return refused_beside();
        if (!recorded) return std::unexpected(recorded.error());
        return answered(*recorded);
    }
    const auto pan = call.app().state<pan::PanLoad>();
    if (!pan) return common::fail("the pan of the station is not running");
    auto outcome =
        pan::record_pack_on_pan(*pan, **db, *payload, op, *asked, seen.value_or(pan->ticket()),
                                unique_number, owe_and_close);
    if (!outcome && elsewhere) return refused_beside();
    if (!outcome) return std::unexpected(outcome.error());
    if (const auto* refused = std::get_if<pan::Refusal>(&*outcome))
        return pan_refusal_json(*refused);
    return answered(std::get<operational::RecordPackResult>(*outcome));
}

Reply pan_load(Call& call) {
    const auto pan = call.app().state<pan::PanLoad>();
    if (!pan) return common::fail("the pan of the station is not running");
    return pan::pan_load_json(pan->view());
}

// desktop_pan_reach {"reach": null | {"overKg", "minKg", "maxKg"}}: where the working page's
// automatic print would label a settled load by itself now. It stands while the page is away
// (a reload, a take-over, a dropped stream), so a load lifted meanwhile is still told.
Reply pan_reach(Call& call) {
    const auto pan = call.app().state<pan::PanLoad>();
    if (!pan) return common::fail("the pan of the station is not running");
    auto payload = call.value();
    if (!payload) return std::unexpected(payload.error());
    const auto reach = payload->is_object() ? payload->find("reach") : payload->end();
    if (reach == payload->end()) return common::fail("pan reach: payload must name \"reach\"");
    auto read = pan::reach_from(*reach);
    if (!read) return std::unexpected(read.error());
    pan->set_auto_print_reach(*read);
    return json::OrderedJson{{"ok", true}};
}

// desktop_dismiss_pan_lift <id>: the operator closed the notice of an item lifted unlabelled.
Reply dismiss_pan_lift(Call& call) {
    const auto pan = call.app().state<pan::PanLoad>();
    if (!pan) return common::fail("the pan of the station is not running");
    auto id = call.integer();
    if (!id) return std::unexpected(id.error());
    if (*id < 0) return common::fail("lift id must not be negative");
    pan->dismiss_lift(static_cast<std::uint64_t>(*id));
    return json::OrderedJson{{"ok", true}};
}

// {"limit"?: <a positive integer>}: how many of the newest owed labels the page shows, the
// first page of them when absent.
common::Result<std::size_t> read_owed_limit(const json::Json& value) {
    static constexpr std::array<std::string_view, 1> kFields{"limit"};
    operational::PayloadReader in(value, kFields);
    if (auto s = in.check_shape(); !s) return std::unexpected(s.error());
    const json::Json* limit = in.member("limit");
    if (limit == nullptr || limit->is_null()) return operational::kOwedPage;
    // A JSON number read from the page may come signed or not; neither may be below one.
    if (!limit->is_number_integer() ||
        (!limit->is_number_unsigned() && limit->get<std::int64_t>() < 1) ||
        limit->get<std::uint64_t>() == 0)
        return common::fail("limit must be a positive integer");
    return static_cast<std::size_t>(limit->get<std::uint64_t>());
}

// The owed labels (unlabelled_packs.h), packs and boxes, as the working page lists and prints
// them: the newest page of them and how many there are. Read off the main thread: the list joins
// every owed label with its item and its newest job, and the line's own calls (a record, a
// close) are served meanwhile.
Reply unlabelled_packs(Call& call) {
    auto db = call.state<SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    auto limit = call.optional_record<std::size_t>(read_owed_limit);
    if (!limit) return std::unexpected(limit.error());
    return forward(operational::unlabelled_packs(**db, call.app().work().holder().run,
                                                 limit->value_or(operational::kOwedPage)));
}

// The owed labels changed where no record, close or label job tells it: every page asks again.
void owed_labels_changed(shell::App& app) {
    app.emit("unlabelled-packs-changed", nullptr);
}

Reply dismiss_unlabelled_pack(Call& call) {
    auto db = call.state<SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    auto id = call.integer();
    if (!id) return std::unexpected(id.error());
    auto dismissed = operational::dismiss_unlabelled_pack(**db, *id);
    if (dismissed) owed_labels_changed(call.app());
    return forward_status(std::move(dismissed));
}

// {"labelKey": "record-pack:<id>" | "record-box:<id>"}: the operator declined the owed label.
common::Result<std::string> read_label_key(const json::Json& value) {
    if (!value.is_object()) return common::fail("owed label must be an object");
    const auto key = value.find("labelKey");
    if (key == value.end() || !key->is_string()) return common::fail("labelKey must be a string");
    return key->get<std::string>();
}

Reply dismiss_owed_label(Call& call) {
    auto db = call.state<SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    auto key = call.record<std::string>("OwedLabel", read_label_key);
    if (!key) return std::unexpected(key.error());
    auto declined = operational::decline_label(**db, *key);
    if (declined) owed_labels_changed(call.app());
    return forward_status(std::move(declined));
}

// {"packId" | "boxId": <id>, "reason": <text>}: the page refused to draw the item's label.
struct LabelRefusal {
    bool box = false;
    std::int64_t id = 0;
    std::string reason;
};

common::Result<LabelRefusal> read_label_refusal(const json::Json& value) {
    if (!value.is_object()) return common::fail("label refusal must be an object");
    const auto pack = value.find("packId");
    const auto box = value.find("boxId");
    const auto reason = value.find("reason");
    const bool of_box = pack == value.end() && box != value.end();
    const auto id = of_box ? box : pack;
    if (id == value.end() || !id->is_number_integer())
        return common::fail(of_box ? "boxId must be a positive integer"
                                   : "packId must be a positive integer");
    if (reason == value.end() || !reason->is_string())
        return common::fail("reason must be a string");
    return LabelRefusal{of_box, id->get<std::int64_t>(), reason->get<std::string>()};
}

Reply note_pack_label_refusal(Call& call) {
    auto db = call.state<SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    auto refusal = call.record<LabelRefusal>("LabelRefusal", read_label_refusal);
    if (!refusal) return std::unexpected(refusal.error());
    auto noted = refusal->box
                     ? operational::note_box_label_refusal(**db, refusal->id, refusal->reason)
                     : operational::note_pack_label_refusal(**db, refusal->id, refusal->reason);
    if (noted) owed_labels_changed(call.app());
    return forward_status(std::move(noted));
}

Reply close_box(Call& call) {
    auto db = call.state<SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    auto payload = call.record<operational::CloseBoxPayload>("CloseBoxPayload",
                                                             operational::read_close_box_payload);
    if (!payload) return std::unexpected(payload.error());
    // The page's weights are checked as they always were, but not taken: the box is closed
    // with what its packs weigh.
    if (payload->box_id > 0) {
        for (const auto& [weight, name] : {std::pair{payload->weight_netto, "weightNetto"},
                                           std::pair{payload->weight_brutto, "weightBrutto"}})
            if (!std::isfinite(weight) || weight < 0)
                return common::fail(std::string(name) + " must be a finite non-negative number");
    }
    // The box's label is due from the commit that closes it.
    const std::string run = call.app().work().holder().run;
    auto closed = operational::close_box_with_its_packs(
        **db, payload->box_id,
        [&run](sqlite::Connection& conn, const operational::ClosedBox& box) -> common::Status {
            auto owed = operational::owe_box_label(conn, box.id, std::nullopt, run);
            if (!owed) return std::unexpected(owed.error());
            return common::ok();
        });
    if (closed && *closed) production_changed(call.app(), "box-closed");
    return forward(std::move(closed), close_box_json);
}

// desktop_delete_pack and desktop_delete_box: an integer id.
template <class Deleted>
Body delete_by_id(common::Result<Deleted> (*erase)(const SharedDatabase&, std::int64_t),
                  json::Json (*form)(const Deleted&)) {
    return [erase, form](Call& call) -> Reply {
        auto db = call.state<SharedDatabase>("operational");
        if (!db) return std::unexpected(db.error());
        auto id = call.integer();
        if (!id) return std::unexpected(id.error());
        auto erased = erase(**db, *id);
        if (erased) production_changed(call.app(), "box-deleted");
        return forward(std::move(erased), form);
    };
}

// A deleted pack is no pack of the load on the pan: a press on that load records without asking.
Reply delete_pack(Call& call) {
    auto db = call.state<SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    auto id = call.integer();
    if (!id) return std::unexpected(id.error());
    auto deleted = operational::delete_pack(**db, *id);
    if (deleted) {
        if (const auto pan = call.app().state<pan::PanLoad>()) pan->forget_pack(*id);
        production_changed(call.app(), "pack-deleted");
    }
    return forward(std::move(deleted), deleted_pack_json);
}

Reply close_pallet(Call& call) {
    auto db = call.state<SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    auto closed = operational::close_pallet(**db);
    if (!closed) {
        json::OrderedJson failure;
        failure["success"] = false;
        failure["error"] = closed.error().text;
        return failure;
    }
    if (closed->has_value()) call.app().emit("data-updated");
    return json::OrderedJson(close_pallet_json(*closed));
}

Reply pallet_render_data(Call& call) {
    auto db = call.state<SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    auto request = call.optional_value();
    if (!request) return std::unexpected(request.error());
    std::string operator_name;
    if (request->has_value() && (*request)->is_object()) {
        auto it = (*request)->find("operator_name");
        if (it != (*request)->end() && it->is_string()) operator_name = it->get<std::string>();
    }
    return forward(operational::pallet_render_data(**db, std::move(operator_name)),
                   pallet_render_json);
}

// desktop_get_open_pallet_content and desktop_get_latest_counters: an optional product id.
template <class Read>
Body by_product(common::Result<Read> (*read)(const SharedDatabase&, std::optional<std::int64_t>),
                json::Json (*form)(const Read&)) {
    return [read, form](Call& call) -> Reply {
        auto db = call.state<SharedDatabase>("operational");
        if (!db) return std::unexpected(db.error());
        auto product = call.optional_integer();
        if (!product) return std::unexpected(product.error());
        return forward(read(**db, *product), form);
    };
}

Reply next_sequence(Call& call) {
    auto state = call.state<PersistedState>("state");
    if (!state) return std::unexpected(state.error());
    auto kind = call.string();
    if (!kind) return std::unexpected(kind.error());
    auto number = persisted::next_sequence_number(**state, *kind);
    json::OrderedJson reply;
    reply["success"] = number.has_value();
    if (number) {
        reply["number"] = *number;
    } else {
        reply["message"] = number.error().text;
    }
    return reply;
}

Reply numbering_config(Call& call) {
    auto state = call.state<PersistedState>("state");
    if (!state) return std::unexpected(state.error());
    return json::OrderedJson(persisted::load_numbering_config(**state));
}

Reply save_numbering_config(Call& call) {
    auto state = call.state<PersistedState>("state");
    if (!state) return std::unexpected(state.error());
    auto runtime = call.state<lifecycle::RuntimeState>("runtime");
    if (!runtime) return std::unexpected(runtime.error());
    auto config = call.value();
    if (!config) return std::unexpected(config.error());
    if (auto saved = persisted::save_numbering_config(**state, *config); !saved) {
        return std::unexpected(saved.error());
    }
    // The setting is stored; a log line that cannot be written does not undo that.
    (void)lifecycle::write_runtime_log(**runtime, "INFO",
                                       "numbering config persisted by Backend runtime");
    return nullptr;
}

Reply station_info(Call& call) {
    auto db = call.state<SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    return forward(operational::get_station_info(**db), station_info_json);
}

Reply identity(Call& call) {
    auto state = call.state<PersistedState>("state");
    if (!state) return std::unexpected(state.error());
    auto found = persisted::load_identity(**state);
    if (!found) return nullptr;
    return json::OrderedJson(std::move(*found));
}

}  // namespace

void register_production(shell::App& app) {
    add_sync(app, "desktop_record_pack", record_pack);
    add_sync(app, "desktop_get_pan_load", pan_load);
    add_sync(app, "desktop_pan_reach", pan_reach);
    add_sync(app, "desktop_dismiss_pan_lift", dismiss_pan_lift);
    add_async(app, "desktop_get_unlabelled_packs",
              "unlabelled packs task failed: ", unlabelled_packs);
    add_sync(app, "desktop_dismiss_unlabelled_pack", dismiss_unlabelled_pack);
    add_sync(app, "desktop_dismiss_owed_label", dismiss_owed_label);
    add_sync(app, "desktop_note_pack_label_refusal", note_pack_label_refusal);
    add_sync(app, "desktop_close_box", close_box);
    add_sync(app, "desktop_delete_pack", delete_pack);
    add_sync(app, "desktop_delete_box", delete_by_id(operational::delete_box, deleted_box_json));
    add_sync(app, "desktop_close_pallet", close_pallet);
    add_sync(app, "desktop_get_pallet_render_data", pallet_render_data);
    add_sync(app, "desktop_get_open_pallet_content",
             by_product(operational::open_pallet_content, open_pallet_content_json));
    add_sync(app, "desktop_get_latest_counters",
             by_product(operational::get_latest_counters, counters_json));
    add_sync(app, "desktop_get_next_sequence", next_sequence);
    add_sync(app, "desktop_get_numbering_config", numbering_config);
    add_sync(app, "desktop_save_numbering_config", save_numbering_config);
    add_sync(app, "desktop_get_station_info", station_info);
    add_sync(app, "desktop_get_identity", identity);
}

}  // namespace commands
