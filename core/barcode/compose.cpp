/*
 * Builds the barcode text by walking the template fields in order and appending what piece returns
 * for each. piece chooses a rule by the field's type, takes the layout (width, decimals, date
 * pattern) from the field and the content from the pack's data. Lookups go through member, whose
 * null pointer text_of and number_of read as empty or no number, so a missing key needs no check
 * of its own on the way. Widths count characters, not bytes, and no state is kept between fields.
 */
#include "core/barcode/barcode.h"
#include "core/barcode/local_date.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

namespace barcode {
namespace {

using json::Json;

// Unicode scalar values in a UTF-8 text (continuation bytes are not counted).
size_t char_count(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Byte offset of the character with index `index` (or the text size).
size_t byte_offset_of_char(std::string_view s, size_t index) {
    size_t seen = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (seen == index) return i;
            ++seen;
        }
    }
    return s.size();
}

// Pads on the left and never shortens: "42" at width 5 becomes "00042", while a text already that
// wide, or a width of zero or less, comes back as it was. The cap comes first, so it bounds what
// is allocated.
std::string zero_fill(std::string text, long long width) {
    if (width > kMaxFieldWidth) width = kMaxFieldWidth;
    size_t have = char_count(text);
    if (width <= 0 || have >= static_cast<size_t>(width)) return text;
    text.insert(0, static_cast<size_t>(width) - have, '0');
    return text;
}

// The pointer refers into `object`, so it is valid only while that object lives unchanged. Null
// stands both for a missing key and for a value that is not an object.
const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The text of a data value: strings as they are, booleans and numbers as JSON writes them
// (floats keep a fraction or exponent), everything else empty.
std::string text_of(const Json* v) {
    if (v == nullptr) return {};
    // Strings need their own branch because dump() would put quotes around them.
    if (v->is_string()) return v->get<std::string>();
    if (v->is_boolean() || v->is_number()) return v->dump();
    return {};
}

// A string counts only if all of it is a number: "12.5" and "+12.5" are read, "12.5 kg" and "
// 12.5" give none.
std::optional<double> number_of(const Json* v) {
    if (v == nullptr) return std::nullopt;
    double d = 0;
    if (v->is_number()) {
        d = v->get<double>();
    } else if (v->is_string()) {
        const std::string& s = v->get_ref<const std::string&>();
        std::string_view view = s;
        // from_chars refuses a leading "+", which a decimal text may carry.
        if (view.starts_with('+')) {
            view.remove_prefix(1);
            // from_chars accepts a minus sign, so without this check "+-5" would be read as -5.
            if (view.starts_with('+') || view.starts_with('-')) return std::nullopt;
        }
        if (view.empty()) return std::nullopt;
        auto [end, ec] = std::from_chars(view.data(), view.data() + view.size(), d);
        if (ec != std::errc() || end != view.data() + view.size()) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // from_chars also reads "inf" and "nan"; stopping them here means callers get finite values
    // only.
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// Reads a width or a number of places. The fraction is dropped, so 6.9 gives 6 and 0.5 gives none.
// Zero and negative values count as missing, so the caller's default applies to them too.
std::optional<long long> positive_whole(const Json& field, std::string_view key) {
    auto d = number_of(member(field, key));
    if (!d) return std::nullopt;
    double t = std::trunc(*d);
    // Converting a double outside long long's range is undefined, so such values are held at the
    // limits before the cast. The constant is 2^63, one more than the largest long long.
    long long n = t >= 9.2233720368547758e18    ? std::numeric_limits<long long>::max()
                  : t <= -9.2233720368547758e18 ? std::numeric_limits<long long>::min()
                                                : static_cast<long long>(t);
    if (n <= 0) return std::nullopt;
    return n;
}

// Shifts the decimal point out of the number: 1.234 with 3 places and width 6 gives 1234, then
// "001234". A number with more digits than the width is kept whole.
std::string scaled_decimal(double value, long long width, long long places) {
    int p = static_cast<int>(std::min<long long>(places, 12));
    double scaled = std::round(value * std::pow(10.0, p));  // halves away from zero
    long long n = 0;
    if (std::isnan(scaled)) {
        n = 0;
    } else if (scaled >= 9.2233720368547758e18) {
        // A very large value, even one that became infinite in the multiplication, ends at the
        // limit here instead of reaching the cast.
        n = std::numeric_limits<long long>::max();
    } else if (scaled <= -9.2233720368547758e18) {
        n = std::numeric_limits<long long>::min();
    } else {
        n = static_cast<long long>(scaled);
    }
    return zero_fill(std::to_string(n), width);
}

// Any length other than 14 only pads the article. Without a length, or with 14, the last 13
// characters get a check digit: "12345" becomes "0000000012345", then "00000000123457".
std::string article_piece(const Json& field, const Json& data) {
    std::string article = text_of(member(data, "article"));
    auto width = positive_whole(field, "length");
    if (width && *width != 14) return zero_fill(std::move(article), *width);
    std::string filled = zero_fill(std::move(article), 13);
    size_t chars = char_count(filled);
    // zero_fill has ensured at least 13 characters, so the subtraction cannot wrap below zero.
    std::string last13 = filled.substr(byte_offset_of_char(filled, chars - 13));
    for (char c : last13) {
        // gs1_check_digit subtracts '0' from each byte without checking it, so anything but digits
        // has to stop here.
        if (c < '0' || c > '9') return {};
    }
    last13.push_back(gs1_check_digit(last13));
    return last13;
}

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, or the loop would not end.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
    for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) {
        s.replace(pos, from.size(), to);
    }
}

std::string date_piece(const Json& field, const Json* value) {
    if (value == nullptr || !value->is_string()) return {};
    std::string text = local_date_text(value->get_ref<const std::string&>());
    // The substr calls below rely on these ten characters with dashes at 4 and 7.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return {};
    // Cutting bytes out of a multi-byte character would put broken UTF-8 into the value.
    for (size_t i = 0; i < 10; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) return {};
    }
    std::string year = text.substr(0, 4), month = text.substr(5, 2), day = text.substr(8, 2);
    const Json* format = member(field, "dateFormat");
    std::string out = format && format->is_string() ? format->get<std::string>() : "yyMMdd";
    // The four-letter year must go first: replacing "yy" first would turn "yyyy" into "2525" for
    // 2025. With the default pattern, 2025-05-17 gives "250517".
    replace_all(out, "yyyy", year);
    replace_all(out, "yy", year.substr(2));
    replace_all(out, "dd", day);
    replace_all(out, "MM", month);
    return out;
}

// The field's "value" is the key to look up in the data, not the text to print. A length here is
// exact: with length 3, "7" becomes "007" and "12345" becomes "123".
std::string extra_data_piece(const Json& field, const Json& data) {
    const Json* key = member(field, "value");
    if (key == nullptr || !key->is_string() || key->get_ref<const std::string&>().empty()) {
        return {};
    }
    std::string text = text_of(member(data, key->get<std::string>()));
    auto width = positive_whole(field, "length");
    if (!width) return text;
    long long n = std::min(*width, kMaxFieldWidth);
    text = zero_fill(std::move(text), n);
    // Cuts at the start of a character, so a multi-byte one is never split.
    return text.substr(0, byte_offset_of_char(text, static_cast<size_t>(n)));
}

bool is_weight_family(std::string_view type) {
    return type == "weight_netto_pack" || type == "weight_brutto_pack" ||
           type == "weight_netto_box" || type == "weight_brutto_box" ||
           type == "weight_netto_pallet" || type == "weight_brutto_pallet" ||
           type == "weight_brutto_all";
}

std::string piece(const Json& field, const Json& data) {
    const Json* type_value = member(field, "field_type");
    if (type_value == nullptr || !type_value->is_string()) return {};
    const std::string& type = type_value->get_ref<const std::string&>();
    // The bounds fit the names below, from "ai" (2) to "weight_brutto_pallet" (20). A longer new
    // type name yields nothing until the upper bound is raised.
    if (type.size() < 2 || type.size() > 20) return {};

    const Json* value = member(field, "value");
    if (type == "constant" || type == "constanta") {
        return value && value->is_string() ? value->get<std::string>() : std::string();
    }
    if (type == "ai") {
        return "(" + (value && value->is_string() ? value->get<std::string>() : "") + ")";
    }
    if (is_weight_family(type)) {
        // The type name doubles as the key of the weight in the data. A missing or unreadable
        // weight prints as zeros at full width.
        double weight = number_of(member(data, type)).value_or(0.0);
        return scaled_decimal(weight, positive_whole(field, "length").value_or(6),
                              positive_whole(field, "decimalPlaces").value_or(3));
    }
    if (type == "weight") {
        auto weight = number_of(member(data, "weight"));
        // The pack's net weight steps in when "weight" is absent or not a number. The default
        // width is 5 here, against 6 above, so 1.234 gives "01234".
        if (!weight) weight = number_of(member(data, "weight_netto_pack"));
        return scaled_decimal(weight.value_or(0.0), positive_whole(field, "length").value_or(5),
                              positive_whole(field, "decimalPlaces").value_or(3));
    }
    if (type == "article") return article_piece(field, data);
    if (type == "box_number" || type == "pack_number" || type == "batch_number") {
        auto width = positive_whole(field, "length");
        if (!width) width = positive_whole(field, "minLength");
        // The keys are tried in this order and the first positive one wins. This spelling is
        // matched literally, so changing it would drop the width of templates that use it. With no
        // width the number is printed unpadded.
        if (!width) width = positive_whole(field, "minLeght");
        return zero_fill(text_of(member(data, type)), width.value_or(0));
    }
    if (type == "pallet_number") {
        return zero_fill(text_of(member(data, "pallet_number")),
                         positive_whole(field, "length").value_or(0));
    }
    if (type == "exp_date" || type == "production_date") {
        return date_piece(field, member(data, type));
    }
    if (type == "extra_data") return extra_data_piece(field, data);
    return {};
}

}  // namespace

char gs1_check_digit(std::string_view body) {
    int sum = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        const int d = body[body.size() - 1 - i] - '0';
        sum += (i % 2 == 0) ? d * 3 : d;  // the rightmost digit weighs 3
    }
    // A digit sum of 33 gives 10 - 3 = 7. A sum of 40 gives 10, which the outer remainder turns
    // into 0 so that the result stays one digit.
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::string compose_barcode_value(std::span<const json::Json> fields, const json::Json& data) {
    std::string value;
    for (const Json& field : fields) {
        if (!field.is_object()) continue;
        value += piece(field, data);
    }
    return value;
}

}  // namespace barcode
