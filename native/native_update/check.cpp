// The update check: the release feed's manifest, accepted and ranked against this program.

#include "core/update/version.h"
#include "native/native_update/detail/update_http.h"
#include "native/native_update/file_helpers.h"
#include "native/native_update/package.h"
#include "native/native_update/updater.h"

#include <cstdlib>

#ifndef MORVENKAST_UPDATE_FEED_URL
#error "MORVENKAST_UPDATE_FEED_URL must be defined by the build"
#endif

namespace native_update {
namespace {

common::Result<std::string> fetch_manifest(const std::string& url) {
    std::string body;
    bool too_long = false;
    bool body_began = false;
    auto fetched =
        detail::fetch(url, {[&](std::optional<std::uint64_t> declared) -> common::Status {
                                if (declared && *declared > kManifestSizeLimit) {
                                    return common::fail("update manifest exceeds the size limit");
                                }
                                body_began = true;
                                return common::ok();
                            },
                            [&](std::string_view chunk) -> common::Status {
                                // One byte past the limit is enough to know the document is too
                                // long.
                                const std::size_t room = kManifestSizeLimit + 1 - body.size();
                                body.append(chunk.substr(0, room));
                                if (body.size() > kManifestSizeLimit) {
                                    too_long = true;
                                    return common::fail("update manifest exceeds size limit");
                                }
                                return common::ok();
                            }});
    if (!fetched) {
        const std::string& text = fetched.error().text;
        if (too_long || text == "update manifest exceeds the size limit" ||
            text == "update URL must use HTTPS") {
            return std::unexpected(fetched.error());
        }
        // Once the feed has answered, a transfer that breaks off is a failed read of the
        // manifest, not a failed request: the operator is shown its cause, not the advice to
        // check the network.
        if (body_began) return common::fail("read update manifest", fetched.error());
        return common::fail("request update manifest", fetched.error());
    }
    return body;
}

common::Result<UpdaterSnapshot> run_check(const UpdateContext& context) {
    auto body = fetch_manifest(feed_address());
    if (!body) return std::unexpected(body.error());
    auto manifest = select_windows_artifact(*body);
    if (!manifest) return std::unexpected(manifest.error());
    auto newer = update::compare_with_current_version(manifest->version);
    if (!newer) return std::unexpected(newer.error());
    auto artifact = find_windows_artifact(*manifest);
    if (!artifact) return std::unexpected(artifact.error());
    {
        std::lock_guard lock(context.shared->state_mutex);
        UpdaterState& s = context.shared->state;
        s.last_check = now_unix_text();
        s.available_version = *newer ? manifest->version : std::string();
        s.release_notes = manifest->notes;
        s.total_bytes = *newer ? artifact->size : 0;
        s.downloaded_bytes = 0;
        s.staged_package.clear();
        s.state = *newer ? "available" : "current";
        s.message = *newer ? "Доступна версия " + manifest->version
                           : std::string("Установлена актуальная версия");
        s.manifest = std::move(*manifest);
    }
    return updater_state(context);
}

}  // namespace

std::string feed_address() {
    if (const char* value = std::getenv(std::string(kUpdateEndpointEnv).c_str())) return value;
    return MORVENKAST_UPDATE_FEED_URL;
}

common::Result<UpdaterSnapshot> check_for_update(const UpdateContext& context) {
    {
        std::lock_guard lock(context.shared->state_mutex);
        UpdaterState& s = context.shared->state;
        s.state = "checking";
        s.message = "Проверка канала обновлений…";
        s.last_error.clear();
    }
    auto checked = run_check(context);
    if (!checked) {
        std::lock_guard lock(context.shared->state_mutex);
        UpdaterState& s = context.shared->state;
        s.state = "error";
        s.message = "Ошибка проверки обновлений";
        s.last_error = checked.error().text;
    }
    return checked;
}

}  // namespace native_update
