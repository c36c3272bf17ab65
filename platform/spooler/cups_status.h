#pragma once
// How a CUPS queue's state reads as the PRINTER_STATUS flags the printing code knows.

#include <cstdint>
#include <span>
#include <string>

namespace platform::spooler {

// printer_state: the IPP printer-state (3 idle, 4 processing, 5 stopped); reasons: the
// printer-state-reasons keywords, with or without their -report/-warning/-error suffix.
std::uint32_t queue_status_flags(int printer_state, std::span<const std::string> reasons,
                                 bool accepting_jobs);

}  // namespace platform::spooler
