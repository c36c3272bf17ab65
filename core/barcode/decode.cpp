/*
 * Checks the JSON type of each known member before copying it into a BarcodeSpec, and returns at
 * the first mismatch, so a caller never gets a half-filled spec. The contents of the fields are
 * not examined here.
 */
#include "core/barcode/barcode.h"

namespace barcode {

common::Result<std::optional<BarcodeSpec>> decode_barcode_spec(const json::Json& value) {
    if (value.is_null()) return std::optional<BarcodeSpec>{};
    if (!value.is_object()) {
        return common::fail("barcode_spec: invalid type " + std::string(value.type_name()) +
                            ", expected an object or null");
    }
    BarcodeSpec spec;
    // An absent key keeps the member's default, but a key present with null is an error, since
    // null is not an array. The same holds for the two members below.
    if (auto it = value.find("fields"); it != value.end()) {
        if (!it->is_array()) {
            return common::fail("barcode_spec.fields: invalid type " +
                                std::string(it->type_name()) + ", expected an array");
        }
        spec.fields.assign(it->begin(), it->end());
    }
    if (auto it = value.find("data"); it != value.end()) {
        if (!it->is_object()) {
            return common::fail("barcode_spec.data: invalid type " + std::string(it->type_name()) +
                                ", expected an object");
        }
        spec.data = *it;
    }
    if (auto it = value.find("value"); it != value.end()) {
        if (!it->is_string()) {
            return common::fail("barcode_spec.value: invalid type " + std::string(it->type_name()) +
                                ", expected a string");
        }
        spec.value = it->get<std::string>();
    }
    // The explicit optional marks a spec as present, even one decoded from an empty object.
    return std::optional<BarcodeSpec>{std::move(spec)};
}

}  // namespace barcode
