#include "core/generator/barcode_template.h"

#include "core/generator/placeholders.h"

namespace generator {

std::optional<std::string> barcode_template_text(const json::Json& structure) {
    if (!structure.is_object()) return std::nullopt;
    if (auto fields = structure.find("fields"); fields != structure.end() && fields->is_array())
        return std::nullopt;
    auto value = structure.find("value");
    if (value == structure.end() || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::string> fill_barcode_template(std::string_view text, const json::Json& data) {
    std::string filled = fill_placeholders(text, data);
    if (filled.find_first_not_of('0') == std::string::npos) return std::nullopt;
    if (filled.find("{{") != std::string::npos) return std::nullopt;
    return filled;
}

}  // namespace generator
