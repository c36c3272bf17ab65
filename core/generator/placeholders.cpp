#include "core/generator/placeholders.h"
#include "core/common/text.h"
#include "core/generator/config.h"

#include "core/generator/detail/pattern.h"
#include "core/generator/detail/text.h"

namespace generator {
namespace {

const detail::Pattern& placeholder_pattern() {
    static const detail::Pattern pattern(R"(\{\{\s*([^{}]+?)\s*\}\})");
    return pattern;
}

const json::Json* lookup(const json::Json& data, std::string_view key) {
    if (!data.is_object()) return nullptr;
    if (auto it = data.find(std::string(key)); it != data.end()) return &*it;
    // Case-insensitive view: walking the keys in byte order and keeping the last match means
    // that of two keys differing only in case, the one sorting last wins.
    const std::string lowered = common::ascii_lower(key);
    const json::Json* found = nullptr;
    for (auto it = data.begin(); it != data.end(); ++it) {
        const std::string& k = it.key();
        if (k.size() != lowered.size()) continue;
        if (common::ascii_lower(k) == lowered) found = &it.value();
    }
    return found;
}

}  // namespace

std::string placeholder_text(const json::Json& value) {
    switch (value.type()) {
        case json::Json::value_t::null:
            return "null";
        case json::Json::value_t::boolean:
            return value.get<bool>() ? "true" : "false";
        case json::Json::value_t::string:
            return value.get<std::string>();
        case json::Json::value_t::array: {
            std::string out;
            bool first = true;
            for (const auto& item : value) {
                if (!first) out.push_back(',');
                first = false;
                out += placeholder_text(item);
            }
            return out;
        }
        case json::Json::value_t::object:
            return "[object Object]";
        default:
            return value.dump();
    }
}

std::string fill_placeholders(std::string_view text, const json::Json& data) {
    // Most texts hold no placeholder at all; skip the matcher for them.
    if (text.find("{{") == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;
    // A text filled past the largest print job is refused for its size by whatever uses it,
    // so filling stops just past that length: a short text repeating a long value must not
    // build hundreds of megabytes first.
    const auto too_long = [&] { return out.size() > kMaxGeneratedBytes; };
    placeholder_pattern().for_each_match(
        text, [&](size_t start, size_t end, std::string_view name) {
            if (too_long()) return;
            const json::Json* value = lookup(data, common::trim_unicode_space(name));
            if (!value) return;
            out.append(text.substr(copied, start - copied));
            out += placeholder_text(*value);
            copied = end;
        });
    if (!too_long()) out.append(text.substr(copied));
    return out;
}

}  // namespace generator
