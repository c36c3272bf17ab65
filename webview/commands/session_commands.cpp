// The operator session: who works at the station, log-in with PIN, log-out.

#include "core/operational/catalogue.h"
#include "core/operational/payload_reader.h"
#include "core/persisted/printer_config.h"
#include "core/persisted/screen_products.h"
#include "core/persisted/state.h"
#include "core/session/session.h"
#include "webview/commands/commands.h"
#include "webview/commands/operational_replies.h"
#include "webview/commands/table.h"

#include <array>

namespace commands {

namespace {

using operational::SharedDatabase;

// What a log-in call carries once it has been read. An absent PIN is held as an empty string, so
// code after the reader cannot tell the two apart.
struct SetSessionPayload {
    std::string uuid;
    std::string pin;
};

// Checks the shape against the two field names before reading either, and returns the first error
// met. The uuid is required; the PIN may be left out.
common::Result<SetSessionPayload> read_set_session(const json::Json& value) {
    static constexpr std::array<std::string_view, 2> kFields{"uuid", "pin"};
    operational::PayloadReader in(value, kFields);
    if (auto s = in.check_shape(); !s) return std::unexpected(s.error());
    auto uuid = in.required_string("uuid");
    if (!uuid) return std::unexpected(uuid.error());
    auto pin = in.string_or_absent("pin");
    if (!pin) return std::unexpected(pin.error());
    // Here pin is a result holding an optional, already known to be no error: the arrow reaches
    // the optional, and value_or fills in the empty string when the field was absent.
    return SetSessionPayload{std::move(*uuid), pin->value_or("")};
}

// {"ok":true,"operator":{"uuid","full_name","short_code"}}, or {"ok":false,"reason":
// "not_found"|"bad_pin"}.
json::OrderedJson login_json(const session::LoginOutcome& outcome) {
    if (const auto* logged_in = std::get_if<session::Session>(&outcome)) {
        return json::OrderedJson{{"ok", true}, {"operator", session::to_json(*logged_in)}};
    }
    // std::get would throw on the other alternative; the return above for a session rules that
    // out. A refusal that is not bad_pin is reported as not_found.
    const bool bad_pin = std::get<session::LoginRefusal>(outcome) == session::LoginRefusal::bad_pin;
    return json::OrderedJson{{"ok", false}, {"reason", bad_pin ? "bad_pin" : "not_found"}};
}

// Failure has two forms here. A missing state, an unreadable payload or an error from the session
// service rejects the call, while a refused log-in is an ordinary reply with ok false and a
// reason.
Reply session_set(Call& call) {
    auto db = call.state<SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    auto store = call.state<session::OperatorSessionStore>("session");
    if (!store) return std::unexpected(store.error());
    auto payload = call.record<SetSessionPayload>("SetSessionPayload", read_set_session);
    if (!payload) return std::unexpected(payload.error());
    auto outcome = session::set_operator_session(**store, **db, payload->uuid, payload->pin);
    if (!outcome) return std::unexpected(outcome.error());
    // Only a successful log-in is announced; after a refusal the page gets the reply and no event.
    // The pointer looks into outcome, which stays in place for login_json below.
    if (const auto* logged_in = std::get_if<session::Session>(&*outcome)) {
        call.app().emit("session-changed", session::to_json(*logged_in));
    }
    return login_json(*outcome);
}

// Answers from the session store alone, without the database. With nobody logged in the reply is
// null, not an error.
Reply session_get(Call& call) {
    auto store = call.state<session::OperatorSessionStore>("session");
    if (!store) return std::unexpected(store.error());
    auto current = session::current_operator(**store);
    if (!current) return nullptr;
    return session::to_json(*current);
}

Reply session_logout(Call& call) {
    auto db = call.state<SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    auto state = call.state<persisted::PersistedState>("persisted");
    if (!state) return std::unexpected(state.error());
    auto store = call.state<session::OperatorSessionStore>("session");
    if (!store) return std::unexpected(store.error());

    // An error ends the call here. A refused log-out is still a value, a JSON object whose "ok" is
    // not true, and goes on to the steps below.
    auto reply =
        session::logout_operator(**store, **db, persisted::pallet_printer_configured(**state));
    if (!reply) return std::unexpected(reply.error());
    // This event has no operator with it, unlike the one sent at log-in. A reply without "ok"
    // counts as refused and sends nothing.
    if (reply->value("ok", false) == true) call.app().emit("session-changed");
    // A refusal for an open box names the screen that shows it, so the page can take the
    // operator there ("weighing", "fixed_weight", or null when no screen works on its product).
    if (const auto product = reply->find("openBoxProduct");
        product != reply->end() && product->is_number_integer()) {
        // The product is read before the new key goes in, since an insertion may invalidate the
        // iterator. Without an integer product this block is skipped and "openBoxScreen" is
        // absent, which differs from null.
        const auto screen = persisted::screen_of_product(**state, product->get<std::int64_t>());
        (*reply)["openBoxScreen"] =
            screen ? json::OrderedJson(std::string(*screen)) : json::OrderedJson(nullptr);
    }
    return *reply;
}

Reply list_operators(Call& call) {
    auto db = call.state<SharedDatabase>("operational");
    if (!db) return std::unexpected(db.error());
    auto store = call.state<session::OperatorSessionStore>("session");
    if (!store) return std::unexpected(store.error());
    auto operators = operational::list_operators(**db);
    if (!operators) return std::unexpected(operators.error());
    // Made an array explicitly, so that with no operators the page gets [] and not null.
    json::OrderedJson list = json::OrderedJson::array();
    for (const auto& op : *operators) list.push_back(operator_json(op));
    json::OrderedJson reply;
    reply["operators"] = std::move(list);
    auto last = session::last_operator_uuid(**store);
    // The key is present in either case, null when the store knows no last operator. Both branches
    // are wrapped because the conditional needs one common type.
    reply["lastOperatorUuid"] = last ? json::OrderedJson(*last) : json::OrderedJson(nullptr);
    return reply;
}

}  // namespace

void register_session(shell::App& app) {
    add_sync(app, "desktop_session_set", session_set);
    add_sync(app, "desktop_session_get", session_get);
    add_sync(app, "desktop_session_logout", session_logout);
    add_sync(app, "desktop_list_operators", list_operators);
}

}  // namespace commands
