#pragma once
// The system print spooler as the printing code needs it: installed printers, the default
// printer, a printer's attributes and queue status, raw documents of bytes, and driver
// documents of monochrome page bitmaps drawn at a given place on the printable area.
//
// On Linux the spooler is CUPS, reached at the server libcups names (CUPS_SERVER, client.conf,
// else the local scheduler); the default printer is the user's lpoptions default, else the
// server's. A raw document is one job of format application/vnd.cups-raw, a driver document one
// job of PWG raster pages at the printer's resolution, both under the document name given. A
// job counts as printed only once CUPS reports it completed. A job that ends otherwise, or
// has not ended within the caller's wait, is cancelled and reported `uncertain` once CUPS may
// have started it on the printer (bytes may already be there); a job CUPS refused, or that
// ended before it was ever started, simply fails. Each job asks CUPS to cancel it on its own
// once it has run as long as the caller waits ("job-cancel-after"); CUPS counts that from each
// start, so a job it starts again after its own restart runs again. A cancel CUPS does not
// confirm is handed back (`owed_cancel`) for the caller to keep asking (cancel_owed_job).
// A stopped queue is refused before any job is made: it would only hold the label unseen.
//
// Every request to the scheduler has its own time limit (kRequestLimit, less when the wait
// ends sooner): a scheduler that takes the connection and never answers cannot hold a caller.
//
// Where no spooler is wanted (station tests), MORVENKAST_SPOOL_DIR names a spool folder that
// stands in for CUPS. Each printer is a sub-folder (its name is the printer name, matched
// without regard to letter case) holding "printer.json" with its attributes:
//   {"default": bool, "status": <PRINTER_STATUS flags>, "dpiX": int, "dpiY": int,
//    "horzRes": int, "vertRes": int,              // printable area in device pixels
//    "failOpen": bool, "failWrite": bool, "writeLimit": int}   // simulated faults
// Every finished document becomes one file in the printer's folder, named
// "<6-digit sequence> <document name>" plus ".raw" (the bytes exactly as sent) or ".page.json"
// (document name and every page: bitmap size, rows in base64, destination rectangle).
// Documents appear whole or not at all (written aside, then linked into place).
//
// Errors name the spooler step that failed (the Windows call's name, which callers turn into
// their context) and the cause. Callable from any thread; no state is kept between calls.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::spooler {

inline constexpr const char* kSpoolDirEnv = "MORVENKAST_SPOOL_DIR";
// The longest any one request may wait for the scheduler's answer.
inline constexpr std::chrono::milliseconds kRequestLimit{5000};
// How long a job the queue itself holds unstarted (its hold-until) is waited for before it is
// given up on: nobody's wait starts it, and the operator is to hear of it while it is held.
inline constexpr std::chrono::milliseconds kQueueHoldGrace{2000};

// A job the caller gave up on whose cancel the scheduler did not confirm: enough to find it
// again, at the scheduler that holds it, and to tell it from a later job under the same id.
struct OwedCancel {
    std::string server;   // the scheduler as libcups names it (host name or socket path)
    std::string printer;  // the queue
    int job_id = 0;
    std::string title;  // the job's name as submitted
};

struct SpoolError {
    std::string step;  // "OpenPrinterW", "WritePrinter", "CreateDCW", ...
    std::string text;  // the spooler's text
    // The job was handed over but its end was not seen: it may have printed.
    bool uncertain = false;
    // Set when a job the caller gave up on may still print: its cancel must be asked again.
    std::optional<OwedCancel> owed_cancel;
};
template <class T>
using SpoolResult = std::expected<T, SpoolError>;

struct PrinterInfo {
    std::string name;
    bool is_default = false;
};

// PRINTER_STATUS flags the callers read, whatever the spooler calls them.
inline constexpr std::uint32_t kStatusPaused = 0x1;
inline constexpr std::uint32_t kStatusError = 0x2;
inline constexpr std::uint32_t kStatusPaperJam = 0x8;
inline constexpr std::uint32_t kStatusPaperOut = 0x10;
inline constexpr std::uint32_t kStatusOffline = 0x80;
inline constexpr std::uint32_t kStatusPrinting = 0x400;
inline constexpr std::uint32_t kStatusDoorOpen = 0x400000;

struct PrinterAttributes {
    std::string name;
    bool is_default = false;
    std::uint32_t status = 0;
    int dpi_x = 0, dpi_y = 0;        // 0: the spooler does not say
    int horz_res = 0, vert_res = 0;  // printable area in device pixels; 0 when unknown
    // The whole sheet and where the printable area starts on it, in device pixels.
    int page_width = 0, page_height = 0, offset_x = 0, offset_y = 0;
};

// One monochrome page: packed rows (1 bit per pixel, MSB first, set = black) drawn into the
// destination rectangle (device pixels from the printable area's top-left corner).
struct PageImage {
    std::uint32_t width = 0, height = 0;
    std::span<const std::uint8_t> rows;
    int x = 0, y = 0, draw_width = 0, draw_height = 0;
};

SpoolResult<std::vector<PrinterInfo>> list_printers();
// Step "GetDefaultPrinterW" when there is no default printer.
SpoolResult<std::string> default_printer();
// Step "OpenPrinterW" for a printer the spooler does not know.
SpoolResult<PrinterAttributes> printer_attributes(const std::string& name);

// A raw document in progress; nothing is printed until end_document succeeds.
class RawDocument {
  public:
    // Steps "OpenPrinterW", "StartDocPrinterW".
    static SpoolResult<RawDocument> start(const std::string& printer, const std::string& name);
    // Bytes the spooler took ("WritePrinter" on failure); may be fewer than offered.
    SpoolResult<std::size_t> write(std::span<const std::uint8_t> bytes);
    // Submits the document and waits up to `wait` for the spooler to finish it. Steps
    // "StartDocPrinterW" (refused), "WritePrinter", "EndDocPrinter" (not finished).
    SpoolResult<void> end_document(std::chrono::milliseconds wait);

  private:
    RawDocument(std::string printer, std::string name)
        : printer_(std::move(printer)), name_(std::move(name)) {}
    std::string printer_;
    std::string name_;
    std::vector<std::uint8_t> data_;
    // The spool folder's stand-in printer, when one is used.
    std::filesystem::path folder_;
    bool fail_write_ = false;
    long write_limit_ = -1;
};

// One document of the given pages, waited for as a raw document is. Steps "CreateDCW",
// "StartDocW", "StretchDIBits", "EndDoc".
SpoolResult<void> print_driver_document(const std::string& printer, const std::string& name,
                                        const std::vector<PageImage>& pages,
                                        std::chrono::milliseconds wait);

// Asks the scheduler again to cancel a job given up on. Succeeds once the job cannot print any
// more: CUPS cancelled it, it had already ended (the text says how), or the scheduler no longer
// holds a job of that id and title. A job of that id under any other name (or none) is never
// touched. Fails while the scheduler cannot be reached or does not answer within
// kRequestLimit, or refuses the cancel.
SpoolResult<std::string> cancel_owed_job(const OwedCancel& job);

}  // namespace platform::spooler
