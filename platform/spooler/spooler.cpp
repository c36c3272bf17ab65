/*
 * Routes each printing request to one of two back ends: the spool folder when the environment
 * names one, CUPS otherwise. The choice is made anew on each call, except that a raw document
 * fixes it in start and remembers it by whether folder_ is filled. Raw bytes gather in memory
 * through write and leave in end_document, while a driver document is looked up, encoded and
 * submitted within a single call.
 */
#include "platform/spooler/spooler.h"

#include "platform/spooler/cups_client.h"
#include "platform/spooler/pwg_raster.h"
#include "platform/spooler/spool_folder.h"

namespace platform::spooler {

namespace {

// A stopped queue holds every job until someone resumes it: the label would wait unseen and
// end "uncertain", so the operator is told at once instead.
SpoolResult<void> refuse_stopped(const PrinterAttributes& queue, const char* step) {
    // Only the paused flag refuses a job; a jam, empty tray or offline flag does not stop it here.
    if (queue.status & kStatusPaused)
        return std::unexpected(
            SpoolError{step, "CUPS queue " + queue.name + " is stopped; resume it to print"});
    return {};
}

}  // namespace

SpoolResult<std::vector<PrinterInfo>> list_printers() {
    if (auto root = folder::configured_root()) return folder::list(*root);
    return cups::list_destinations();
}

SpoolResult<std::string> default_printer() {
    if (auto root = folder::configured_root()) {
        // The first flagged printer in name order wins.
        for (const auto& p : folder::list(*root))
            if (p.is_default) return p.name;
        return std::unexpected(SpoolError{"GetDefaultPrinterW", "The printer name is invalid."});
    }
    return cups::default_destination();
}

SpoolResult<PrinterAttributes> printer_attributes(const std::string& name) {
    if (auto root = folder::configured_root()) {
        auto p = folder::find(*root, name, "OpenPrinterW");
        if (!p) return std::unexpected(p.error());
        return p->attrs;
    }
    return cups::queue_attributes(name, "OpenPrinterW");
}

SpoolResult<RawDocument> RawDocument::start(const std::string& printer, const std::string& name) {
    RawDocument doc(printer, name);
    if (auto root = folder::configured_root()) {
        auto p = folder::find(*root, printer, "OpenPrinterW");
        if (!p) return std::unexpected(p.error());
        doc.folder_ = p->folder;
        doc.fail_write_ = p->fail_write;
        doc.write_limit_ = p->write_limit;
        return doc;
    }
    // The queue is looked up first so an unknown name is refused before any job exists.
    auto attrs = cups::queue_attributes(printer, "OpenPrinterW");
    if (!attrs) return std::unexpected(attrs.error());
    if (auto stopped = refuse_stopped(*attrs, "StartDocPrinterW"); !stopped)
        return std::unexpected(stopped.error());
    // Later steps use the name the lookup returned, which may differ from the one the caller
    // typed.
    doc.printer_ = attrs->name;
    return doc;
}

SpoolResult<std::size_t> RawDocument::write(std::span<const std::uint8_t> bytes) {
    // The simulated fault comes before anything is stored, so data_ is unchanged.
    if (fail_write_) return std::unexpected(SpoolError{"WritePrinter", "The device is not ready."});
    std::size_t take = bytes.size();
    if (write_limit_ >= 0) {
        // The limit covers the whole document, not one call: with a limit of 10 and 8 bytes held,
        // an offer of 5 takes 2 and the next takes 0. Comparing before subtracting keeps the
        // unsigned difference from wrapping.
        const auto room = static_cast<std::size_t>(write_limit_) > data_.size()
                              ? static_cast<std::size_t>(write_limit_) - data_.size()
                              : 0;
        take = std::min(take, room);
    }
    data_.insert(data_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
    // A short count is not an error, so the caller must compare it with what was offered.
    return take;
}

SpoolResult<void> RawDocument::end_document(std::chrono::milliseconds wait) {
    // A folder document is finished once its file is in place, so `wait` plays no part. data_ is
    // not cleared, and a second call would submit the same bytes again.
    if (!folder_.empty()) return folder::publish(folder_, name_, ".raw", data_, "EndDocPrinter");
    return cups::print_job(printer_, name_, cups::kRawFormat, data_, wait,
                           {"StartDocPrinterW", "WritePrinter", "EndDocPrinter"});
}

// The pages only refer to their rows through spans, so the caller must keep that memory alive
// until this returns.
SpoolResult<void> print_driver_document(const std::string& printer, const std::string& name,
                                        const std::vector<PageImage>& pages,
                                        std::chrono::milliseconds wait) {
    if (auto root = folder::configured_root()) {
        auto p = folder::find(*root, printer, "CreateDCW");
        if (!p) return std::unexpected(p.error());
        if (p->fail_write)
            return std::unexpected(SpoolError{"StretchDIBits", "The device is not ready."});
        const std::string text = folder::page_document_json(name, pages);
        // The span points into `text`, which outlives the call because publish writes everything
        // before returning.
        return folder::publish(
            p->folder, name, ".page.json",
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), "EndDoc");
    }
    auto attrs = cups::queue_attributes(printer, "CreateDCW");
    if (!attrs) return std::unexpected(attrs.error());
    if (auto stopped = refuse_stopped(*attrs, "StartDocW"); !stopped)
        return std::unexpected(stopped.error());
    // The looked-up attributes supply the resolution and sheet. Encoding comes before submission,
    // so an encoding failure leaves no job behind.
    auto raster = pwg_raster_document(*attrs, pages);
    if (!raster) return std::unexpected(raster.error());
    return cups::print_job(attrs->name, name, cups::kRasterFormat, *raster, wait,
                           {"StartDocW", "StretchDIBits", "EndDoc"});
}

// Goes to CUPS even when a spool folder is configured, since folder errors never carry an owed
// cancel.
SpoolResult<std::string> cancel_owed_job(const OwedCancel& job) {
    return cups::cancel_owed(job);
}

}  // namespace platform::spooler
