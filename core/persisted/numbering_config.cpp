#include "core/persisted/numbering_config.h"

#include "core/persisted/json_files.h"
#include "core/persisted/validation.h"

namespace persisted {
namespace {
constexpr std::string_view kKinds[] = {"unit", "box", "pallet"};
}

json::Json default_numbering_config() {
    json::Json config = json::Json::object();
    for (std::string_view kind : kKinds) {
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

}  // namespace persisted
