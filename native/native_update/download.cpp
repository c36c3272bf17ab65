// The signed package download: streamed into "package.mkupdate.part" while counted and
// hashed, then verified, and published as "package.mkupdate" from the verified bytes.

#include "core/update/text.h"
#include "native/native_update/detail/helper_launch.h"
#include "native/native_update/detail/update_http.h"
#include "native/native_update/package.h"
#include "native/native_update/updater.h"
#include "platform/fs/fs.h"
#include "platform/fs/unique_fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

namespace native_update {
namespace {

namespace fs = std::filesystem;

common::Status write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return common::fail(platform::fs::errno_text(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return common::ok();
}

void remove_quietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);  // a partial file that stays is emptied by the next attempt
}

}  // namespace

common::Result<fs::path> download_to_staging(const UpdateContext& context, std::string_view version,
                                             const NativeUpdateArtifact& artifact,
                                             const ProgressSink& progress) {
    const fs::path folder = staging_folder(context, version);
    const fs::path partial = folder / "package.mkupdate.part";
    const fs::path staged = folder / "package.mkupdate";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return common::fail("create staging directory", ec.message());

    const std::uint64_t limit = std::min<std::uint64_t>(artifact.size, kPackageSizeLimit);
    std::optional<platform::fs::UniqueFd> fd;
    Sha256 digest;
    std::uint64_t received = 0;
    bool counted_out = false;
    bool body_failure = false;

    auto fetched = detail::fetch(
        artifact.url,
        {[&](std::optional<std::uint64_t> declared) -> common::Status {
             if (declared && (*declared > kPackageSizeLimit || *declared != artifact.size)) {
                 return common::fail("server package size does not match manifest");
             }
             fd.emplace(::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
             if (fd->get() < 0) {
                 return common::fail("create staged package", platform::fs::errno_text(errno));
             }
             return common::ok();
         },
         [&](std::string_view chunk) -> common::Status {
             received += chunk.size();
             if (received > limit) {
                 counted_out = true;
                 return common::fail("downloaded package exceeds manifest size");
             }
             if (auto written = write_all(fd->get(), chunk); !written) {
                 body_failure = true;
                 return written;
             }
             digest.update(chunk);
             if (progress) progress(received, artifact.size);
             std::lock_guard lock(context.shared->state_mutex);
             context.shared->state.downloaded_bytes = received;
             return common::ok();
         }});
    if (!fetched) {
        const std::string& text = fetched.error().text;
        if (counted_out) {
            fd.reset();
            remove_quietly(partial);
            return std::unexpected(fetched.error());
        }
        if (body_failure || text == "server package size does not match manifest" ||
            text.starts_with("create staged package: ")) {
            return std::unexpected(fetched.error());
        }
        // A transfer that broke off after the body began (the transport says only "Read") is
        // a failure of this download like any other: it says so.
        return common::fail("download update package", fetched.error());
    }
    if (!fd) return common::fail("download update package", "response had no body");
    if (::fsync(fd->get()) != 0) return common::fail(platform::fs::errno_text(errno));
    fd.reset();

    if (received != artifact.size ||
        !update::equal_ignoring_ascii_case(digest.hex(), artifact.sha256)) {
        remove_quietly(partial);
        return common::fail("update package size or SHA-256 mismatch");
    }
    // The staged package is written from the bytes this check read, so what was verified is
    // exactly what the installation gets.
    auto verified = load_verified_package(partial, artifact, version);
    if (!verified) return std::unexpected(verified.error());
    if (auto published = platform::fs::write_file_atomic(staged, *verified); !published) {
        return common::fail("atomically publish update file", published.error());
    }
    return staged;
}

common::Result<UpdaterSnapshot> download_package(const UpdateContext& context,
                                                 const ProgressSink& progress) {
    NativeUpdateManifest manifest;
    {
        std::lock_guard lock(context.shared->state_mutex);
        if (!context.shared->state.manifest) {
            return common::fail("Сначала выполните проверку обновлений");
        }
        manifest = *context.shared->state.manifest;
    }
    auto artifact = find_windows_artifact(manifest);
    if (!artifact) return std::unexpected(artifact.error());
    if (auto allowed = validate_update_url(artifact->url); !allowed) {
        return std::unexpected(allowed.error());
    }
    if (auto writable = detail::station_folder_writable(context); !writable) {
        return std::unexpected(writable.error());
    }
    {
        std::lock_guard lock(context.shared->state_mutex);
        UpdaterState& s = context.shared->state;
        s.state = "downloading";
        s.message = "Загрузка подписанного пакета…";
        s.downloaded_bytes = 0;
        s.total_bytes = artifact->size;
    }
    auto staged = download_to_staging(context, manifest.version, *artifact, progress);
    if (!staged) {
        mark_download_rejected(context, staged.error().text);
        return std::unexpected(staged.error());
    }
    mark_download_ready(context, artifact->size, staged->string());
    return updater_state(context);
}

}  // namespace native_update
