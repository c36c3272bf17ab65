/*
 * Turns print requests into print actions, with the cheap checks first and the base64 decoding
 * after them, and hands each action to submit_print_job(). The two driver entries accept only a
 * windows_driver connection and share the dimension check and decode_rows(). The raw entries meet
 * in submit_raw(), which checks the size of the bytes however they arrived. The first failing
 * check ends the request, so nothing is submitted before all of them have passed.
 */
#include "core/printer/payloads.h"
#include "core/common/text.h"

#include <fmt/format.h>
#include <cmath>
#include <expected>

namespace printer {

namespace {

// The lower bound keeps bitmap_bytes() above zero, so an empty payload cannot match a bitmap. The
// upper bound limits it to 1250 * 10000 = 12500000 bytes.
bool dots_ok(std::uint32_t w, std::uint32_t h) {
    return w >= 1 && w <= kMaxDots && h >= 1 && h <= kMaxDots;
}

// Each row is padded to whole bytes: 9 dots take (9 + 7) / 8 = 2 bytes, so 9 x 3 dots need 6.
std::size_t bitmap_bytes(std::uint32_t w, std::uint32_t h) {
    return static_cast<std::size_t>(h) * ((static_cast<std::size_t>(w) + 7) / 8);
}

// Decodes and checks the exact row length; `what` is "driver page" or "driver bitmap".
common::Result<Bytes> decode_rows(std::string_view what, std::string_view b64, std::uint32_t w,
                                  std::uint32_t h) {
    // The encoded length is checked first, so an oversized text is refused without allocating its
    // decoded form. At the limit, 22369632 characters decode to at most 16777224 bytes.
    if (b64.size() > kMaxBase64Chars)
        return common::fail(
            fmt::format("{} base64 exceeds {} encoded bytes", what, kMaxBase64Chars));
    auto decoded = decode_base64_strict(b64);
    if (!decoded.bytes)
        return common::fail(fmt::format("invalid {} base64: {}", what, decoded.error));
    const std::size_t expected = bitmap_bytes(w, h);
    // A longer buffer is refused like a shorter one, since either means that the rows do not
    // belong to the stated dimensions.
    if (decoded.bytes->size() != expected || decoded.bytes->size() > kMaxJobBytes)
        return common::fail(fmt::format("{} requires exactly {} bytes, got {}", what, expected,
                                        decoded.bytes->size()));
    return std::move(*decoded.bytes);
}

}  // namespace

PrintOutcome submit_driver_page(PrinterTransportState& state, const SharedSink& sink,
                                const DriverPageRequest& r) {
    auto config = parse_device_config(r.config);
    if (!config) return std::unexpected(config.error());
    if (config->connection != "windows_driver")
        return common::fail("page-sheet printing requires windows_driver connection");
    if (!dots_ok(r.width_dots, r.height_dots))
        return common::fail("driver page bitmap dimensions must be in 1..10000 dots");
    auto size_ok = [](double mm) { return std::isfinite(mm) && mm >= 25 && mm <= 2000; };
    if (!size_ok(r.page_width_mm) || !size_ok(r.page_height_mm))
        return common::fail("driver page size must be in 25..2000 mm");
    const auto& m = r.margins_mm;
    // NaN would pass both comparisons, because they are false for it, so the finite test has to
    // stand beside them.
    for (double v : {m.top, m.right, m.bottom, m.left})
        if (!std::isfinite(v) || v < 0 || v > 100)
            return common::fail("driver page margins must be in 0..100 mm");
    // Some page must remain between the margins: 100 mm on both sides of a 200 mm page is refused,
    // as the sum equals the width.
    if (!(r.page_width_mm > m.left + m.right) || !(r.page_height_mm > m.top + m.bottom))
        return common::fail("driver page margins consume the entire page");
    // The normalised text is what goes into the page metadata. place_page() compares it exactly
    // with "actual-size", so the caller's own spelling would select the other mode there.
    const std::string fit = common::ascii_lower(common::trim_unicode_space(r.fit_mode));
    if (fit != "actual-size" && fit != "fit-printable")
        return common::fail("unsupported driver page fit mode: " + fit);
    const std::string name = std::string(common::trim_unicode_space(r.document_name));
    // The length is taken after the trim and in bytes: a name of blanks counts as empty, and 200
    // two-byte letters count as 400.
    if (name.empty() || name.size() > 256)
        return common::fail("driver page document name must contain 1..256 bytes");
    auto rows = decode_rows("driver page", r.data_base64, r.width_dots, r.height_dots);
    if (!rows) return std::unexpected(rows.error());
    PageMetadata page{r.width_dots, r.height_dots, r.page_width_mm, r.page_height_mm, m, fit, name};
    return submit_print_job(state, sink, *config,
                            DriverPageAction{std::move(page), std::move(*rows)});
}

PrintOutcome submit_driver_bitmap(PrinterTransportState& state, const SharedSink& sink,
                                  const json::Json& config_json, std::uint32_t w, std::uint32_t h,
                                  std::string_view data_base64) {
    auto config = parse_device_config(config_json);
    if (!config) return std::unexpected(config.error());
    if (config->connection != "windows_driver")
        return common::fail("driver bitmap printing requires windows_driver connection");
    if (!dots_ok(w, h)) return common::fail("driver bitmap dimensions must be in 1..10000 dots");
    auto rows = decode_rows("driver bitmap", data_base64, w, h);
    if (!rows) return std::unexpected(rows.error());
    return submit_print_job(state, sink, *config, DriverBitmapAction{w, h, std::move(*rows)});
}

PrintOutcome submit_raw_base64(PrinterTransportState& state, const SharedSink& sink,
                               const json::Json& config_json, std::string_view data_base64) {
    auto config = parse_device_config(config_json);
    if (!config) return std::unexpected(config.error());
    // Counted here because this return does not reach submit_raw(), which counts its own refusals.
    if (data_base64.size() > kMaxBase64Chars) {
        state.counters()->rejected_jobs.fetch_add(1);
        return common::fail(
            fmt::format("raw print base64 exceeds {} encoded bytes", kMaxBase64Chars));
    }
    auto decoded = decode_base64_strict(data_base64);
    if (!decoded.bytes) return common::fail("invalid raw print base64: " + decoded.error);
    return submit_raw(state, sink, *config, std::move(*decoded.bytes));
}

PrintOutcome submit_raw_bytes(PrinterTransportState& state, const SharedSink& sink,
                              const json::Json& config_json, Bytes data) {
    auto config = parse_device_config(config_json);
    if (!config) return std::unexpected(config.error());
    return submit_raw(state, sink, *config, std::move(data));
}

// Takes the bytes by value and moves them into the action, so a caller that moves its buffer in
// causes no copy of the job.
PrintOutcome submit_raw(PrinterTransportState& state, const SharedSink& sink,
                        const PrinterDeviceConfig& config, Bytes data) {
    if (data.empty()) {
        state.counters()->rejected_jobs.fetch_add(1);
        return common::fail("raw print data is empty");
    }
    if (data.size() > kMaxJobBytes) {
        state.counters()->rejected_jobs.fetch_add(1);
        return common::fail(fmt::format("raw print job exceeds {} bytes", kMaxJobBytes));
    }
    return submit_print_job(state, sink, config, RawAction{std::move(data)});
}

}  // namespace printer
