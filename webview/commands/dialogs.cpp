/*
 * Supplies the file dialog that commands ask for, falling back to one that shows nothing and
 * replays queued answers. The queue is filled once, when the fallback is built, and each show()
 * takes one answer from its front. file_dialog() builds the fallback only if the registry holds no
 * dialog yet, so a native one must be registered before the first call.
 */
#include "webview/commands/dialogs.h"

#include "core/json/strict.h"

#include <cstdlib>
#include <deque>
#include <mutex>

namespace commands {

namespace {

class HeadlessFileDialog final : public shell::FileDialog {
  public:
    HeadlessFileDialog() {
        const char* text = std::getenv("MORVENKAST_TEST_DIALOG_ANSWERS");
        // Unset, empty, unparsable or non-array text leaves the queue empty, so every dialog then
        // answers cancelled.
        if (!text || !*text) return;
        auto answers = json::parse(text);
        if (!answers || !answers->is_array()) return;
        for (const auto& answer : *answers) answers_.push_back(answer);
    }

    shell::FileDialogOutcome show(const shell::FileDialogRequest&) override {
        std::lock_guard lock(answers_mutex_);
        if (answers_.empty()) return {shell::FileDialogOutcome::Kind::cancelled, {}};
        const json::Json answer = std::move(answers_.front());
        answers_.pop_front();
        if (answer.is_string()) {
            return {shell::FileDialogOutcome::Kind::chosen, answer.get<std::string>()};
        }
        if (answer.is_object() && answer.contains("notLocal") && answer["notLocal"].is_string()) {
            return {shell::FileDialogOutcome::Kind::not_local,
                    answer["notLocal"].get<std::string>()};
        }
        // Any other shape also counts as a cancel and is used up: ["/a.mki", 5] gives the path,
        // then cancelled, then cancelled from the empty queue.
        return {shell::FileDialogOutcome::Kind::cancelled, {}};
    }

  private:
    std::mutex answers_mutex_;  // guards answers_
    std::deque<json::Json> answers_;
};

}  // namespace

std::shared_ptr<shell::FileDialog> make_headless_file_dialog() {
    return std::make_shared<HeadlessFileDialog>();
}

shell::FileDialog& file_dialog(shell::App& app) {
    if (auto dialog = app.plugins().state<shell::FileDialog>()) return *dialog;
    // Two first uses at once: the registry keeps the first, both use that one.
    app.plugins().manage<shell::FileDialog>(make_headless_file_dialog());
    // Looked up again because the instance made above is not the registered one if another thread
    // got there first.
    return *app.plugins().state<shell::FileDialog>();
}

}  // namespace commands
