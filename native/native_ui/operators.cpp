/*
 * Logs an operator in through the station's session store and database, then announces the new
 * session on the event sink. The answer is returned only after the event has been emitted, so
 * listeners hear of the login before the caller does.
 */
#include "native/native_ui/operators.h"

namespace native_ui {

common::Result<session::LoginOutcome> select_operator(const ProductionServices& services,
                                                      const std::string& uuid,
                                                      const std::string& pin) {
    // The station is tested first, as the session is reached through it.
    if (!services.station || !services.station->session())
        return common::fail("production session state is not configured");
    if (!services.station->database())
        return common::fail("production operational state is not configured");
    auto answer = session::set_operator_session(*services.station->session(),
                                                *services.station->database(), uuid, pin);
    if (!answer) return std::unexpected(answer.error());
    // The other outcomes are refusals and pass through silently.
    if (const auto* logged_in = std::get_if<session::Session>(&*answer)) {
        emit_event(*services.events, "session-changed",
                   json::Json::parse(session::to_json(*logged_in).dump()));
    }
    return answer;
}

}  // namespace native_ui
