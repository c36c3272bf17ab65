/*
 * Prints through the Windows spooler, either as raw bytes or as a bitmap drawn by the driver, and
 * reads a printer's queue status and resolution. A print resolves the printer name, builds a title
 * that carries the job key, hands the document over and waits on its end. Spooler errors met while
 * printing pass through spool_error(), which also gives a cancel that is still owed to the
 * caller's callback. place_page() holds the arithmetic that fits a page bitmap into the printable
 * area.
 */
#include "core/printer/spooler/spooler.h"

#include "core/common/text.h"
#include "core/common/uuid.h"
#include "platform/spooler/spooler.h"

#include <fmt/format.h>
#include <cmath>
#include <limits>

namespace printer::spooler {

namespace ps = platform::spooler;

namespace {

std::unexpected<TransportError> spool_error(std::string_view family, const ps::SpoolError& e,
                                            const KeepCancel& keep_cancel = {}) {
    std::string kept;
    // The message may say that the station keeps asking only when a callback has taken the owed
    // cancel, so both conditions guard the text as well as the call.
    if (e.owed_cancel && keep_cancel) {
        keep_cancel({e.owed_cancel->server, e.owed_cancel->printer, e.owed_cancel->job_id,
                     e.owed_cancel->title});
        kept = fmt::format(
            "; {}: the print server still holds the job and may print it when it "
            "is back, while the station keeps asking to cancel it",
            kSpoolerCancelKeptCode);
    }
    // The two flags are timed_out and uncertain: the outcome is told through the second, and a
    // spooler error is not marked as a time-out.
    if (e.uncertain)
        return std::unexpected(TransportError{
            fmt::format("DELIVERY_UNCERTAIN: {} {}: {}{}; automatic replay suppressed", family,
                        e.step, e.text, kept),
            false, true});
    return std::unexpected(TransportError{fmt::format("{} {}: {}", family, e.step, e.text), false});
}

// Limits the value before the cast, because converting NaN or an out-of-range double to an integer
// is undefined. NaN gives 0 and 3e9 gives 2147483647.
std::int32_t saturate(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Round half away from zero, saturating at the 32-bit limits.
std::int32_t round_px(double v) {
    return saturate(std::round(v));
}

// Subtracts as doubles, which hold any difference of two 32-bit values exactly, so nothing
// overflows: -2147483648 minus 1 stays at -2147483648.
std::int32_t sat_sub(std::int32_t a, std::int32_t b) {
    return saturate(static_cast<double>(a) - static_cast<double>(b));
}

// The job's name for `job_key`, or a new random key's when it has none.
TransportResult<std::string> named_job(std::string_view document, std::string_view job_key) {
    if (!job_key.empty()) return job_name(document, job_key);
    // Without a caller's key, a random one still gives each job a title of its own.
    auto key = common::new_uuid_v4();
    if (!key)
        return transport_fail("Windows spooler StartDocPrinterW: no job key: " + key.error().text);
    return job_name(document, *key);
}

}  // namespace

// Shortens the document name and keeps the key whole at the end of the title. The 1 stands for the
// blank: were the limit 100, a 36-byte key would leave 63 bytes for the name. The comparison keeps
// the unsigned subtraction from wrapping when the key alone fills the limit; the name then gets no
// room.
std::string job_name(std::string_view document, std::string_view job_key) {
    const std::size_t room =
        kJobNameLimit > job_key.size() + 1 ? kJobNameLimit - job_key.size() - 1 : 0;
    return fmt::format("{} {}", common::first_bytes(document, room), job_key);
}

TransportResult<std::string> resolve_printer_name(const PrinterDeviceConfig& config) {
    // An absent or empty driver name means the default printer at the time of this call, so two
    // calls may give different printers.
    if (config.driver_name && !config.driver_name->empty()) return *config.driver_name;
    auto name = ps::default_printer();
    if (!name) return spool_error("Windows spooler", name.error());
    return *name;
}

TransportResult<SendResult> print_raw(const PrinterDeviceConfig& config, const Bytes& data,
                                      std::chrono::milliseconds wait, const KeepCancel& keep_cancel,
                                      std::string_view job_key) {
    auto name = resolve_printer_name(config);
    if (!name) return std::unexpected(name.error());
    auto title = named_job(kRawDocumentName, job_key);
    if (!title) return std::unexpected(title.error());
    auto doc = ps::RawDocument::start(*name, *title);
    if (!doc) return spool_error("Windows spooler", doc.error());
    auto written = doc->write(data);
    if (!written) return spool_error("Windows spooler", written.error());
    // A short write is a failure even though the call itself succeeded; going on would report a
    // label cut off midway as sent.
    if (*written < data.size())
        return spool_error("Windows spooler",
                           {"WritePrinter",
                            fmt::format("the spooler took {} of {} bytes", *written, data.size())});
    // The send counts as done only once end_document() succeeds. This is also the one step here
    // whose error can pass an owed cancel to keep_cancel.
    if (auto s = doc->end_document(wait); !s)
        return spool_error("Windows spooler", s.error(), keep_cancel);
    return SendResult{data.size(), 1, false};
}

// Works in device pixels. Example: 254 dpi is 10 px per mm, so 10 mm margins on a 2000 x 3000 px
// area leave 1800 x 2800. A 900 x 700 bitmap in fit-printable mode gets scale min(2, 4) = 2 and is
// drawn 1800 x 1400 at x = 100, y = 100 + 1400 / 2 = 800.
common::Result<PagePlacement> place_page(std::uint32_t bw, std::uint32_t bh, std::int32_t pw,
                                         std::int32_t ph, std::int32_t dpi_x, std::int32_t dpi_y,
                                         const PageMetadata& page) {
    if (pw <= 0 || ph <= 0 || dpi_x <= 0 || dpi_y <= 0 || bw == 0 || bh == 0)
        return common::fail("Windows printer returned invalid page metrics");
    const double px_per_mm_x = dpi_x / 25.4, px_per_mm_y = dpi_y / 25.4;
    const auto& m = page.margins_mm;
    const std::int32_t left = round_px(px_per_mm_x * m.left);
    const std::int32_t right = round_px(px_per_mm_x * m.right);
    const std::int32_t top = round_px(px_per_mm_y * m.top);
    const std::int32_t bottom = round_px(px_per_mm_y * m.bottom);
    // Summed in 64 bits, since two saturated margins would overflow 32. Refusing equality leaves
    // at least 1 px each way, which the clamps below need for their upper bound.
    if (static_cast<std::int64_t>(left) + right >= pw ||
        static_cast<std::int64_t>(top) + bottom >= ph)
        return common::fail("page margins exceed the printer printable area");
    const std::int32_t avail_w = sat_sub(sat_sub(pw, left), right);
    const std::int32_t avail_h = sat_sub(sat_sub(ph, top), bottom);
    std::int32_t box_w = avail_w, box_h = avail_h;
    // The box is the page less its margins at the printer's resolution, cut to the available area:
    // at 254 dpi, a 100 mm page with 10 mm margins gives 800 px, or 600 if no more is available.
    if (page.fit_mode == "actual-size") {
        box_w =
            std::clamp(round_px(px_per_mm_x * (page.page_width_mm - m.left - m.right)), 1, avail_w);
        box_h = std::clamp(round_px(px_per_mm_y * (page.page_height_mm - m.top - m.bottom)), 1,
                           avail_h);
    }
    // The smaller ratio keeps the bitmap's proportions and fits both sides into the box.
    const double scale = std::min(static_cast<double>(box_w) / bw, static_cast<double>(box_h) / bh);
    if (!std::isfinite(scale) || scale <= 0)
        return common::fail("failed to calculate Windows page scaling");
    // A very flat bitmap could round away: 10000 x 1 dots in 1800 px has scale 0.18, and its
    // height of 0 is raised to 1.
    const std::int32_t draw_w = std::max(1, round_px(bw * scale));
    const std::int32_t draw_h = std::max(1, round_px(bh * scale));
    PagePlacement out;
    // Centred in the available area, not in the actual-size box; an odd spare pixel falls to the
    // far side, so 5 spare px shift by 2.
    out.x = saturate(static_cast<double>(left) + static_cast<double>(sat_sub(avail_w, draw_w) / 2));
    out.y = saturate(static_cast<double>(top) + static_cast<double>(sat_sub(avail_h, draw_h) / 2));
    out.width = static_cast<std::uint32_t>(draw_w);
    out.height = static_cast<std::uint32_t>(draw_h);
    return out;
}

TransportResult<SendResult> print_bitmap(const PrinterDeviceConfig& config, std::uint32_t width,
                                         std::uint32_t height, const Bytes& rows,
                                         const std::optional<PageMetadata>& page,
                                         std::chrono::milliseconds wait,
                                         const KeepCancel& keep_cancel, std::string_view job_key) {
    auto name = resolve_printer_name(config);
    if (!name) return std::unexpected(name.error());
    // Never read past the buffer, whatever the caller checked.
    const std::size_t row_bytes = (static_cast<std::size_t>(width) + 7) / 8;
    if (rows.size() < row_bytes * height)
        return transport_fail(
            fmt::format("Windows printer StretchDIBits: bitmap needs {} bytes, got {}",
                        row_bytes * height, rows.size()));
    // Without page metadata the image is drawn from the origin at one device pixel per dot. A page
    // changes only the position and drawn size below, not the source dimensions.
    ps::PageImage image{
        width, height, rows, 0, 0, static_cast<int>(width), static_cast<int>(height)};
    std::string document = kBitmapDocumentName;
    if (page) {
        document = page->document_name;
        auto attrs = ps::printer_attributes(*name);
        if (!attrs) return spool_error("Windows printer", {"CreateDCW", attrs.error().text});
        auto placed = place_page(width, height, attrs->horz_res, attrs->vert_res, attrs->dpi_x,
                                 attrs->dpi_y, *page);
        if (!placed) return transport_fail(placed.error().text);
        image.x = placed->x;
        image.y = placed->y;
        image.draw_width = static_cast<int>(placed->width);
        image.draw_height = static_cast<int>(placed->height);
    }
    auto title = named_job(document, job_key);
    if (!title) return std::unexpected(title.error());
    if (auto s = ps::print_driver_document(*name, *title, {image}, wait); !s)
        return spool_error("Windows printer", s.error(), keep_cancel);
    return SendResult{rows.size(), 1, false};
}

// Reads the printer's attributes and starts no document, hence the 0 bytes in its result.
TransportResult<SendResult> probe(const PrinterDeviceConfig& config) {
    auto name = resolve_printer_name(config);
    if (!name) return std::unexpected(name.error());
    if (auto a = ps::printer_attributes(*name); !a)
        return spool_error("Windows spooler", a.error());
    return SendResult{0, 1, false};
}

TransportResult<std::pair<std::string, std::uint32_t>> query_queue_status(
    const PrinterDeviceConfig& config) {
    auto name = resolve_printer_name(config);
    if (!name) return std::unexpected(name.error());
    auto a = ps::printer_attributes(*name);
    if (!a) return spool_error("Windows spooler", a.error());
    // The name goes back with the status, so the caller can tell which queue a default printer
    // resolved to.
    return std::pair{*name, a->status};
}

TransportResult<std::pair<std::int32_t, std::int32_t>> query_driver_dpi(
    const PrinterDeviceConfig& config) {
    auto name = resolve_printer_name(config);
    if (!name) return std::unexpected(name.error());
    auto a = ps::printer_attributes(*name);
    if (!a) return transport_fail("Windows printer CreateDCW");
    return std::pair{a->dpi_x, a->dpi_y};
}

TransportResult<std::string> settle_cancel(const SpoolerCancel& job) {
    // Checked before the cast to int, which could turn a larger id into another job's. Such an id
    // comes back as a settled result, not an error, so a caller that repeats on errors does not
    // keep asking.
    if (job.job_id <= 0 || job.job_id > std::numeric_limits<int>::max())
        return std::string("no such job");
    auto settled =
        ps::cancel_owed_job({job.server, job.queue, static_cast<int>(job.job_id), job.title});
    if (!settled)
        return transport_fail(
            fmt::format("Windows spooler {}: {}", settled.error().step, settled.error().text));
    return *settled;
}

}  // namespace printer::spooler
