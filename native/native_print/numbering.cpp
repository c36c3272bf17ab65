#include "native/native_print/numbering.h"

#include "native/native_print/text.h"

#include "core/barcode/barcode.h"
#include "core/operational/catalogue.h"
#include "core/persisted/identity.h"
#include "native/native_print/label_data.h"
#include "native/native_ui/json_values.h"

#include <fmt/format.h>

#include <algorithm>

namespace native_print {
namespace {

using native_ui::json_i64;
using native_ui::member;

// The element that asks for a minimum length, and that length.
struct ElementMinimum {
    std::string id;
    std::optional<std::int64_t> length;
};

std::optional<ElementMinimum> element_min_length(const json::Json& document,
                                                 std::string_view field) {
    const auto& elements = member(document, "elements");
    if (!elements.is_array()) return std::nullopt;
    const std::string wanted = lower_ascii(field);
    for (const auto& e : elements) {
        const auto& text = member(e, "text");
        if (!text.is_string() ||
            lower_ascii(text.get<std::string>()).find(wanted) == std::string::npos)
            continue;
        const auto& id = member(e, "id");
        ElementMinimum found{id.is_string() ? id.get<std::string>() : std::string()};
        if (e.is_object() && e.contains("minLength"))
            found.length = json_i64(e["minLength"]);
        else
            found.length = json_i64(member(e, "minLeght"));
        return found;
    }
    return std::nullopt;
}

// The same bound as the barcode builder's widths: a label cannot show more, and a width read
// from a template or a settings file must never decide how much memory a print takes.
constexpr std::int64_t kMaxNumberWidth = barcode::kMaxFieldWidth;

}  // namespace

common::Result<std::string> format_number(std::int64_t number, std::string_view default_prefix,
                                          const json::Json& document, std::string_view field,
                                          const json::Json& numbering, std::string_view section) {
    const std::string digits = number < 1 ? "0" : std::to_string(number);
    if (auto min = element_min_length(document, field); min && min->length >= 1) {
        if (*min->length > kMaxNumberWidth)
            return common::fail(fmt::format("element {}: minLength {} of {} exceeds {} characters",
                                            min->id, *min->length, field, kMaxNumberWidth));
        const auto prefix_len = static_cast<std::int64_t>(char_count(default_prefix));
        const std::int64_t width = std::max<std::int64_t>(*min->length - prefix_len, 0);
        return std::string(default_prefix) + zero_pad(digits, static_cast<std::size_t>(width));
    }
    const auto& config = member(numbering, std::string(section).c_str());
    if (config.is_object() && member(config, "enabled") == true) {
        const auto& prefix = member(config, "prefix");
        const std::string p =
            prefix.is_string() ? prefix.get<std::string>() : std::string(default_prefix);
        const auto& length = member(config, "length");
        const auto len = length.is_number_integer() ? length.get<std::int64_t>() : 0;
        if (len > kMaxNumberWidth)
            return common::fail(
                fmt::format("numbering-config.json: {} length {} exceeds {} characters", section,
                            len, kMaxNumberWidth));
        return p + (len > 0 ? zero_pad(digits, static_cast<std::size_t>(len)) : digits);
    }
    return std::string(default_prefix) + digits;
}

std::string station_number(PrintState& state, const persisted::PersistedState& persisted,
                           const operational::SharedDatabase& db) {
    if (auto known = state.station_number()) return *known;
    std::string number;
    if (auto identity = persisted::load_identity(persisted);
        identity && member(*identity, "station_number").is_string()) {
        number = member(*identity, "station_number").get<std::string>();
        if (number.empty()) number = "00";
    } else if (auto info = operational::get_station_info(db); info && *info && (*info)->number) {
        number = *(*info)->number;
    }
    if (number.empty()) number = "00";
    return state.remember_station_number(std::move(number));
}

}  // namespace native_print
