#include "native/native_runtime/update/update_texts.h"

#include "native/native_runtime/frame/qt_strings.h"

#include "core/common/text.h"

#include <fmt/format.h>

#include <array>

namespace native_runtime {

namespace {

bool contains(std::string_view text, std::string_view what) {
    return text.find(what) != std::string_view::npos;
}

bool ends_address(std::string_view text, std::size_t at, std::size_t& length) {
    length = 1;
    const char c = text[at];
    if (std::string_view(")],;>}").find(c) != std::string_view::npos) return true;
    const auto decoded = common::decode_utf8(text, at);
    if (decoded.length == 0) return false;
    length = decoded.length;
    return common::is_unicode_space(decoded.code_point);
}

std::string hide_addresses(std::string_view error, const std::string& hidden) {
    const std::string lower = common::ascii_lower(error);
    std::string out;
    std::size_t at = 0;
    while (at < error.size()) {
        const auto https = lower.find("https://", at);
        const auto http = lower.find("http://", at);
        const auto start = std::min(https, http);
        if (start == std::string::npos) break;
        out.append(error.substr(at, start - at));
        out.append(hidden);
        std::size_t end = start;
        std::size_t step = 1;
        while (end < error.size() && !ends_address(error, end, step)) end += step;
        at = end;
    }
    out.append(error.substr(std::min(at, error.size())));
    return out;
}

}  // namespace

std::string size_text(std::uint64_t bytes) {
    if (bytes == 0) return "—";
    if (bytes < 1'048'576) return fmt::format("{:.0f} КБ", static_cast<double>(bytes) / 1024.0);
    return fmt::format("{:.1f} МБ", static_cast<double>(bytes) / 1'048'576.0);
}

int progress_percent(std::uint64_t received, std::uint64_t total) {
    if (total == 0) return 0;
    // Wide enough that the product never wraps, so a huge count still gives its true share.
    const unsigned __int128 percent = static_cast<unsigned __int128>(received) * 100 / total;
    return static_cast<int>(std::min<unsigned __int128>(percent, 100));
}

QString update_error_text(const weighing::RootState& root, std::string_view error) {
    const std::string lower = common::ascii_lower(error);
    const bool timed_out = contains(lower, "timed out") || contains(lower, "timeout");
    if (contains(lower, "request update manifest")) {
        if (timed_out) return root.update_error_manifest_timeout_text();
        if (contains(lower, "404") || contains(lower, "not found"))
            return root.update_error_none_published_text();
        return root.update_error_no_server_text();
    }
    if (contains(lower, "download update package")) {
        if (timed_out) return root.update_error_download_timeout_text();
        return root.update_error_download_failed_text();
    }
    return qs(hide_addresses(error, root.update_address_hidden_text().toStdString()));
}

void update_screen_texts(weighing::RootState& root,
                         const native_update::UpdaterSnapshot& snapshot) {
    const std::string& state = snapshot.state;
    const bool offered_state = state == "available" || state == "downloading" || state == "ready";
    root.set_update_current_version(qs(snapshot.current_version));
    root.set_update_state(qs(state));
    root.set_update_latest_version(
        qs(snapshot.available_version.empty() ? "—" : snapshot.available_version));
    root.set_update_release_notes(common::trim_unicode_space(snapshot.release_notes).empty()
                                      ? QStringLiteral("Описание изменений не опубликовано")
                                      : qs(snapshot.release_notes));
    root.set_update_status(qs(snapshot.message));
    root.set_update_package_size(qs(size_text(snapshot.total_bytes)));
    root.set_update_progress(
        state == "ready" ? 100 : progress_percent(snapshot.downloaded_bytes, snapshot.total_bytes));
    root.set_update_available(!snapshot.available_version.empty() && offered_state);
    root.set_update_ready(state == "ready");
    root.set_update_rollback_available(snapshot.rollback_available);
    root.set_update_error(
        snapshot.last_error.empty() ? QString() : update_error_text(root, snapshot.last_error));
    root.set_update_busy(state == "checking" || state == "downloading" || state == "installing");
}

void show_download_progress(weighing::RootState& root, std::uint64_t received,
                            std::uint64_t total) {
    root.set_update_busy(true);
    root.set_update_state(QStringLiteral("downloading"));
    root.set_update_status(QStringLiteral("Загрузка подписанного пакета…"));
    root.set_update_package_size(qs(size_text(total)));
    root.set_update_progress(progress_percent(received, total));
}

}  // namespace native_runtime
