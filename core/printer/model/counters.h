#pragma once
// The delivery counters of the process: one set, held by the transport state and shared with
// every printer worker. Plain atomic adds; readers take each value on its own.

#include <atomic>
#include <cstdint>

namespace printer::inline model {

struct TransportCounters {
    std::atomic<std::uint64_t> queued_now{0};
    std::atomic<std::uint64_t> active_now{0};
    std::atomic<std::uint64_t> submitted_jobs{0};
    std::atomic<std::uint64_t> completed_jobs{0};
    std::atomic<std::uint64_t> failed_jobs{0};
    std::atomic<std::uint64_t> rejected_jobs{0};
    std::atomic<std::uint64_t> bytes_sent{0};
    std::atomic<std::uint64_t> reconnects{0};
    std::atomic<std::uint64_t> tcp_jobs{0};
    std::atomic<std::uint64_t> serial_jobs{0};
    std::atomic<std::uint64_t> spooler_jobs{0};
    std::atomic<std::uint64_t> driver_bitmap_jobs{0};
    std::atomic<std::uint64_t> driver_page_jobs{0};
    std::atomic<std::uint64_t> deduplicated_jobs{0};
    std::atomic<std::uint64_t> idempotency_conflicts{0};
    std::atomic<std::uint64_t> uncertain_jobs{0};
};

}  // namespace printer::inline model
