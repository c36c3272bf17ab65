#pragma once
// The shell's updater plug-in for the web-view station: asks the release feed ("latest.json")
// for a newer signed installer package, downloads a pending update's package and verifies it
// against its minisign signature with the built-in public key before anyone may use the
// bytes. There is no way to skip the check: a build without a release key refuses every
// package. A package larger than the configured limit is refused while it downloads.
//
// run_updater_download is the download step of the update: it takes the pending update out
// of UpdaterState for the transfer, reports "updater:progress" per received chunk, and puts
// the update back with its verified bytes ("updater:downloaded") or without ("updater:error").
// run_updater_install is the last step: backup, then the package's installer.

#include "core/common/result.h"
#include "webview/lifecycle/updater_state.h"
#include "webview/shell/app.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace lifecycle {

struct UpdaterConfig {
    std::string endpoint;                   // the release feed's address
    std::string public_key;                 // Base64 of the minisign public-key file's text
    std::string platform = "linux-x86_64";  // the feed's platform entry for this program
    std::uint64_t max_package_bytes = 512ull * 1024 * 1024;
    std::chrono::seconds connect_timeout{30};
    std::chrono::seconds read_timeout{60};
};

// The build's settings: MORVENKAST_WEBVIEW_UPDATE_ENDPOINT and MORVENKAST_WEBVIEW_UPDATE_PUBKEY.
UpdaterConfig default_updater_config();

class Updater {
  public:
    explicit Updater(UpdaterConfig config) : config_(std::move(config)) {}
    const UpdaterConfig& config() const { return config_; }

    // The feed's release when it is newer than `current_version`, else nothing.
    common::Result<std::optional<PendingUpdate>> check(std::string_view current_version) const;

    // Called per received chunk with its length and the announced total (nothing when the
    // server gave none).
    using ChunkCallback = std::function<void(std::uint64_t, std::optional<std::uint64_t>)>;

    // The package's bytes, verified. Errors: "Download request failed with status: <status>",
    // "update package is larger than the limit of <n> bytes", the transfer's error, or
    // "signature verification failed: <cause>" (and the key and signature decoding texts).
    common::Result<std::string> download(const PendingUpdate& update,
                                         const ChunkCallback& on_chunk) const;

    // Installs the verified package: writes it atomically and executable as
    // "<data_dir>/updates/<the package's file name>" and starts it detached as a silent
    // installer, unwatched. Errors: the write's texts, "failed to start <path>: <cause>".
    common::Status install(const PendingUpdate& update, const std::string& package,
                           const std::filesystem::path& data_dir) const;

  private:
    UpdaterConfig config_;
};

// Answers {success, version, bytes} or {success, version, alreadyDownloaded}; fails with
// "Нет подготовленного обновления. Сначала выполните проверку." or "Не удалось скачать
// обновление: <cause>".
common::Result<nlohmann::json> run_updater_download(shell::App& app, UpdaterState& state,
                                                    const Updater& updater);

// The install step of the update: takes the pending update out of the slot (it is empty
// afterwards whatever happens), backs up the data directory for the running version and hands
// the package to the updater. `on_installed` runs after a successful start of the installer
// (the program then ends so the installer can replace it). Answers {success, backupId}; fails
// with "Нет подготовленного обновления.", "Обновление ещё не загружено.", the backup's text
// (nothing installed) or "Не удалось установить обновление: <cause>".
common::Result<nlohmann::json> run_updater_install(shell::App& app, UpdaterState& state,
                                                   const Updater& updater,
                                                   const std::filesystem::path& data_dir,
                                                   const std::function<void()>& on_installed);

}  // namespace lifecycle
