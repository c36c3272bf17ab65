#include "platform/spooler/cups_status.h"

#include "platform/spooler/spooler.h"

#include <string_view>

namespace platform::spooler {

namespace {

struct ReasonFlag {
    std::string_view keyword;
    std::uint32_t flag;
};

// Reasons CUPS backends and drivers report for the conditions an operator can mend.
constexpr ReasonFlag kReasonFlags[] = {
    {"offline", kStatusOffline},      {"paused", kStatusPaused},
    {"media-empty", kStatusPaperOut}, {"media-needed", kStatusPaperOut},
    {"media-jam", kStatusPaperJam},   {"door-open", kStatusDoorOpen},
    {"cover-open", kStatusDoorOpen},  {"interlock-open", kStatusDoorOpen},
};

bool strip_suffix(std::string_view& s, std::string_view suffix) {
    if (!s.ends_with(suffix)) return false;
    s.remove_suffix(suffix.size());
    return true;
}

}  // namespace

std::uint32_t queue_status_flags(int printer_state, std::span<const std::string> reasons,
                                 bool accepting_jobs) {
    std::uint32_t flags = 0;
    if (printer_state == 4) flags |= kStatusPrinting;
    // A stopped queue keeps its jobs until someone resumes it: for the operator it is paused.
    if (printer_state == 5) flags |= kStatusPaused;
    if (!accepting_jobs) flags |= kStatusError;
    for (const std::string& reason : reasons) {
        std::string_view keyword = reason;
        const bool error = strip_suffix(keyword, "-error");
        // A warning is advance notice ("media-low"); a report is information, except the
        // backends' way of saying the device does not answer.
        if (strip_suffix(keyword, "-warning")) continue;
        if (strip_suffix(keyword, "-report") && keyword != "offline") continue;
        bool known = false;
        for (const auto& r : kReasonFlags)
            if (keyword == r.keyword) {
                flags |= r.flag;
                known = true;
            }
        if (!known && error) flags |= kStatusError;
    }
    return flags;
}

}  // namespace platform::spooler
