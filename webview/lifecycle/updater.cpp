#include "webview/lifecycle/updater.h"

#include "core/common/numbers.h"
#include "core/json/strict.h"
#include "core/transfer/backup.h"
#include "core/transfer/offline_installer.h"
#include "core/update/minisign.h"
#include "core/update/version.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace lifecycle {

namespace {

struct Url {
    std::string origin;  // scheme://host[:port]
    std::string path;    // with query
};

common::Result<Url> split_url(const std::string& url) {
    if (!url.starts_with("http://") && !url.starts_with("https://")) {
        return common::fail("unsupported update address '" + url + "'");
    }
    const auto host_at = url.find("://") + 3;
    const auto path_at = url.find('/', host_at);
    if (path_at == host_at) return common::fail("unsupported update address '" + url + "'");
    if (path_at == std::string::npos) return Url{url, "/"};
    return Url{url.substr(0, path_at), url.substr(path_at)};
}

httplib::Client make_client(const Url& url, const UpdaterConfig& config) {
    httplib::Client client(url.origin);
    client.set_follow_location(true);
    client.set_connection_timeout(config.connect_timeout);
    client.set_read_timeout(config.read_timeout);
    return client;
}

std::string transfer_error(httplib::Error error) {
    return "update transfer failed: " + httplib::to_string(error);
}

// The last component of the package's address when it is a plain file name, so a feed can
// never place the package outside the updates folder; else a fixed name.
std::string package_file_name(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    std::string name = path.substr(path.find_last_of('/') + 1);
    const bool plain = !name.empty() && name.size() <= 128 && name != "." && name != ".." &&
                       std::all_of(name.begin(), name.end(), [](unsigned char c) {
                           return std::isalnum(c) || c == '.' || c == '-' || c == '_';
                       });
    return plain ? name : "morvenkast-update";
}

}  // namespace

common::Result<std::optional<PendingUpdate>> Updater::check(
    std::string_view current_version) const {
    if (config_.endpoint.empty()) return common::fail("no update feed is configured");
    auto url = split_url(config_.endpoint);
    if (!url) return std::unexpected(url.error());
    auto client = make_client(*url, config_);
    auto res = client.Get(url->path, {{"Accept", "application/json"}});
    if (!res) return common::fail(transfer_error(res.error()));
    if (res->status < 200 || res->status > 299) {
        return common::fail("Update feed request failed with status: " +
                            std::to_string(res->status));
    }
    auto feed = json::parse(res->body);
    if (!feed) return common::fail("invalid update feed", feed.error());
    try {
        const auto& entry = feed->at("platforms").at(config_.platform);
        PendingUpdate update;
        update.version = feed->at("version").get<std::string>();
        if (auto notes = feed->find("notes"); notes != feed->end() && notes->is_string()) {
            update.notes = notes->get<std::string>();
        }
        update.url = entry.at("url").get<std::string>();
        update.signature = entry.at("signature").get<std::string>();
        auto candidate = update::parse_semantic_version(update.version);
        auto current = update::parse_semantic_version(current_version);
        if (!candidate) return common::fail("invalid update version", candidate.error());
        if (!current) return common::fail("invalid running version", current.error());
        if (update::compare_versions(*candidate, *current) <= 0) return std::nullopt;
        return update;
    } catch (const nlohmann::json::exception& e) {
        return common::fail("invalid update feed", e.what());
    }
}

common::Result<std::string> Updater::download(const PendingUpdate& update,
                                              const ChunkCallback& on_chunk) const {
    if (config_.public_key.empty())
        return common::fail("no release key was built in: this build refuses every update package");
    // The signature and key are read before a single byte is fetched: a release that could
    // never verify is not worth downloading.
    auto check = update::prepare_minisign_check(update.signature, config_.public_key);
    if (!check) return std::unexpected(check.error());
    auto url = split_url(update.url);
    if (!url) return std::unexpected(url.error());
    auto client = make_client(*url, config_);

    std::optional<int> bad_status;
    bool too_large = false;
    std::optional<std::uint64_t> total;
    std::string package;
    auto res = client.Get(
        url->path, {{"Accept", "application/octet-stream"}},
        [&](const httplib::Response& head) {
            if (head.status < 200 || head.status > 299) {
                bad_status = head.status;
                return false;
            }
            const std::string length = head.get_header_value("Content-Length");
            if (!length.empty() && std::all_of(length.begin(), length.end(), ::isdigit)) {
                total = std::strtoull(length.c_str(), nullptr, 10);
                if (*total > config_.max_package_bytes) too_large = true;
            }
            return !too_large;
        },
        [&](const char* data, size_t size) {
            if (package.size() + size > config_.max_package_bytes) {
                too_large = true;
                return false;
            }
            package.append(data, size);
            on_chunk(size, total);
            return true;
        });
    if (bad_status) {
        return common::fail("Download request failed with status: " + std::to_string(*bad_status));
    }
    if (too_large) {
        return common::fail("update package is larger than the limit of " +
                            std::to_string(config_.max_package_bytes) + " bytes");
    }
    if (!res) return common::fail(transfer_error(res.error()));
    if (auto verified = update::verify_minisign_check(*check, package); !verified) {
        return std::unexpected(verified.error());
    }
    return package;
}

common::Status Updater::install(const PendingUpdate& update, const std::string& package,
                                const std::filesystem::path& data_dir) const {
    const auto target = data_dir / "updates" / package_file_name(update.url);
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) {
        return common::fail("failed to create " + target.parent_path().string() + ": " +
                            ec.message());
    }
    if (auto written = platform::fs::write_file_atomic(target, package, true); !written) {
        return written;
    }
    const auto command = transfer::installer_command(target);
    platform::process::SpawnOptions options;
    options.args = command.args;
    options.detached = true;
    auto child = platform::process::spawn(command.program, options);
    if (!child) return std::unexpected(child.error());
    return common::ok();
}

common::Result<nlohmann::json> run_updater_install(shell::App& app, UpdaterState& state,
                                                   const Updater& updater,
                                                   const std::filesystem::path& data_dir,
                                                   const std::function<void()>& on_installed) {
    // Taken out before anything else: whatever happens next, the next attempt starts with a
    // new check, and a second install at the same time finds nothing.
    auto pending = state.take_pending();
    if (!pending) return common::fail("Нет подготовленного обновления.");
    if (!pending->package) return common::fail("Обновление ещё не загружено.");
    auto backup = transfer::create_backup(data_dir, app.config().version);
    if (!backup) return std::unexpected(backup.error());
    if (auto installed = updater.install(*pending, *pending->package, data_dir); !installed) {
        return common::fail("Не удалось установить обновление: " + installed.error().text);
    }
    if (on_installed) on_installed();
    return nlohmann::json{{"backupId", backup->id}, {"success", true}};
}

common::Result<nlohmann::json> run_updater_download(shell::App& app, UpdaterState& state,
                                                    const Updater& updater) {
    auto pending = state.take_pending();
    if (!pending)
        return common::fail("Нет подготовленного обновления. Сначала выполните проверку.");
    if (pending->package) {
        const std::string version = pending->version;
        state.put_pending(std::move(*pending));
        return nlohmann::json{{"alreadyDownloaded", true}, {"success", true}, {"version", version}};
    }

    const auto started = std::chrono::steady_clock::now();
    std::uint64_t received = 0;
    auto downloaded = updater.download(*pending, [&](std::uint64_t chunk,
                                                     std::optional<std::uint64_t> announced) {
        received = common::saturating_add(received, chunk);
        const std::uint64_t total = announced.value_or(0);
        const double percent = total == 0 ? 0.0
                                          : std::min(100.0, static_cast<double>(received) * 100.0 /
                                                                static_cast<double>(total));
        const double seconds = std::max(
            0.001,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        const double rate = static_cast<double>(received) / seconds;
        const std::uint64_t per_second = rate >= 18446744073709551615.0
                                             ? std::numeric_limits<std::uint64_t>::max()
                                             : static_cast<std::uint64_t>(rate);
        app.emit("updater:progress", {{"bytesPerSecond", per_second},
                                      {"percent", percent},
                                      {"total", total},
                                      {"transferred", received}});
    });

    if (!downloaded) {
        state.put_pending(std::move(*pending));
        const std::string message = "Не удалось скачать обновление: " + downloaded.error().text;
        app.emit("updater:error", {{"message", message}});
        return common::fail(message);
    }
    const std::string version = pending->version;
    const auto size = downloaded->size();
    pending->package = std::move(*downloaded);
    state.put_pending(std::move(*pending));
    app.emit("updater:downloaded", {{"version", version}});
    return nlohmann::json{{"bytes", size}, {"success", true}, {"version", version}};
}

}  // namespace lifecycle
