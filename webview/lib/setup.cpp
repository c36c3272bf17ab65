/*
 * Brings the back end up as a chain in which later steps build on what earlier ones left behind.
 * The log opens first so that the following steps have somewhere to report, and the data folder is
 * settled before the stores are opened on it. The first error is returned with its text, and no
 * earlier step is undone.
 */
#include "webview/lib/setup.h"

#include "core/station/station.h"
#include "platform/fs/fs.h"
#include "webview/lifecycle/backend.h"
#include "webview/lifecycle/runtime_log.h"
#include "webview/lifecycle/updater.h"

namespace lib {

namespace fs = std::filesystem;

common::Result<fs::path> runtime_log_folder(const shell::ShellConfig& config) {
    auto base = platform::fs::app_data_dir();
    if (!base) return common::fail("failed to resolve log directory", base.error());
    return *base / std::string(config.identifier) / "logs";
}

common::Status setup_runtime(shell::App& app) {
    auto folder = runtime_log_folder(app.config());
    if (!folder) return std::unexpected(folder.error());
    auto runtime = lifecycle::open_runtime_logger(*folder);
    if (!runtime) return std::unexpected(runtime.error());
    if (auto w = lifecycle::write_runtime_log(**runtime, "INFO", "Webview runtime started"); !w) {
        return w;
    }

    auto data_dir = station::resolve_data_dir();
    if (!data_dir) return std::unexpected(data_dir.error());
    auto restored = station::apply_pending_rollback(*data_dir);
    if (!restored) return std::unexpected(restored.error());
    // Two levels: the outer result holds a failure, the inner value is empty when no restore was
    // pending.
    if (*restored) {
        auto w = lifecycle::write_runtime_log(**runtime, "INFO",
                                              "applied pending rollback from " + **restored);
        if (!w) return w;
    }
    if (auto w = lifecycle::log_data_directory(**runtime, *data_dir); !w) return w;

    // Must come before the stores are opened: open_and_register_stores asks the app for
    // RuntimeState to build its event sink.
    app.states().manage(*runtime);
    app.states().manage(std::make_shared<lifecycle::UpdaterState>());
    app.plugins().manage(std::make_shared<lifecycle::Updater>(lifecycle::default_updater_config()));
    if (auto opened = lifecycle::backend::open_and_register_stores(app, *data_dir); !opened) {
        return opened;
    }
    return lifecycle::backend::start_workers(app, **runtime);
}

}  // namespace lib
