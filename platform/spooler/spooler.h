#pragma once
// The print spooler as the printing code needs it: installed printers, the default printer,
// a printer's attributes and queue status, raw documents of bytes, and driver documents of
// monochrome page bitmaps drawn at a given place on the printable area.
//
// Linux implementation: a spool folder named by MORVENKAST_SPOOL_DIR. Each installed printer is
// a sub-folder (its name is the printer name, matched without regard to letter case) holding
// "printer.json" with its attributes:
//   {"default": bool, "status": <PRINTER_STATUS flags>, "dpiX": int, "dpiY": int,
//    "horzRes": int, "vertRes": int,              // printable area in device pixels
//    "failOpen": bool, "failWrite": bool, "writeLimit": int}   // simulated faults
// Every finished document becomes one file in the printer's folder, named
// "<6-digit sequence> <document name>" plus ".raw" (the bytes exactly as sent) or ".page.json"
// (document name and every page: bitmap size, rows in base64, destination rectangle).
// Documents appear whole or not at all (written aside, then linked into place).
//
// Errors name the spooler step that failed (the Windows call's name) and the cause, so callers
// can give each failure its own context. Callable from any thread; no state is kept.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace platform::spooler {

inline constexpr const char* kSpoolDirEnv = "MORVENKAST_SPOOL_DIR";

struct SpoolError {
    std::string step;  // "OpenPrinterW", "WritePrinter", "CreateDCW", ...
    std::string text;  // the system's text
};
template <class T>
using SpoolResult = std::expected<T, SpoolError>;

struct PrinterInfo {
    std::string name;
    bool is_default = false;
};

struct PrinterAttributes {
    std::string name;
    bool is_default = false;
    std::uint32_t status = 0;
    int dpi_x = 0, dpi_y = 0;
    int horz_res = 0, vert_res = 0;
};

// One monochrome page: packed rows (1 bit per pixel, MSB first, set = black) drawn into the
// destination rectangle (device pixels from the printable area's top-left corner).
struct PageImage {
    std::uint32_t width = 0, height = 0;
    std::span<const std::uint8_t> rows;
    int x = 0, y = 0, draw_width = 0, draw_height = 0;
};

SpoolResult<std::vector<PrinterInfo>> list_printers();
// Step "GetDefaultPrinterW" when no printer is marked default.
SpoolResult<std::string> default_printer();
// Step "OpenPrinterW" for an unknown printer.
SpoolResult<PrinterAttributes> printer_attributes(const std::string& name);

// A raw document in progress; nothing is visible until end_document succeeds.
class RawDocument {
  public:
    // Steps "OpenPrinterW", "StartDocPrinterW".
    static SpoolResult<RawDocument> start(const std::string& printer, const std::string& name);
    // Bytes the spooler took ("WritePrinter" on failure); may be fewer than offered.
    SpoolResult<std::size_t> write(std::span<const std::uint8_t> bytes);
    // Step "EndDocPrinter".
    SpoolResult<void> end_document();

  private:
    RawDocument(std::filesystem::path folder, std::string name, PrinterAttributes attrs,
                bool fail_write, long write_limit)
        : folder_(std::move(folder)),
          name_(std::move(name)),
          attrs_(std::move(attrs)),
          fail_write_(fail_write),
          write_limit_(write_limit) {}
    std::filesystem::path folder_;
    std::string name_;
    PrinterAttributes attrs_;
    bool fail_write_;
    long write_limit_;
    std::vector<std::uint8_t> data_;
};

// Steps "CreateDCW", "StartDocW", "StretchDIBits", "EndDoc".
SpoolResult<void> print_driver_document(const std::string& printer, const std::string& name,
                                        const std::vector<PageImage>& pages);

}  // namespace platform::spooler
