#pragma once
// Where the file commands get their file: a path given in the call's payload, else the file
// dialog. A payload gives a path when it is a text, or an object whose `path` is a text, that
// is not blank; the text is then used exactly as given.

#include "core/json/strict.h"
#include "webview/shell/app.h"
#include "webview/shell/file_dialog.h"

#include <optional>
#include <string>

namespace commands {

std::optional<std::string> payload_path(const std::optional<json::Json>& payload);

// The payload's path (as a chosen outcome), or the dialog's outcome.
shell::FileDialogOutcome choose_file(shell::App& app, const std::optional<json::Json>& payload,
                                     const shell::FileDialogRequest& dialog);

// choose_file for a command that runs off the main thread: the dialog (a window of the main
// thread) is shown there and waited for; a program that is ending answers cancelled.
shell::FileDialogOutcome choose_file_from_worker(shell::App& app,
                                                 const std::optional<json::Json>& payload,
                                                 const shell::FileDialogRequest& dialog);

// "selected file is not a local path: <location>"
std::string not_local_text(const shell::FileDialogOutcome& outcome);

// For the commands that answer with the failure and cancelled objects: the reply that ends
// the command when no local file was chosen (the cancelled object, or the failure object
// naming the location), none when a file was chosen.
std::optional<json::OrderedJson> unchosen_reply(const shell::FileDialogOutcome& outcome);

}  // namespace commands
