#pragma once
// The native print state: one per station run, shared by every worker that prints. It holds
// the print operation flag (one print or accounting operation at a time; a second is refused,
// never queued), the render counters, the station number of this run, the last label tried
// (kept for a reprint) and the print timing history.
//
// The last label needs no file of its own: every label the station tries is a durable job in
// the print store, committed before it is sent (a pack's together with the pack), so at start
// the newest of the station's own jobs is the label to repeat, whatever moment the last run
// died at. "native-last-print.json", which earlier versions wrote after every label, is read
// only when the store holds no label of the station, and removed once a label is tried.
//
// Lock order: the operation flag is held for a whole operation; the other mutexes are taken
// briefly, one at a time, inside it.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/printer/model/receipt.h"
#include "core/printer/repeat_window.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace printer::durable {
class DurableStore;
}

namespace native_print {

inline constexpr std::size_t kTimingHistory = 512;
inline constexpr const char* kLastPrintFile = "native-last-print.json";
// Why a print or accounting operation was refused: another one holds the station's printer.
inline constexpr char kOperationRunning[] = "другая операция печати или учёта уже выполняется";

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
    // Of an uncertain label: the printer answered behind it that it is stopped (paused, out of
    // paper, open), so the label lies in it and prints once it is ready. Known only in the run
    // that sent it.
    printer::PrinterHold held = printer::PrinterHold::none;
    // What the label was drawn from, so that a reprint that cannot be drawn names the
    // catalogue template and the product as the first print would. Files written before
    // these were kept have neither.
    std::optional<std::int64_t> template_id;
    std::optional<std::string> product_name;
    // The durable job that carried the label: a repeat sends its stored bytes again. A label
    // from "native-last-print.json" has none and is drawn again from `document` and `data`;
    // one found in the store after a restart has only this (its `document` and `data` null).
    std::optional<std::string> job_id;
};

// What tells one kept label from another: its durable job, or its kind and number for a label
// without one. A number comes back (a deleted pack's, to the next pack); a job never does.
std::string label_key(const StoredPrint& print);

// The members of "native-last-print.json" as earlier versions wrote them.
json::OrderedJson stored_print_json(const StoredPrint& print);

class PrintState;
struct PackCatalogue;  // pack/catalogue_cache.h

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
    // `data_dir` may hold "native-last-print.json" of an earlier version. With a store, the
    // last label is the newest of the station's own jobs in it (none when that job's pack was
    // deleted since, or the store cannot be read); the file is read only when the store holds
    // none of them. Without a store only the file is read. A missing or unreadable file
    // leaves the slot empty.
    explicit PrintState(std::filesystem::path data_dir,
                        printer::durable::DurableStore* store = nullptr);

    // Error: kOperationRunning.
    common::Result<PrintOperation> begin_print_operation();

    // The station's data folder: its "demo.flag" says the station runs on its sample data.
    const std::filesystem::path& data_dir() const { return data_dir_; }

    std::optional<std::string> station_number() const;
    // The first number stored in a run wins.
    std::string remember_station_number(std::string number);

    // Keeps the label for the repeat. Its durable job is in the print store already, so
    // nothing more is written; an earlier version's file is removed, so it can never come
    // back in place of a newer label.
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

    // One tap, one copy: a repeat of a kept label while one of the same label is on its way,
    // or within a second after it, sends nothing (named by label_key). Any thread; set before
    // the first print of a run and never after (tests give a shorter window).
    std::shared_ptr<printer::RepeatWindow> repeats = std::make_shared<printer::RepeatWindow>();

    // What the pack road keeps of the catalogue between packs; only the worker holding the
    // operation flag touches it.
    std::shared_ptr<PackCatalogue> pack_catalogue;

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
    bool old_file_ = true;  // "native-last-print.json" may still exist; guarded by the above
    mutable std::mutex timing_mutex_;  // guards the three below
    std::deque<TimingPhases> timings_;
    std::uint64_t accepted_ = 0;
    std::uint64_t failed_ = 0;
};

}  // namespace native_print
