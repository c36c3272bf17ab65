#pragma once
// The native print state: one per station run, shared by every worker that prints. It holds
// the print operation flag (one print or accounting operation at a time; a second is refused,
// never queued), the render counters, the station number of this run, the last printed label
// (kept for a reprint, also in "native-last-print.json") and the print timing history.
//
// Lock order: the operation flag is held for a whole operation; the other mutexes are taken
// briefly, one at a time, inside it.

#include "core/common/result.h"
#include "core/json/strict.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace native_print {

inline constexpr std::size_t kTimingHistory = 512;
inline constexpr const char* kLastPrintFile = "native-last-print.json";

// The thirteen phases of one print, whole microseconds (queueMs, sendMs in milliseconds).
struct TimingPhases {
    std::uint64_t snapshotUs = 0, dataUs = 0, renderUs = 0, encodeUs = 0, outboxUs = 0,
                  dispatchUs = 0, completionWaitUs = 0, finalizeUs = 0, boxCloseUs = 0, totalUs = 0,
                  queueMs = 0, sendMs = 0, bytes = 0;
};

struct TimingRecord {
    std::string jobId;
    std::string status;  // "accepted" or "failed"
    bool preparedAhead = false;
    TimingPhases timings;
};

// {"jobId","status","preparedAhead","timings":{...}}: the payload of "native-print-timing".
json::OrderedJson timing_report_json(const TimingRecord& record);

// A label as it went to the printer, for the reprint.
struct StoredPrint {
    json::Json printer_config;
    json::Json document;
    json::Json data;
    std::string number;
    std::string kind;  // "pack", "box", "pallet", ...
    std::optional<std::int64_t> pack_id;
    // The printer did not confirm this label in time: it may have printed, so a reprint of it
    // may be a duplicate.
    bool uncertain = false;
    // What the label was drawn from, so that a reprint that cannot be drawn names the
    // catalogue template and the product as the first print would. Files written before
    // these were kept have neither.
    std::optional<std::int64_t> template_id;
    std::optional<std::string> product_name;
};

class PrintState;

// The moments of the pack road a worker may be held at: before it reads anything, and before
// it records the pack.
enum class PackRoadStage { started, recording };

// Holds the print operation flag until destroyed.
class PrintOperation {
  public:
    PrintOperation(PrintOperation&& other) noexcept
        : state_(std::exchange(other.state_, nullptr)) {}
    PrintOperation& operator=(PrintOperation&&) = delete;
    ~PrintOperation();

  private:
    friend class PrintState;
    explicit PrintOperation(PrintState* state) : state_(state) {}
    PrintState* state_;
};

class PrintState {
  public:
    // `data_dir` holds "native-last-print.json".
    // Loads the last printed label from "native-last-print.json"; a missing or unreadable file
    // leaves the slot empty.
    explicit PrintState(std::filesystem::path data_dir);

    // Error: "другая операция печати или учёта уже выполняется".
    common::Result<PrintOperation> begin_print_operation();

    std::optional<std::string> station_number() const;
    // The first number stored in a run wins.
    std::string remember_station_number(std::string number);

    // Keeps the label in memory and writes it to "native-last-print.json".
    common::Status store_last_print(StoredPrint print);
    std::optional<StoredPrint> last_print() const;
    // After a pack was deleted: its label must not be reprinted.
    void forget_last_print_of(std::int64_t pack_id);

    void add_timing(const TimingRecord& record);
    std::deque<TimingPhases> timings() const;
    std::uint64_t accepted_prints() const;
    std::uint64_t failed_prints() const;

    // Set once the printer host override has been announced in the selector log.
    std::once_flag printer_override_logged;

    std::atomic<std::uint64_t> rasterised_labels{0};
    std::atomic<std::uint64_t> rasterised_bytes{0};

    // Called by the pack road's worker at each stage. Set before the first print of a run and
    // never after: tests hold the worker there to take the road's moments one at a time.
    std::function<void(PackRoadStage)> pack_road_pause;
    void pause_at(PackRoadStage stage) const {
        if (pack_road_pause) pack_road_pause(stage);
    }

  private:
    friend class PrintOperation;
    std::filesystem::path data_dir_;
    std::mutex operation_mutex_;  // guards operation_running_
    bool operation_running_ = false;
    mutable std::mutex station_mutex_;  // guards station_number_
    std::optional<std::string> station_number_;
    mutable std::mutex last_print_mutex_;  // guards last_print_
    std::optional<StoredPrint> last_print_;
    mutable std::mutex timing_mutex_;  // guards the three below
    std::deque<TimingPhases> timings_;
    std::uint64_t accepted_ = 0;
    std::uint64_t failed_ = 0;
};

}  // namespace native_print
