#pragma once
// A system-printer job the station gave up on and whose cancel the spooler has not confirmed
// yet: kept in the print store and asked again until the spooler confirms it cannot print.

#include <cstdint>
#include <string>

namespace printer::inline model {

struct SpoolerCancel {
    std::string server;  // the scheduler that holds the job
    std::string queue;
    std::int64_t job_id = 0;
    std::string title;  // the job's name as submitted, to tell it from a later job of that id
    friend bool operator==(const SpoolerCancel&, const SpoolerCancel&) = default;
};

}  // namespace printer::inline model
