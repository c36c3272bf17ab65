#pragma once
// The content rules that decide whether a text or a barcode can be written natively in a
// printer language. Both the capability analysis and the generators apply them, and the
// native rasteriser asks barcode_needs_bitmap before it chooses a printer barcode command.
// All are pure functions of their arguments.

#include "core/generator/label_doc.h"

#include <optional>
#include <string>
#include <string_view>

namespace generator {

// True when every byte is one of A-Z, 0-9, the blank and $ % + - . / (empty gives true).
bool is_code39_text(std::string_view text);

// True when the text holds ~ or _.
bool has_zpl_special_chars(std::string_view text);

// True when the ZPL barcode command of `symbology` (a canonical name) cannot carry `content`:
// an empty content or one with a control character; a non-digit for the EAN/UPC/ITF family;
// a character outside the Code 39 set; non-ASCII or > ^ ~ for Code 128; ~ or _ for Data
// Matrix. Every other symbology has no further condition.
bool barcode_needs_bitmap(std::string_view symbology, std::string_view content);

// Why the printer would print another value than `content` under `symbology` (a canonical
// name), or nothing when it prints the content as it stands: an EAN-13 of 13 digits, an EAN-8 of
// 8 or a UPC-A of 12 whose last digit is not its check digit (the printer prints the one it
// computes), an ITF value with an odd number of digits (the printer puts a 0 in front). A value
// one digit shorter gets its check digit from the printer, which is what the document means.
std::optional<std::string> barcode_value_mismatch(std::string_view symbology,
                                                  std::string_view content);

// The longest value, in bytes, a barcode of `symbology` (a canonical name) may carry: what its
// encoder takes and a label can scan. Every road keeps it, the printer's own barcode command as
// much as a drawn bitmap, so a value is refused in the same words whichever way it would print.
// None for a symbology without one.
std::optional<std::size_t> barcode_value_limit(std::string_view symbology);

// "barcode <symbology> exceeds its <limit>-byte limit" when `content` is longer than
// barcode_value_limit, else nothing.
std::optional<std::string> barcode_value_too_long(std::string_view symbology,
                                                  std::string_view content);

// GS1 content cannot be generated natively: a symbology named "gs1..." or "databar...", or a
// content holding an application-identifier marker such as "(01)".
bool fails_gs1_rule(std::string_view symbology, std::string_view content);

// True when the TSPL TEXT command cannot render the filled text `content` of `element` with
// its styles (non-printable or non-ASCII bytes, a double quote or line feed, another font
// than Arial or "0", italic, bold, decoration, justified or vertically centred/bottom text).
bool tspl_text_is_complex(const LabelElement& element, std::string_view content);

}  // namespace generator
