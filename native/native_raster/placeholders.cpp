#include "native/native_raster/raster.h"
#include "native/native_raster/unicode.h"

#include <algorithm>
#include <map>

namespace native_raster {

std::string value_text(const json::Json& value) {
    switch (value.type()) {
        case json::Json::value_t::string:
            return value.get<std::string>();
        case json::Json::value_t::null:
            return {};
        case json::Json::value_t::boolean:
            return value.get<bool>() ? "true" : "false";
        default:
            return value.dump();
    }
}

std::string fill_placeholders(std::string_view text, const json::Json& data) {
    return *fill_placeholders_within(text, data, std::string::npos);
}

std::optional<std::string> fill_placeholders_within(std::string_view text, const json::Json& data,
                                                    std::size_t max_bytes) {
    if (text.size() > max_bytes) return std::nullopt;
    if (text.find("{{") == std::string_view::npos) return std::string(text);
    // nlohmann's object keeps its keys in ascending byte order, so a later key with the same
    // lower-cased form replaces an earlier one: of "Name" and "name", "name" wins.
    std::map<std::string, const json::Json*> lowered;
    if (data.is_object()) {
        for (auto it = data.begin(); it != data.end(); ++it) {
            lowered[unicode_lower(it.key())] = &it.value();
        }
    }
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find("{{", pos);
        if (open == std::string_view::npos) break;
        const std::size_t close = text.find("}}", open + 2);
        if (close == std::string_view::npos) break;
        out.append(text.substr(pos, open - pos));
        const std::string name = trim_unicode(text.substr(open + 2, close - open - 2));
        const json::Json* value = nullptr;
        if (data.is_object()) {
            if (const auto it = data.find(name); it != data.end()) value = &*it;
        }
        if (value == nullptr) {
            if (const auto it = lowered.find(unicode_lower(name)); it != lowered.end()) {
                value = it->second;
            }
        }
        if (value != nullptr) {
            // Checked before appending, so a short text repeating a long value stops as soon
            // as it passes the bound instead of building all of it first.
            if (value->is_string() && value->get_ref<const std::string&>().size() >
                                          max_bytes - std::min(max_bytes, out.size())) {
                return std::nullopt;
            }
            out += value_text(*value);
        } else {
            out.append(text.substr(open, close + 2 - open));
        }
        if (out.size() > max_bytes) return std::nullopt;
        pos = close + 2;
    }
    out.append(text.substr(pos));
    if (out.size() > max_bytes) return std::nullopt;
    return out;
}

}  // namespace native_raster
