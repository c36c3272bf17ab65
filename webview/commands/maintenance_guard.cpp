#include "webview/commands/maintenance_guard.h"

#include "core/operational/reset.h"
#include "core/persisted/printer_config.h"
#include "core/transfer/local_files.h"
#include "platform/fs/fs.h"

#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace commands {

namespace {

namespace fs = std::filesystem;

struct SavedFile {
    fs::path path;
    std::optional<std::string> bytes;  // none: the file did not exist
};

void remove_snapshot(const fs::path& snapshot) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        fs::remove(snapshot.string() + suffix, ec);
    }
}

// Puts files and settings back; the first failure's text, or none.
std::optional<std::string> put_back(const std::vector<SavedFile>& files,
                                    const persisted::PersistedState& state,
                                    const json::Json& printer_settings) {
    std::optional<std::string> failure;
    for (const auto& file : files) {
        std::error_code ec;
        if (file.bytes) {
            auto written = platform::fs::write_file_atomic(file.path, *file.bytes);
            if (!written && !failure) failure = written.error().text;
        } else if (fs::remove(file.path, ec); ec && !failure) {
            failure = "failed to remove " + file.path.string() + ": " + ec.message();
        }
    }
    if (persisted::load_printer_config(state) != printer_settings) {
        auto saved = persisted::save_printer_config(state, printer_settings);
        if (!saved && !failure) failure = saved.error().text;
    }
    return failure;
}

}  // namespace

common::Result<json::Json> all_or_nothing(
    const operational::SharedDatabase& db, const persisted::PersistedState& state,
    const std::function<common::Result<json::Json>(const fs::path& snapshot)>& change) {
    const fs::path snapshot = state.file(".maintenance-snapshot.db");
    remove_snapshot(snapshot);
    std::vector<SavedFile> files;
    // The data folder's files that the maintenance commands write or remove.
    for (std::string_view name : transfer::kStationFiles) {
        SavedFile saved{state.file(name), std::nullopt};
        std::error_code ec;
        if (fs::exists(saved.path, ec)) {
            auto bytes = platform::fs::read_file(saved.path);
            if (!bytes) {
                remove_snapshot(snapshot);
                return std::unexpected(bytes.error());
            }
            saved.bytes = std::move(*bytes);
        }
        files.push_back(std::move(saved));
    }
    const json::Json printer_settings = persisted::load_printer_config(state);

    auto changed = change(snapshot);
    if (!changed) {
        auto restored = operational::restore_reset_snapshot(db, snapshot);
        auto files_back = put_back(files, state, printer_settings);
        remove_snapshot(snapshot);
        std::string text = changed.error().text;
        if (!restored) text += "; " + restored.error().text;
        if (files_back) text += "; failed to restore station files: " + *files_back;
        return common::fail(text);
    }
    remove_snapshot(snapshot);
    return changed;
}

}  // namespace commands
