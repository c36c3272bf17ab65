// The offline package check: a manifest and its package brought on a removable drive.

#include "core/update/version.h"
#include "native/native_update/detail/helper_launch.h"
#include "native/native_update/file_helpers.h"
#include "native/native_update/package.h"
#include "native/native_update/updater.h"
#include "platform/fs/fs.h"

#include <cerrno>
#include <functional>

namespace native_update {
namespace {

namespace fs = std::filesystem;

// Only a regular file, at most one byte past the limit, within its time limit: a named pipe
// or a device on the stick is refused at once rather than waited on.
common::Result<std::string> read_manifest_file(std::string_view path,
                                               const std::function<bool()>& stopping) {
    auto text = platform::fs::read_bounded_file(
        fs::path(std::string(path)), {kManifestSizeLimit, kManifestReadTimeLimit, stopping});
    if (text) return std::move(*text);
    if (text.error().why == platform::fs::ReadRefusal::too_large) {
        return common::fail("offline manifest exceeds the size limit");
    }
    const std::string context = "read offline manifest " + std::string(path);
    if (text.error().why == platform::fs::ReadRefusal::missing) {
        return common::fail(context, platform::fs::errno_text(ENOENT));
    }
    return common::fail(context, text.error().text);
}

}  // namespace

common::Result<UpdaterSnapshot> check_offline_package(const UpdateContext& context,
                                                      std::string_view manifest_path) {
    if (auto writable = detail::station_folder_writable(context); !writable) {
        return std::unexpected(writable.error());
    }
    const auto stopping = [shared = context.shared] { return shared->stopping.load(); };
    auto text = read_manifest_file(manifest_path, stopping);
    if (!text) return std::unexpected(text.error());
    auto manifest = select_windows_artifact(*text);
    if (!manifest) return std::unexpected(manifest.error());
    auto newer = update::compare_with_current_version(manifest->version);
    if (!newer) return std::unexpected(newer.error());
    if (!*newer) return common::fail("offline package is not newer than this client");
    auto artifact = find_windows_artifact(*manifest);
    if (!artifact) return std::unexpected(artifact.error());

    const std::string& url = artifact->url;
    const auto slash = url.rfind('/');
    auto name = single_file_name(slash == std::string::npos ? url : url.substr(slash + 1));
    if (!name) return std::unexpected(name.error());
    const fs::path manifest_file{std::string(manifest_path)};
    fs::path folder = manifest_file.parent_path();
    if (folder.empty()) folder = ".";
    const fs::path package = folder / *name;

    // The staged copy is written from the bytes that passed the check, not copied again from
    // the drive, which could have changed in between.
    auto verified = load_verified_package(package, *artifact, manifest->version, stopping);
    if (!verified) return std::unexpected(verified.error());
    const fs::path staging = staging_folder(context, manifest->version);
    std::error_code ec;
    fs::create_directories(staging, ec);
    if (ec) return common::fail("create offline staging directory", ec.message());
    const fs::path staged = staging / "package.mkupdate";
    if (auto written = platform::fs::write_file_atomic(staged, *verified); !written) {
        return std::unexpected(written.error());
    }
    {
        std::lock_guard lock(context.shared->state_mutex);
        UpdaterState& s = context.shared->state;
        s.state = "ready";
        s.available_version = manifest->version;
        s.release_notes = manifest->notes;
        s.message = "Офлайн-пакет проверен и готов";
        s.downloaded_bytes = artifact->size;
        s.total_bytes = artifact->size;
        s.staged_package = staged.string();
        s.last_check = now_unix_text();
        s.last_error.clear();
        s.manifest = std::move(*manifest);
    }
    return updater_state(context);
}

}  // namespace native_update
