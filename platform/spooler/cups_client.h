#pragma once
// The CUPS scheduler as the spooler module uses it: its destinations, one queue's attributes,
// and one job of one document submitted and waited for. Internal to the spooler module.

#include "platform/spooler/spooler.h"

namespace platform::spooler::cups {

inline constexpr const char* kRawFormat = "application/vnd.cups-raw";
inline constexpr const char* kRasterFormat = "image/pwg-raster";

SpoolResult<std::vector<PrinterInfo>> list_destinations();
SpoolResult<std::string> default_destination();
// `step` names the failure when the queue is unknown or the scheduler unreachable.
SpoolResult<PrinterAttributes> queue_attributes(const std::string& name, const char* step);

struct JobSteps {
    const char* create;  // the job is refused
    const char* write;   // the document cannot be handed over
    const char* finish;  // the job did not complete
};
// One job named `title` holding `document` in `format`; succeeds once CUPS reports it completed.
SpoolResult<void> print_job(const std::string& printer, const std::string& title,
                            const char* format, std::span<const std::uint8_t> document,
                            std::chrono::milliseconds wait, const JobSteps& steps);

SpoolResult<std::string> cancel_owed(const OwedCancel& job);

}  // namespace platform::spooler::cups
