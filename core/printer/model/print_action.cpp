/*
 * Computes the payload fingerprint and size of a print action and converts page, margin and bitmap
 * metadata to and from JSON. job_fingerprint picks the fields to hash by the action's kind and
 * feeds them through Fnv in a fixed order. The JSON readers share small field helpers that return
 * a value or an error, and each reader passes on the first error it meets, so a caller gets a
 * complete struct or none.
 */
#include "core/printer/model/print_action.h"

#include "core/printer/model/json_fields.h"

#include <fmt/format.h>
#include <bit>
#include <cstring>

namespace printer::inline model {

namespace {

constexpr std::uint64_t kPrime = 1099511628211ull;

// Running hash state, started by the caller with the value for the job's kind. Each byte is XORed
// in before the multiplication, whose overflow wraps modulo 2^64 as unsigned arithmetic defines.
// The result depends on the order of the calls, not only on the values.
struct Fnv {
    std::uint64_t h;
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= kPrime;
        }
    }
    // Bytes are taken out by shifting, lowest first, so the hash does not depend on the machine's
    // byte order: 320 is fed as 0x40, 0x01, 0x00, 0x00.
    void u32(std::uint32_t v) {
        std::uint8_t b[4];
        for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
        bytes(b, 4);
    }
    // Hashes the exact bit pattern, not the numeric value, so 0.0 and -0.0 give different input
    // although they compare equal.
    void f64(double d) {
        const auto v = std::bit_cast<std::uint64_t>(d);
        std::uint8_t b[8];
        for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
        bytes(b, 8);
    }
    void text(const std::string& s) { bytes(s.data(), s.size()); }
    void data(const Bytes& v) { bytes(v.data(), v.size()); }
};

// A missing optional key gives 0.0, but a key that is present with null is a type error. Integers
// count as numbers, so 5 is read as 5.0.
common::Result<double> number_field(const json::Json& obj, const char* key, bool required) {
    auto it = obj.find(key);
    if (it == obj.end()) {
        if (required) return common::fail(fmt::format("missing field `{}`", key));
        return 0.0;
    }
    if (!it->is_number())
        return common::fail(fmt::format("invalid type for field `{}`, expected f64", key));
    return it->get<double>();
}

// as_u64 rejects negatives and fractions, and the limit is tested before the cast so that nothing
// is truncated: 4294967295 passes and 4294967296 fails. The key serves only for the message, which
// lets array elements use this too.
common::Result<std::uint32_t> u32_value(const json::Json& v, const char* key) {
    auto n = as_u64(v);
    if (!n || *n > 0xFFFFFFFFull)
        return common::fail(fmt::format("invalid value for field `{}`, expected u32", key));
    return static_cast<std::uint32_t>(*n);
}

common::Result<std::uint32_t> u32_field(const json::Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) return common::fail(fmt::format("missing field `{}`", key));
    return u32_value(*it, key);
}

common::Result<std::string> text_field(const json::Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) return common::fail(fmt::format("missing field `{}`", key));
    if (!it->is_string())
        return common::fail(fmt::format("invalid type for field `{}`, expected a string", key));
    return it->get<std::string>();
}

}  // namespace

std::uint64_t job_fingerprint(const PrintAction& action) {
    // The explicit return type is needed because the branches return different types, a 64-bit
    // hash and a plain 0.
    return std::visit(
        [](const auto& a) -> std::uint64_t {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, RawAction>) {
                Fnv f{0x89f6c11960ff5191ull};
                f.data(a.data);
                return f.h;
            } else if constexpr (std::is_same_v<T, DriverBitmapAction>) {
                Fnv f{0x038fe34a0d8e841dull};
                // The size is hashed because the rows alone cannot tell two shapes apart: 16 by 8
                // dots and 8 by 16 dots both take 16 bytes.
                f.u32(a.width_dots);
                f.u32(a.height_dots);
                f.data(a.rows);
                return f.h;
            } else if constexpr (std::is_same_v<T, DriverPageAction>) {
                Fnv f{0x32d05c5c3497975dull};
                const auto& p = a.page;
                f.u32(p.width);
                f.u32(p.height);
                f.f64(p.page_width_mm);
                f.f64(p.page_height_mm);
                // The sides go in as top, right, bottom, left; swapping two of these calls would
                // change the fingerprint of any page whose two margins differ.
                f.f64(p.margins_mm.top);
                f.f64(p.margins_mm.right);
                f.f64(p.margins_mm.bottom);
                f.f64(p.margins_mm.left);
                f.text(p.fit_mode);
                f.text(p.document_name);
                f.data(a.rows);
                return f.h;
            } else {
                return 0;
            }
        },
        action);
}

// Counts the bytes actually held, not a size worked out from the dimensions; page metadata such as
// the document name is left out.
std::size_t action_payload_size(const PrintAction& action) {
    if (auto* r = std::get_if<RawAction>(&action)) return r->data.size();
    if (auto* b = std::get_if<DriverBitmapAction>(&action)) return b->rows.size();
    if (auto* p = std::get_if<DriverPageAction>(&action)) return p->rows.size();
    return 0;
}

common::Result<PageMarginsMm> margins_from_json(const json::Json& value) {
    PageMarginsMm m;
    if (value.is_object()) {
        // The two arrays run in parallel: keys[i] names the JSON key whose number goes to
        // slots[i], so they must be reordered together.
        double* slots[] = {&m.top, &m.right, &m.bottom, &m.left};
        const char* keys[] = {"top", "right", "bottom", "left"};
        for (int i = 0; i < 4; ++i) {
            auto v = number_field(value, keys[i], false);
            if (!v) return std::unexpected(v.error());
            *slots[i] = *v;
        }
        return m;
    }
    if (value.is_array()) {
        if (value.size() > 4)
            return common::fail(
                fmt::format("invalid length {}, expected at most 4 elements", value.size()));
        double* slots[] = {&m.top, &m.right, &m.bottom, &m.left};
        // Elements fill the sides in order and the rest stay 0: an array of 2 and 3 gives top 2,
        // right 3, bottom 0 and left 0.
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (!value[i].is_number())
                return common::fail(fmt::format("invalid type for element {}, expected f64", i));
            *slots[i] = value[i].get<double>();
        }
        return m;
    }
    return common::fail("invalid type, expected struct PageMarginsMm");
}

json::OrderedJson margins_to_json(const PageMarginsMm& m) {
    json::OrderedJson j = json::OrderedJson::object();
    j["top"] = m.top;
    j["right"] = m.right;
    j["bottom"] = m.bottom;
    j["left"] = m.left;
    return j;
}

json::OrderedJson page_metadata_to_json(const PageMetadata& p) {
    json::OrderedJson j = json::OrderedJson::object();
    j["width"] = p.width;
    j["height"] = p.height;
    j["pageWidthMm"] = p.page_width_mm;
    j["pageHeightMm"] = p.page_height_mm;
    j["marginsMm"] = margins_to_json(p.margins_mm);
    j["fitMode"] = p.fit_mode;
    j["documentName"] = p.document_name;
    return j;
}

// Takes the object form only, unlike the margins inside it. Fields are checked in the order width,
// height, page size, margins, fit mode, document name, so with several bad ones the earliest in
// that order is reported.
common::Result<PageMetadata> page_metadata_from_json(const json::Json& value) {
    if (!value.is_object()) return common::fail("invalid type, expected struct PageMetadata");
    PageMetadata p;
    auto w = u32_field(value, "width");
    if (!w) return std::unexpected(w.error());
    auto h = u32_field(value, "height");
    if (!h) return std::unexpected(h.error());
    auto pw = number_field(value, "pageWidthMm", true);
    if (!pw) return std::unexpected(pw.error());
    auto ph = number_field(value, "pageHeightMm", true);
    if (!ph) return std::unexpected(ph.error());
    // The marginsMm key itself must be present, but its sides may be missing: an empty object is
    // accepted and gives four zero margins.
    auto mit = value.find("marginsMm");
    if (mit == value.end()) return common::fail("missing field `marginsMm`");
    auto margins = margins_from_json(*mit);
    if (!margins) return std::unexpected(margins.error());
    auto fit = text_field(value, "fitMode");
    if (!fit) return std::unexpected(fit.error());
    auto doc = text_field(value, "documentName");
    if (!doc) return std::unexpected(doc.error());
    // The struct is filled only after every read has succeeded, so each dereference here has a
    // value behind it.
    p.width = *w;
    p.height = *h;
    p.page_width_mm = *pw;
    p.page_height_mm = *ph;
    p.margins_mm = *margins;
    p.fit_mode = std::move(*fit);
    p.document_name = std::move(*doc);
    return p;
}

json::OrderedJson bitmap_metadata_to_json(std::uint32_t width, std::uint32_t height) {
    json::OrderedJson j = json::OrderedJson::object();
    j["width"] = width;
    j["height"] = height;
    return j;
}

common::Result<std::pair<std::uint32_t, std::uint32_t>> bitmap_metadata_from_json(
    const json::Json& value) {
    // The array form must have exactly two elements, width first: 832 and 1200 give a width of 832
    // and a height of 1200. A shorter array is an error here, whereas margins fill the gap with 0.
    if (value.is_array()) {
        if (value.size() != 2)
            return common::fail(
                fmt::format("invalid length {}, expected 2 elements", value.size()));
        auto w = u32_value(value[0], "width");
        if (!w) return std::unexpected(w.error());
        auto h = u32_value(value[1], "height");
        if (!h) return std::unexpected(h.error());
        return std::pair{*w, *h};
    }
    if (!value.is_object()) return common::fail("invalid type, expected struct BitmapMetadata");
    auto w = u32_field(value, "width");
    if (!w) return std::unexpected(w.error());
    auto h = u32_field(value, "height");
    if (!h) return std::unexpected(h.error());
    return std::pair{*w, *h};
}

}  // namespace printer::inline model
