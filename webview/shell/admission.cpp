#include "webview/shell/admission.h"

#include "core/json/strict.h"
#include "webview/shell/token.h"

namespace shell {

namespace {

Verdict forbidden(const std::string& text, const std::string& language = {}) {
    nlohmann::json body{{"ok", false}, {"error", text}};
    if (!language.empty()) body["language"] = language;
    return {403, "application/json",
            body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), 0};
}

}  // namespace

Verdict admit_request(const RequestHead& head, std::string_view token, std::string_view origin,
                      const std::function<std::string()>& language) {
    if (!head.path.starts_with("/ipc/")) {
        if (head.has_body()) return {400, "text/plain; charset=utf-8", "unexpected body", 0};
        return {0, {}, {}, kAssetLane};
    }
    if (auto from = head.header("Origin"); from && *from != origin) {
        return forbidden("forbidden: foreign origin");
    }
    const bool events = head.path == "/ipc/events" && head.method == "GET";
    const auto given = events ? head.query_value("token") : head.header("X-Morvenkast-Token");
    if (!given || !token_matches(token, *given)) {
        return forbidden("forbidden: missing or wrong IPC token", language ? language() : "");
    }
    return {0, {}, {}, kCallLane};
}

}  // namespace shell
