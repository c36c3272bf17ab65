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

}  // namespace

PlaceholderKeys::PlaceholderKeys(const json::Json&) {}

const json::Json* PlaceholderKeys::find(const json::Json& data, std::string_view name) const {
    if (!data.is_object()) return nullptr;
    if (auto it = data.find(name); it != data.end()) return &*it;
    if (!lowered_) {
        lowered_.emplace();
        lowered_->reserve(data.size());
        // Keys come in byte order, so of two that differ only in case the later one stays.
        for (auto it = data.begin(); it != data.end(); ++it)
            lowered_->insert_or_assign(common::ascii_lower(it.key()), it.key());
    }
    const auto key = lowered_->find(common::ascii_lower(name));
    if (key == lowered_->end()) return nullptr;
    const auto it = data.find(key->second);
    return it != data.end() ? &*it : nullptr;
}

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
    // Most texts hold no placeholder at all; index nothing for them.
    if (text.find("{{") == std::string_view::npos) return std::string(text);
    return fill_placeholders(text, data, PlaceholderKeys(data));
}

std::string fill_placeholders(std::string_view text, const json::Json& data,
                              const PlaceholderKeys& keys) {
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
            const json::Json* value = keys.find(data, common::trim_unicode_space(name));
            if (!value) return;
            out.append(text.substr(copied, start - copied));
            out += placeholder_text(*value);
            copied = end;
        });
    if (!too_long()) out.append(text.substr(copied));
    return out;
}

}  // namespace generator
