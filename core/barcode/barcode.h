#pragma once
// Barcode values of packs. A product's barcode template is a list of fields (fixed texts,
// GS1 application-identifier markers, the article as a GTIN-14, weights scaled to integers,
// dates in a chosen pattern, numbers filled with leading zeros); the UI sends that list with
// the values of the pack being recorded as one BarcodeSpec, and pack recording turns it into
// the text stored with the pack and printed on its label.
//
// compose_barcode_value is a pure function: it reads no state beyond the station's time
// zone, never fails and never throws. A field it cannot use contributes nothing (or its
// default); the value is the concatenation of the pieces in field order.
//
// Dates: a value that is a timestamp with a zone ("2025-05-17T22:30:00Z") is printed as the
// station's local calendar date, because that is the day the operator sees on the wall; a
// plain date text is printed as written.

#include "core/common/result.h"
#include "core/json/strict.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace barcode {

// Widths asked for by a template are capped here: a template with a length of a billion
// would otherwise make the station try to build a billion-character label value.
inline constexpr long long kMaxFieldWidth = 4096;

struct BarcodeSpec {
    std::vector<json::Json> fields;          // template fields, barcode order
    json::Json data = json::Json::object();  // the pack's values, by key
    // A template written as one text with placeholders instead of fields, filled from `data`.
    std::optional<std::string> value;
};

// Reads the "barcode_spec" member of a pack payload: null means no spec; an object is read
// key by key ("fields" must be an array, "data" an object, "value" a string; each empty when
// missing; other keys ignored). Any other JSON type, or a member of the wrong type, is an
// error naming it.
common::Result<std::optional<BarcodeSpec>> decode_barcode_spec(const json::Json& value);

// The barcode value of `fields` filled from `data` (an object; anything else reads as empty).
std::string compose_barcode_value(std::span<const json::Json> fields, const json::Json& data);

// The GS1 check digit ('0'..'9') of a body of ASCII digits: weights 3, 1, 3, ... from the
// rightmost digit, as for GTIN-8, -12, -13 and -14.
char gs1_check_digit(std::string_view body);

}  // namespace barcode
