#pragma once
// The station's data directory and the state every settings operation shares.
//
// PersistedState is created once at start-up by resolve_data_dir and passed by reference to
// whoever reads or writes a settings file. It owns:
// - the data directory path (every settings file is that folder joined with its name);
// - the printer and numbering settings caches, each a reader-writer lock around the last
//   value read or saved; a save holds the same lock across the file write and the cache
//   update, so the file and the cache never disagree;
// - the sequence lock that serialises unit, box and pallet number allocation;
// - the lock under which the screens' chosen products are read and written back.
// The scale settings, the identity and the sequence store are read from disk on every call.
// Any thread may use it; it must outlive every call made with it.

#include "core/common/event_sink.h"
#include "core/common/result.h"
#include "core/json/strict.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string_view>

namespace persisted {

// One cached settings value. Readers share the lock; a store keeps it exclusively for the
// file write and the replacement of the value together.
class SettingsCache {
  public:
    // The cached value, or the one `load` builds (kept for later calls).
    json::Json get_or_load(const std::function<json::Json()>& load);
    // Runs `write`; when it succeeds, `value` becomes the cached value.
    common::Status store(const json::Json& value, const std::function<common::Status()>& write);
    // Derives the new value from the current one (cached, else built by `load`) and writes it,
    // all under the exclusive lock, so no other store lands between the read and the write.
    // Answers the stored value; a failure of `change` or `write` leaves the cache as it was.
    common::Result<json::Json> update(
        const std::function<json::Json()>& load,
        const std::function<common::Result<json::Json>(json::Json)>& change,
        const std::function<common::Status(const json::Json&)>& write);

  private:
    std::shared_mutex value_mutex_;
    std::optional<json::Json> value_;
};

class PersistedState {
  public:
    // `log_sink` receives warnings about settings files that cannot be used; may be null.
    explicit PersistedState(std::filesystem::path data_dir,
                            common::RuntimeEventSink* log_sink = nullptr);
    PersistedState(PersistedState&&) noexcept = default;
    PersistedState& operator=(PersistedState&&) noexcept = default;

    const std::filesystem::path& data_dir() const { return data_dir_; }
    std::filesystem::path file(std::string_view name) const { return data_dir_ / name; }

    SettingsCache& numbering_cache() const { return locks_->numbering_cache; }
    SettingsCache& printer_config_cache() const { return locks_->printer_config_cache; }
    std::mutex& sequence_lock() const { return locks_->sequence_lock; }
    std::mutex& screen_products_lock() const { return locks_->screen_products_lock; }

    // A "WARN" line with target "persisted".
    void warn(std::string_view message) const;

  private:
    struct Locks {
        SettingsCache numbering_cache;
        SettingsCache printer_config_cache;
        std::mutex sequence_lock;
        std::mutex screen_products_lock;
    };
    std::filesystem::path data_dir_;
    common::RuntimeEventSink* log_sink_;
    std::unique_ptr<Locks> locks_;
};

// MORVENKAST_DATA_DIR when set and not empty (taken as it is); otherwise "morvenkast-desktop"
// in the user's application-data folder. Creates nothing on disk.
common::Result<PersistedState> resolve_data_dir(common::RuntimeEventSink* log_sink = nullptr);

}  // namespace persisted
