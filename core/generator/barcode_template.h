#pragma once
// Barcode templates written as one text. Besides the field lists of the barcode builder
// (core/barcode), a template may carry its whole value as a text with placeholders, such as
// {"type": "code128", "value": "{{article}}{{weight}}"}; that text is filled from the pack's
// label data like any label text. Both stations fill it here, so a pack gets the same barcode
// whichever station prints it.

#include "core/json/strict.h"

#include <optional>
#include <string>
#include <string_view>

namespace generator {

// The `value` text of a parsed barcode template structure that has no `fields` list, else
// nullopt (a field list, or neither).
std::optional<std::string> barcode_template_text(const json::Json& structure);

// The template text filled from `data`; nullopt when the result cannot serve as a barcode:
// empty, made only of zeros, or still holding a placeholder the data does not know.
std::optional<std::string> fill_barcode_template(std::string_view text, const json::Json& data);

}  // namespace generator
