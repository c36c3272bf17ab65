/*
 * Brings the back end up in a fixed order and reads the wall clock for it. The first step that
 * fails ends build_services with its error, so a caller gets either started services or none.
 */
#include "native/native_ui/services.h"

#include "core/station/test_overrides.h"
#include "core/update/version.h"

#include <chrono>

namespace native_ui {

std::uint64_t now_ms() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

common::Result<ProductionServices> build_services(const std::filesystem::path& data_dir,
                                                  RuntimeEventCallback on_event) {
    // Must come before Station::open, so that the stores are opened on the restored data.
    if (auto restored = station::apply_pending_rollback(data_dir); !restored) {
        return std::unexpected(restored.error());
    }
    station::StationOptions options;
    options.data_dir = data_dir;
    options.events = new_event_sink(std::move(on_event));
    options.program_version = update::program_version();
    station::apply_test_overrides(options);
    auto opened = station::Station::open(std::move(options));
    if (!opened) return std::unexpected(opened.error());
    // The station pointer is copied, not moved, because the next initialiser still reads through
    // it.
    ProductionServices services{*opened, (*opened)->events(), std::make_shared<BatchControl>()};
    if (auto recovery = services.station->start_recovery(); !recovery) {
        return std::unexpected(recovery.error());
    }
    return services;
}

}  // namespace native_ui
