#include "webview/commands/file_choice.h"

#include "webview/commands/dialogs.h"
#include "webview/commands/table.h"

#include <chrono>
#include <future>
#include <memory>

namespace commands {

std::optional<std::string> payload_path(const std::optional<json::Json>& payload) {
    if (!payload) return std::nullopt;
    const json::Json* text = &*payload;
    if (payload->is_object()) {
        auto it = payload->find("path");
        if (it == payload->end()) return std::nullopt;
        text = &*it;
    }
    if (!text->is_string()) return std::nullopt;
    const auto& path = text->get_ref<const std::string&>();
    if (path.find_first_not_of(" \t\n\r\f\v") == std::string::npos) return std::nullopt;
    return path;
}

shell::FileDialogOutcome choose_file(shell::App& app, const std::optional<json::Json>& payload,
                                     const shell::FileDialogRequest& dialog) {
    if (auto path = payload_path(payload)) {
        return {shell::FileDialogOutcome::Kind::chosen, std::move(*path)};
    }
    return file_dialog(app).show(dialog);
}

shell::FileDialogOutcome choose_file_from_worker(shell::App& app,
                                                 const std::optional<json::Json>& payload,
                                                 const shell::FileDialogRequest& dialog) {
    if (auto path = payload_path(payload)) {
        return {shell::FileDialogOutcome::Kind::chosen, std::move(*path)};
    }
    const shell::FileDialogOutcome cancelled{shell::FileDialogOutcome::Kind::cancelled, {}};
    auto promise = std::make_shared<std::promise<shell::FileDialogOutcome>>();
    auto answer = promise->get_future();
    if (!app.run_on_main_thread(
            [&app, promise, dialog] { promise->set_value(file_dialog(app).show(dialog)); })) {
        return cancelled;
    }
    while (answer.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        if (app.exit_requested()) return cancelled;
    }
    try {
        return answer.get();
    } catch (const std::future_error&) {
        // The loop ended with the dialog still queued and dropped it.
        return cancelled;
    }
}

std::string not_local_text(const shell::FileDialogOutcome& outcome) {
    return "selected file is not a local path: " + outcome.path;
}

std::optional<json::OrderedJson> unchosen_reply(const shell::FileDialogOutcome& outcome) {
    if (outcome.kind == shell::FileDialogOutcome::Kind::cancelled) return cancelled_reply();
    if (outcome.kind == shell::FileDialogOutcome::Kind::not_local) {
        return error_reply(not_local_text(outcome));
    }
    return std::nullopt;
}

}  // namespace commands
