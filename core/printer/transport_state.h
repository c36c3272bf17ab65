#pragma once
// The printer transport of the process: one worker thread per physical printer, so jobs for
// one printer go out strictly in queue order over one connection while different printers
// print in parallel. Owns the worker map, the idempotency cache, the delivery counters and the
// durable job store handle. Created once at start-up (init_transport_state) and shared by the
// command handlers, the native UI workers and the durable recovery thread; dropping the last
// reference stops every worker.
//
// Locks: the worker map mutex (find, insert, remove workers only) and the idempotency cache
// mutex with its condition variable. Neither is held while a printer is written or a worker's
// answer is awaited. Worker threads are named "morvenkast-printer-<fnv1a32 of the key, hex8>".

#include "core/common/event_sink.h"
#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/printer/cancel_keeper.h"
#include "core/printer/durable/store.h"
#include "core/printer/job_queue.h"
#include "core/printer/model/counters.h"
#include "core/printer/model/device_config.h"
#include "core/printer/model/print_action.h"
#include "core/printer/model/receipt.h"
#include "core/printer/model/status_answers.h"
#include "core/printer/model/status_report.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace printer {

inline constexpr std::size_t kQueueCapacityPerPrinter = 16;
inline constexpr std::size_t kMaxWorkers = 12;
inline constexpr std::chrono::seconds kOutcomeWait{60};
inline constexpr char kCompletionTimedOut[] = "printer job completion timed out";
inline constexpr std::chrono::milliseconds kWorkerIdleWake{50};
inline constexpr std::size_t kMaxIdempotencyEntries = 2048;
inline constexpr std::chrono::milliseconds kIdempotencyTtl{600000};
// How long a worker refuses jobs for its printer after a failed send (fail-fast).
inline constexpr std::chrono::milliseconds kBreaker{5000};

using SharedSink = std::shared_ptr<common::RuntimeEventSink>;

struct PrintJobMessage {
    SharedSink sink;
    PrinterDeviceConfig config;
    PrintAction action;
    std::optional<std::string> durable_job_id;
    std::chrono::steady_clock::time_point queued_at;
    OneShot<PrintOutcome>::Sender completion;
    // Recorded "sending" already (durable::RecordAs::sending): the worker sends it as it is.
    bool recorded_sending = false;
};

using JobQueue = BoundedQueue<PrintJobMessage>;

struct PrinterWorker {
    std::shared_ptr<JobQueue> queue;
    // Raised by the worker when it waits with nothing queued and its printer's connection open,
    // so that a label handed to it now is sent at once; taken (lowered) by the one submission
    // that records its job "sending" on the strength of it, and lowered by the worker when it
    // takes any job.
    std::shared_ptr<std::atomic<bool>> sends_at_once = std::make_shared<std::atomic<bool>>(false);
    std::mutex thread_mutex;  // guards thread; its stop token is the worker's stop flag
    std::optional<std::jthread> thread;
};

struct IdempotencyEntry {
    enum class State { in_flight, completed, failed };
    State state = State::in_flight;
    std::optional<PrintReceipt> receipt;
    std::string error;
    bool uncertain = false;  // of the failed attempt: its label may be on paper
    std::uint64_t fingerprint = 0;
    std::chrono::steady_clock::time_point created, last_seen;
    std::list<std::string>::iterator recency;  // position in the cache's recency order
};

// Entries keyed by "<physical key>|<idempotency key>", with their creation order (for expiry)
// and their recency order (for eviction), so neither needs a walk over the whole cache.
struct IdempotencyCache {
    std::map<std::string, IdempotencyEntry> entries;
    std::deque<std::pair<std::chrono::steady_clock::time_point, std::string>> by_creation;
    std::list<std::string> by_recency;  // least recently seen first

    IdempotencyEntry* find(const std::string& key);
    void touch(IdempotencyEntry& entry, std::chrono::steady_clock::time_point now);
    void insert(const std::string& key, IdempotencyEntry entry);
    void erase(const std::string& key);
    // Drops finished entries created more than the lifetime ago.
    void expire(std::chrono::steady_clock::time_point now);
    // Drops the least recently seen finished entry; false when every entry is in flight.
    bool evict_one();
};

class PrinterTransportState {
  public:
    explicit PrinterTransportState(std::shared_ptr<durable::DurableStore> store,
                                   std::chrono::milliseconds fail_fast_hold = kBreaker);
    ~PrinterTransportState();
    PrinterTransportState(const PrinterTransportState&) = delete;
    PrinterTransportState& operator=(const PrinterTransportState&) = delete;

    durable::DurableStore& store() { return *store_; }
    const std::shared_ptr<durable::DurableStore>& store_handle() const { return store_; }
    const std::shared_ptr<TransportCounters>& counters() const { return counters_; }
    std::chrono::milliseconds fail_fast_hold() const { return fail_fast_hold_; }
    const std::shared_ptr<SpoolerCancelKeeper>& cancel_keeper() const { return cancel_keeper_; }
    // Which printers answer their status query: kept in the print store across starts, found by
    // query_printer_status and by the question before a printer's first label.
    const std::shared_ptr<StatusAnswers>& status_answers() const { return status_answers_; }

    // The worker map; reached through the operations below.
    std::mutex workers_mutex;  // guards workers
    std::map<std::string, std::shared_ptr<PrinterWorker>> workers;

    // The durable recovery thread, at most one (see start_recovery_worker).
    std::mutex recovery_mutex;  // guards recovery
    std::optional<std::jthread> recovery;

    // The idempotency cache of submission.
    std::mutex idempotency_mutex;  // guards idempotency
    std::condition_variable idempotency_changed;
    IdempotencyCache idempotency;

  private:
    std::shared_ptr<durable::DurableStore> store_;
    std::shared_ptr<TransportCounters> counters_;
    std::chrono::milliseconds fail_fast_hold_;
    std::shared_ptr<SpoolerCancelKeeper> cancel_keeper_;
    std::shared_ptr<StatusAnswers> status_answers_ = std::make_shared<StatusAnswers>();
};

using SharedTransportState = std::shared_ptr<PrinterTransportState>;

// Opens the durable store at `db_path` and creates the state. `fail_fast_hold` is how long a
// worker refuses jobs after its printer failed; tests shorten or lengthen it instead of racing
// the default.
common::Result<SharedTransportState> init_transport_state(
    const std::filesystem::path& db_path, std::chrono::milliseconds fail_fast_hold = kBreaker);

// "morvenkast-printer-" + 8 lower-case hex digits of the 32-bit FNV-1a of the key.
std::string worker_thread_name(std::string_view physical_key);

common::Result<std::shared_ptr<PrinterWorker>> ensure_worker(PrinterTransportState& state,
                                                             const std::string& physical_key);

// One job in its printer worker's queue whose outcome has not been awaited yet. The worker
// fills the completion once; the deadline is the hand-off plus 60 s.
struct PendingDelivery {
    OneShot<PrintOutcome> completion;
    std::string printer_id;
    std::string physical_key;
    std::chrono::steady_clock::time_point deadline;
    SharedSink events;
    bool reported = true;  // probes are not logged as deliveries
};

// Queues the job on its printer's worker and returns as soon as it is queued. A job that
// cannot be queued is refused at once; a durable one is then marked "failed".
common::Result<PendingDelivery> hand_off_to_worker(
    PrinterTransportState& state, const SharedSink& sink, const PrinterDeviceConfig& config,
    PrintAction action, const std::string& physical_key,
    const std::optional<std::string>& durable_job_id,
    durable::RecordAs recorded = durable::RecordAs::queued);

// Waits for the outcome until the deadline ("printer job completion timed out"; "printer
// completion channel disconnected" when the worker dropped the job), logs it and returns it.
// A time-out does not cancel the job: the worker may still deliver it and record the result.
PrintOutcome wait_delivery(PendingDelivery pending);

// hand_off_to_worker, then wait_delivery.
PrintOutcome dispatch_to_worker(PrinterTransportState& state, const SharedSink& sink,
                                const PrinterDeviceConfig& config, PrintAction action,
                                const std::string& physical_key,
                                const std::optional<std::string>& durable_job_id,
                                durable::RecordAs recorded = durable::RecordAs::queued);

// Takes the worker's word that a raw TCP label handed to it now goes out at once: it waits
// with nothing queued and its printer's connection open, and the printer needs no question
// before the label. True for one caller only, until the worker delivered again.
bool claim_sending_at_once(PrinterTransportState& state, const PrinterDeviceConfig& config,
                           const std::string& physical_key, const PrintAction& action);

// How long a TCP status question waits for its answer: a poll briefly, so that a late printer
// holds up nothing; the question a screen asks before its printer's first label as long as the
// answer behind a label may take, so that a printer busy or waking from power save is shown as
// what it answered.
enum class StatusWait { poll, before_label };

// Direct query, except for a serial printer whose worker holds the port: then the query waits
// in that worker's queue. Never starts a worker. A TCP printer is asked as behind a label (two
// queries at once): one whose answers prove labels is remembered as one that answers
// (status_answers); after the long wait (before_label, the printer checks) one whose answers
// cannot prove a label is remembered as one that does not, and one that gave none is asked
// again before its next label; after a poll's short wait neither changes anything.
common::Result<PrinterStatusReport> query_printer_status(PrinterTransportState& state,
                                                         const SharedSink& sink,
                                                         const PrinterDeviceConfig& config,
                                                         StatusWait patience = StatusWait::poll);
common::Result<PrinterStatusReport> query_status_for_config_json(PrinterTransportState& state,
                                                                 const json::Json& value);

// Stops the durable recovery thread and waits for it (its current job is finished first),
// then every printer worker. Nothing the recovery had not reached is sent afterwards.
void stop_all_workers(PrinterTransportState& state);
// A key of the idempotency cache names one label of the records that were open when it was
// made: after the station's records are emptied or swapped (a reset, a demo entry or exit) a
// pack id means another pack, so every entry goes. The durable queue still answers for the
// labels it holds.
void forget_idempotency(PrinterTransportState& state);
// Stops and waits for the durable recovery thread alone.
void stop_recovery(PrinterTransportState& state);
// Keeps the workers of the printers in the saved settings object, stops the others, and
// drops what was learned of how a printer answers wherever its settings are no longer those.
void retain_configured_workers(PrinterTransportState& state, const json::Json& settings);

// The workers and the delivery counters at one moment.
struct TransportSummary {
    std::uint64_t worker_count = 0;
    std::uint64_t queued_now = 0, active_now = 0;
    std::uint64_t submitted_jobs = 0, completed_jobs = 0, failed_jobs = 0, rejected_jobs = 0;
    std::uint64_t bytes_sent = 0, reconnects = 0;
    std::uint64_t tcp_jobs = 0, serial_jobs = 0, spooler_jobs = 0;
    std::uint64_t driver_bitmap_jobs = 0, driver_page_jobs = 0;
    std::uint64_t deduplicated_jobs = 0, idempotency_conflicts = 0, uncertain_jobs = 0;
};
TransportSummary transport_summary(PrinterTransportState& state);
// The summary with the transport's fixed limits and capabilities, as telemetry and the
// diagnostics page read it.
json::OrderedJson transport_summary_json(const TransportSummary& summary);

}  // namespace printer
