#pragma once
// The checks that turn a print request from the front end or the native station into a print
// action and submit it: raw printer-language bytes (often base64), a monochrome label bitmap
// for a printer driver, and a page bitmap with paper size, margins and fit mode (the pallet
// sheet). Each returns the submission's outcome or the first failing check's message.

#include "core/printer/submission.h"

#include <string_view>

namespace printer {

inline constexpr std::size_t kMaxBase64Chars = 22369632;
inline constexpr std::uint32_t kMaxDots = 10000;

struct DriverPageRequest {
    json::Json config;
    std::uint32_t width_dots = 0, height_dots = 0;
    std::string data_base64;
    double page_width_mm = 0, page_height_mm = 0;
    PageMarginsMm margins_mm;
    std::string fit_mode = "fit-printable";
    std::string document_name = "Morvenkast pallet sheet";
};

PrintOutcome submit_driver_page(PrinterTransportState& state, const SharedSink& sink,
                                const DriverPageRequest& request);
PrintOutcome submit_driver_bitmap(PrinterTransportState& state, const SharedSink& sink,
                                  const json::Json& config, std::uint32_t width_dots,
                                  std::uint32_t height_dots, std::string_view data_base64);
PrintOutcome submit_raw_base64(PrinterTransportState& state, const SharedSink& sink,
                               const json::Json& config, std::string_view data_base64);
PrintOutcome submit_raw_bytes(PrinterTransportState& state, const SharedSink& sink,
                              const json::Json& config, Bytes data);
PrintOutcome submit_raw(PrinterTransportState& state, const SharedSink& sink,
                        const PrinterDeviceConfig& config, Bytes data);

}  // namespace printer
