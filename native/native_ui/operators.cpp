#include "native/native_ui/operators.h"

namespace native_ui {

common::Result<json::OrderedJson> select_operator(const ProductionServices& services,
                                                  const std::string& uuid, const std::string& pin) {
    if (!services.station || !services.station->session())
        return common::fail("production session state is not configured");
    if (!services.station->database())
        return common::fail("production operational state is not configured");
    auto answer = session::set_operator_session(*services.station->session(),
                                                *services.station->database(), uuid, pin);
    if (!answer) return std::unexpected(answer.error());
    if (answer->is_object() && answer->contains("ok") && (*answer)["ok"] == true) {
        const json::Json op = answer->contains("operator")
                                  ? json::Json::parse((*answer)["operator"].dump())
                                  : json::Json(nullptr);
        emit_event(*services.events, "session-changed", op);
    }
    return answer;
}

}  // namespace native_ui
