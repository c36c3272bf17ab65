#include "native/native_update/apply_outcome.h"

#include "core/json/strict.h"
#include "native/native_update/records.h"
#include "platform/fs/fs.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

namespace native_update {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kToldMarker = "failure-told";
// The helper's states that end with the previous version in place.
constexpr std::array<std::string_view, 5> kFailedStates = {
    "backup-failed", "rejected", "apply-failed", "rolling-back", "rolled-back"};
// A status file is a few lines; a larger one is no status of the helper.
constexpr std::uintmax_t kStatusSizeLimit = 64 * 1024;

std::optional<std::string> read_small(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size > kStatusSizeLimit) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string text_field(const json::Json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::optional<FailedUpdate> take_failed_update(const fs::path& data_dir) {
    std::optional<FailedUpdate> newest;
    std::string newest_time;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(data_dir / "updates" / "transactions", ec)) {
        const fs::path tx = entry.path();
        if (fs::exists(tx / kToldMarker, ec)) continue;
        const auto text = read_small(tx / "status.json");
        if (!text) continue;
        auto record = json::parse(*text);
        if (!record || !record->is_object()) continue;
        const std::string state = text_field(*record, "state");
        if (std::find(kFailedStates.begin(), kFailedStates.end(), state) == kFailedStates.end())
            continue;
        std::string cause = text_field(*record, "cause");
        if (cause.empty()) cause = text_field(*record, "message");
        // Told now, so a station that cannot show it never repeats it on every start.
        (void)platform::fs::write_file_atomic(tx / kToldMarker, state);
        // The helper's timestamp is UNIX seconds as text: longer is later, then by digits.
        std::string time = text_field(*record, "timestamp");
        const bool later = !newest || time.size() > newest_time.size() ||
                           (time.size() == newest_time.size() && time > newest_time);
        if (later) {
            newest = FailedUpdate{text_field(*record, "version"), state, std::move(cause)};
            newest_time = std::move(time);
        }
    }
    return newest;
}

std::optional<std::string> mismatched_update_version(const HealthInputs& inputs,
                                                     std::string_view running_version) {
    if (!inputs.marker_path) return std::nullopt;
    const fs::path marker(*inputs.marker_path);
    auto plan = read_apply_plan(marker.parent_path() / "apply-plan.json");
    // A manual rollback's plan lies elsewhere and names its own marker: nothing to compare.
    if (!plan || plan->health_marker != marker) return std::nullopt;
    if (plan->package_version == running_version) return std::nullopt;
    return plan->package_version;
}

}  // namespace native_update
