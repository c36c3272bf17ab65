/*
 * Loads, saves and restores the numbering settings through the cache in PersistedState, so that
 * the file and the value in memory change together. Loading fills gaps from the defaults, while
 * saving demands a complete, well-typed entry for each kind and adds nothing. Restoring skips
 * those checks, since it puts back earlier bytes rather than accepting new settings.
 */
#include "core/persisted/numbering_config.h"

#include "core/persisted/json_files.h"
#include "core/persisted/validation.h"
#include "platform/fs/fs.h"

#include <system_error>

namespace persisted {
namespace {
constexpr std::string_view kKinds[] = {"unit", "box", "pallet"};
}

json::Json default_numbering_config() {
    json::Json config = json::Json::object();
    for (std::string_view kind : kKinds) {
        // The overlay is shallow, so these three members help only a kind the file lacks
        // altogether: a stored "unit" of {"enabled": true} ends up without a length.
        config[std::string(kind)] = {{"enabled", false}, {"length", 3}, {"prefix", ""}};
    }
    return config;
}

json::Json load_numbering_config(const PersistedState& state) {
    return state.numbering_cache().get_or_load([&] {
        return overlay_json_object(default_numbering_config(),
                                   read_settings_file(state, kNumberingConfigFile));
    });
}

common::Status save_numbering_config(const PersistedState& state, const json::Json& config) {
    if (auto s = require_object(config, "numbering config"); !s) return s;
    for (std::string_view kind : kKinds) {
        // Must come before the lookup below: operator[] on a const object requires the key to
        // exist.
        if (auto s = require_member(config, kind, "numbering config"); !s) return s;
        const json::Json& entry = config[std::string(kind)];
        if (auto s = require_object(entry, kind); !s) return s;
        if (auto s = require_boolean(entry, "enabled"); !s) return s;
        if (auto s = require_integer(entry, "length"); !s) return s;
        if (auto s = optional_string(entry, "prefix"); !s) return s;
    }
    return state.numbering_cache().store(
        config, [&] { return write_json_atomic(state.file(kNumberingConfigFile), config); });
}

common::Status restore_numbering_config_file(const PersistedState& state,
                                             const std::optional<std::string>& bytes) {
    const std::filesystem::path path = state.file(kNumberingConfigFile);
    // The first step supplies an empty value because the current settings play no part. The second
    // works out what to cache, the third what goes to disk.
    auto restored = state.numbering_cache().update(
        [] { return json::Json(); },
        [&](json::Json) -> common::Result<json::Json> {
            // As a start would read the file: the defaults under what of it parses.
            std::optional<json::Json> stored;
            if (bytes) {
                if (auto parsed = json::parse(*bytes)) stored = std::move(*parsed);
            }
            return overlay_json_object(default_numbering_config(), stored);
        },
        [&](const json::Json&) -> common::Status {
            // The bytes go back untouched, even if they do not parse; the cache then holds the
            // defaults.
            if (bytes) return platform::fs::write_file_atomic(path, *bytes);
            std::error_code ec;
            // Removing a file that is already gone sets no error, so restoring "no file" twice
            // succeeds.
            std::filesystem::remove(path, ec);
            if (ec) return common::fail("failed to remove " + path.string(), ec.message());
            return platform::fs::sync_directory(path.parent_path());
        });
    if (!restored) return std::unexpected(restored.error());
    return {};
}

}  // namespace persisted
