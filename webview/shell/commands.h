#pragma once
// The command table of the shell: every IPC call from the page names one command and carries
// one JSON argument object; the handler answers JSON or an error (its text, and for a print
// delivery whether the label may be on paper), which the shell sends back in its reply envelope.
// Answers keep their keys in the order the handler wrote them: records with a declared field list
// go out in that order. Commands marked main_thread run one at a time on the shell's main loop
// (they may touch the window and need no locking among themselves); worker commands run on the HTTP
// thread that received them, for device, server and update work that blocks. The table is filled
// before the server starts and only read afterwards.

#include "core/common/result.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// The argument value a handler gets for one call's body:
//   - an empty body: an empty object;
//   - a JSON object that the strict reader accepts: that object;
//   - JSON that the strict reader refuses (a repeated key): a string holding the reader's
//     text, which the command answers when it takes its JSON argument;
//   - anything else (no JSON, or JSON that is not an object): the body's bytes as a binary
//     value, a bytes payload.
nlohmann::json ipc_arguments(std::string_view body);

// A command's refusal: its text, and for a print delivery whether the label may have reached
// the printer (it may be on paper, so nothing sends it again unasked). The reply envelope then
// carries "delivery": "uncertain" as its own field, so the page never has to read it from the
// text; any other refusal (nothing was sent, or no delivery at all) keeps the plain envelope.
// Every plain error is such a refusal.
struct CommandError {
    std::string text;
    bool delivery_uncertain = false;
    // Why a printer that has the label does not print it now ("paused", "paper_out",
    // "head_open"); empty for every other refusal.
    std::string held;
    // The label was refused before anything went to the printer (its template, or a value it
    // carries, cannot be made into a printer's job): "refused": true, so the page tells it as
    // the label's fault, never the printer's, and never sends it again unchanged.
    bool label_refused = false;

    CommandError(common::Error error) : text(std::move(error.text)) {}
    CommandError(std::string message, bool may_have_printed)
        : text(std::move(message)), delivery_uncertain(may_have_printed) {}
};

using CommandResult = std::expected<nlohmann::ordered_json, CommandError>;

using CommandHandler = std::function<CommandResult(const nlohmann::json& args)>;

enum class CommandThread { main_thread, worker };

struct Command {
    CommandHandler handler;
    CommandThread thread = CommandThread::main_thread;
};

class CommandRegistry {
  public:
    // Adds or replaces the command `name`.
    void add(std::string name, CommandHandler handler,
             CommandThread thread = CommandThread::main_thread);
    std::optional<Command> find(const std::string& name) const;

  private:
    mutable std::mutex commands_mutex_;
    std::map<std::string, Command, std::less<>> commands_;
};

// "Command <name> not found": the shell's own answer to a name that is not in the table.
std::string command_not_found(const std::string& name);

}  // namespace shell
