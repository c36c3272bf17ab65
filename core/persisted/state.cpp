/*
 * Holds the settings caches' locking rules and finds the data directory. A cache fills on first
 * use, and afterwards its value changes only once a write has succeeded. The callbacks run while
 * the cache's lock is held exclusively, so they must not call back into the same cache, or they
 * would deadlock.
 */
#include "core/persisted/state.h"

#include "platform/fs/fs.h"

#include <cstdlib>

namespace persisted {

json::Json SettingsCache::get_or_load(const std::function<json::Json()>& load) {
    {
        std::shared_lock read(value_mutex_);
        if (value_) return *value_;
    }
    std::unique_lock write(value_mutex_);
    // Checked again because another thread may have filled the value between the release of the
    // shared lock and the exclusive one.
    if (!value_) value_ = load();
    return *value_;
}

common::Status SettingsCache::store(const json::Json& value,
                                    const std::function<common::Status()>& write) {
    std::unique_lock lock(value_mutex_);
    auto written = write();
    if (written) value_ = value;
    return written;
}

common::Result<json::Json> SettingsCache::update(
    const std::function<json::Json()>& load,
    const std::function<common::Result<json::Json>(json::Json)>& change,
    const std::function<common::Status(const json::Json&)>& write) {
    std::unique_lock lock(value_mutex_);
    // A value built by load here is not cached by itself, so if the change fails, the next call
    // loads again.
    auto next = change(value_ ? *value_ : load());
    if (!next) return next;
    if (auto written = write(*next); !written) return std::unexpected(written.error());
    value_ = *next;
    return next;
}

// The locks live on the heap because mutexes cannot be moved, while this object can.
PersistedState::PersistedState(std::filesystem::path data_dir, common::RuntimeEventSink* log_sink)
    : data_dir_(std::move(data_dir)), log_sink_(log_sink), locks_(std::make_unique<Locks>()) {}

void PersistedState::warn(std::string_view message) const {
    if (log_sink_) log_sink_->log("persisted", "WARN", message);
}

common::Result<PersistedState> resolve_data_dir(common::RuntimeEventSink* log_sink) {
    if (const char* dir = std::getenv("MORVENKAST_DATA_DIR"); dir && *dir) {
        return PersistedState(dir, log_sink);
    }
    auto app_data = platform::fs::app_data_dir();
    if (!app_data) {
        return common::fail(
            "application data folder is not available; legacy Morvenkast data path is unknown",
            app_data.error());
    }
    return PersistedState(*app_data / "morvenkast-desktop", log_sink);
}

}  // namespace persisted
