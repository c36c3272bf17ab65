#pragma once
// A system-printer job the station gave up on and whose cancel the spooler has not confirmed
// yet: kept in the print store and asked again until the spooler confirms it cannot print.

#include <cstdint>
#include <string>
#include <string_view>

namespace printer::inline model {

struct SpoolerCancel {
    std::string server;  // the scheduler that holds the job
    std::string queue;
    std::int64_t job_id = 0;
    std::string title;  // the job's name as submitted, to tell it from a later job of that id
    friend bool operator==(const SpoolerCancel&, const SpoolerCancel&) = default;
};

// In the text of an unconfirmed system-printer label whose cancel is kept: the print server
// still holds the job while the station keeps asking to cancel it, so the label may still come
// out when the server is back. The stations tell the operator so in their own language.
inline constexpr std::string_view kSpoolerCancelKeptCode = "SPOOLER_CANCEL_KEPT";

inline bool spooler_cancel_kept(std::string_view delivery_text) {
    return delivery_text.find(kSpoolerCancelKeptCode) != std::string_view::npos;
}

}  // namespace printer::inline model
