#pragma once
// Printers reached through the print spooler ("windows_driver" connection): raw documents of
// printer-language bytes, label bitmaps drawn one device pixel per dot, page bitmaps scaled
// onto a sheet with margins (the pallet sheet), a probe that opens and closes the printer, and
// the queue status and driver resolution for status queries. Every failure names the spooler
// call as its context ("Windows spooler WritePrinter: <cause>") and is never a time-out. A
// job the spooler took but did not report finished within its wait is uncertain (its text
// keeps the "DELIVERY_UNCERTAIN:" prefix), like a write cut short on the other roads, so
// nothing replays it on its own. A job given up on whose cancel the spooler did not confirm is
// handed to `keep_cancel`, so the caller keeps asking until it is (settle_cancel). Each job is
// named by its document and its job key (job_name), so that a cancel kept for it can never
// touch another job, of this station or another client, that the spooler gives the same id.
// No state persists between calls; printing runs on the printer's worker thread.

#include "core/printer/model/device_config.h"
#include "core/printer/model/print_action.h"
#include "core/printer/model/spooler_cancel.h"
#include "core/printer/model/transport_error.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace printer::spooler {

inline constexpr const char* kRawDocumentName = "Morvenkast RAW label";
inline constexpr const char* kBitmapDocumentName = "Morvenkast bitmap label";
// How long a print waits for the spooler to report its job finished: well inside the caller's
// wait for the outcome, so the worker's answer, not the caller's patience, decides.
inline constexpr std::chrono::milliseconds kJobWait{40000};

// The longest job name the spooler keeps as given (an IPP name of at most 255 octets).
inline constexpr std::size_t kJobNameLimit = 255;

// "<document> <job key>", the document's name cut (between characters) so that the whole stays
// within kJobNameLimit and the key is whole.
std::string job_name(std::string_view document, std::string_view job_key);

// Receives a cancel the spooler has not confirmed; empty: nobody keeps it.
using KeepCancel = std::function<void(const SpoolerCancel&)>;

struct PagePlacement {
    std::int32_t x = 0, y = 0;
    std::uint32_t width = 1, height = 1;
    friend bool operator==(const PagePlacement&, const PagePlacement&) = default;
};

// `driverName` when present and not empty, else the default printer.
TransportResult<std::string> resolve_printer_name(const PrinterDeviceConfig& config);
// `job_key` names the label's job (the print store's job id); without one a new random key
// is made, and without a random source nothing is printed.
TransportResult<SendResult> print_raw(const PrinterDeviceConfig& config, const Bytes& data,
                                      std::chrono::milliseconds wait = kJobWait,
                                      const KeepCancel& keep_cancel = {},
                                      std::string_view job_key = {});
// Without page metadata a driver bitmap at (0, 0) in its own size; with it a driver page.
TransportResult<SendResult> print_bitmap(const PrinterDeviceConfig& config, std::uint32_t width,
                                         std::uint32_t height, const Bytes& rows,
                                         const std::optional<PageMetadata>& page,
                                         std::chrono::milliseconds wait = kJobWait,
                                         const KeepCancel& keep_cancel = {},
                                         std::string_view job_key = {});
common::Result<PagePlacement> place_page(std::uint32_t bitmap_width, std::uint32_t bitmap_height,
                                         std::int32_t printable_width,
                                         std::int32_t printable_height, std::int32_t dpi_x,
                                         std::int32_t dpi_y, const PageMetadata& page);
TransportResult<SendResult> probe(const PrinterDeviceConfig& config);
// The printer name and its queue's PRINTER_STATUS word.
TransportResult<std::pair<std::string, std::uint32_t>> query_queue_status(
    const PrinterDeviceConfig& config);
// Horizontal and vertical dots per inch.
TransportResult<std::pair<std::int32_t, std::int32_t>> query_driver_dpi(
    const PrinterDeviceConfig& config);

// Asks the spooler again to cancel a job given up on: how it ended once the spooler confirms
// the job cannot print any more; an error while it cannot be reached or refuses.
TransportResult<std::string> settle_cancel(const SpoolerCancel& job);

}  // namespace printer::spooler
