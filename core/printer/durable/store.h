#pragma once
// The durable print-job store: table printer_delivery_jobs in "client_data.db", reached over
// the store's own SQLite connection (the operational database keeps its own). Every print job
// is written here before it is sent and every step of its delivery is recorded, so a job cut
// short by a crash is found again at the next start and a repeated submission under the same
// idempotency key is answered from the stored receipt instead of printing twice.
//
// Owns: the table and its indexes (created here with the operational schema's own
// statements), the count of its jobs by state (job_counts.h), the job state machine and every
// operation that changes a row.
// Threads: submitting threads, printer workers, the recovery thread, command handlers and
// telemetry all call in; one mutex serialises every operation from its first statement to its
// last, so lookup-then-insert and check-then-update are atomic within the process. SQLite's
// file locks (5 s busy timeout) arbitrate with the operational connections.
//
// States: queued -> sending -> accepted | uncertain | failed; queued -> failed | cancelled;
// failed/uncertain/cancelled -> queued (operator retry); failed/uncertain/queued -> cancelled.
// At open, rows left in rendering/sending become uncertain (never re-sent on their own) and
// finished rows older than 30 days are pruned.
//
// What is kept: every job's row, for 30 days after its last change once it is finished
// (accepted, failed, cancelled), for as long as it is not (queued, uncertain). Its printer data
// (the payload) is what a repeat or a retry sends again: a job that is not accepted keeps it;
// of the accepted ones only the newest 1,000, and no more than 64 MiB of them (the newest
// always), keep it: that is what a repeat of a recent label sends. An older accepted job keeps
// its row, with the size its data had, but not the data: a repeat of it is refused (the native
// station draws such a label again from its document when it has it). A store an earlier
// version filled, which kept the data of every accepted job, loses that of its older ones a
// few at every acceptance, walking down from the kept ones once per run.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/printer/durable/config_text.h"
#include "core/printer/durable/job_state.h"
#include "core/printer/model/device_config.h"
#include "core/printer/model/print_action.h"
#include "core/printer/model/receipt.h"
#include "core/sqlite/connection.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace printer::durable {

namespace sql = sqlite;

inline constexpr std::int64_t kRetentionMs = 2592000000;
inline constexpr std::size_t kMaxStoredErrorChars = 2048;
inline constexpr std::size_t kMaxRecoveryJobs = 512;
inline constexpr std::size_t kDefaultListJobs = 50;
inline constexpr std::size_t kMaxListJobs = 200;
inline constexpr int kBusyTimeoutMs = 5000;
// The accepted jobs whose printer data is kept: the newest of them, at most so many and so many
// bytes (the newest one whatever its size).
inline constexpr std::size_t kKeptPayloadJobs = 1000;
inline constexpr std::int64_t kKeptPayloadBytes = 64 * 1024 * 1024;
// How many of the oldest kept ones beyond those go together, in one commit.
inline constexpr std::size_t kPayloadsDroppedTogether = 32;
// An earlier version kept the printer data of every accepted job: after each acceptance, the
// walk down the accepted jobs older than the kept ones looks at up to so many of them and clears
// the data of up to so many that still hold it, and no more bytes than so many (one job's at
// least), in one short commit of its own.
inline constexpr std::size_t kOlderJobsLookedAtTogether = 256;
inline constexpr std::size_t kOlderPayloadsDroppedTogether = 64;
inline constexpr std::int64_t kOlderPayloadBytesDroppedTogether = 1024 * 1024;

// Milliseconds since 1970 from the system clock; 0 before 1970.
std::int64_t now_ms();

// Accepts the hyphenated, simple (32 digits), braced and urn forms in any letter case.
bool is_uuid(std::string_view text);

// The accepted jobs of this process whose printer data is kept, oldest first, with the bytes of
// each; found at open among the newest accepted jobs.
struct KeptPayloads {
    struct Job {
        std::int64_t row = 0;
        std::int64_t bytes = 0;
    };
    std::deque<Job> jobs;
    std::int64_t bytes = 0;
    // How far the walk down the accepted jobs older than the kept ones has come: the creation
    // time and row of the last one it looked at. None once it has passed the oldest, or when
    // there are none.
    struct Position {
        std::int64_t created_at_ms = 0;
        std::int64_t row = 0;
    };
    std::optional<Position> older;
};

class DurableStore {
  public:
    DurableStore(sql::Connection connection, std::int64_t startup_marked_uncertain,
                 std::vector<std::string> startup_uncertain_jobs = {}, KeptPayloads kept = {})
        : connection_(std::move(connection)),
          kept_(std::move(kept)),
          startup_marked_uncertain_(startup_marked_uncertain),
          startup_uncertain_jobs_(std::move(startup_uncertain_jobs)) {}

    // Rows that the open moved from rendering/sending to uncertain; fixed for the process.
    std::int64_t startup_marked_uncertain() const { return startup_marked_uncertain_; }
    // Their job ids, oldest first: the labels whose fate the last stop cut, which the station
    // names to the operator after the start.
    const std::vector<std::string>& startup_uncertain_jobs() const {
        return startup_uncertain_jobs_;
    }

    // The connection with the store's mutex held for the guard's lifetime.
    struct Locked {
        std::unique_lock<std::mutex> guard;
        sql::Connection& connection;
        ConfigText& config_text;  // of the printer whose job was registered last
        KeptPayloads& kept;
    };
    Locked lock() { return {std::unique_lock(mutex_), connection_, config_text_, kept_}; }

  private:
    std::mutex mutex_;  // guards connection_, config_text_ and kept_
    sql::Connection connection_;
    ConfigText config_text_;
    KeptPayloads kept_;
    const std::int64_t startup_marked_uncertain_;
    const std::vector<std::string> startup_uncertain_jobs_;
};

// One row as reported to the operator (never the payload or the stored config/action).
struct DurableJobRecord {
    std::string job_id;
    std::string state;
    std::string printer_id;
    std::string printer_name;
    std::string physical_key;
    std::string protocol;
    std::string connection;
    std::optional<std::string> idempotency_key;
    std::string fingerprint;
    std::string action_kind;
    std::uint64_t payload_bytes = 0;
    std::uint64_t attempt_count = 0;
    std::int64_t created_at_ms = 0;
    std::int64_t updated_at_ms = 0;
    std::optional<std::int64_t> accepted_at_ms;
    std::optional<std::string> last_error;
    std::optional<PrintReceipt> receipt;
};

// A stored job loaded for delivery.
struct DurableJob {
    std::string job_id;
    PrinterDeviceConfig config;
    PrintAction action;
};

// A new job id, or the receipt of an earlier accepted job with the same key and payload.
struct RegisterOutcome {
    std::variant<std::string, PrintReceipt> value;
    bool is_new() const { return std::holds_alternative<std::string>(value); }
    const std::string& job_id() const { return std::get<std::string>(value); }
    const PrintReceipt& receipt() const { return std::get<PrintReceipt>(value); }
};

common::Result<std::shared_ptr<DurableStore>> open_store(const std::filesystem::path& db_path);

// A new job is recorded "queued". One its printer's worker sends at once, with nothing before
// it, is recorded "sending" (its first attempt) instead: the worker's own step to "sending"
// would come a few microseconds later at the cost of a commit, and a kill in between leaves it
// as a kill while sending does (uncertain, never re-sent on its own).
enum class RecordAs { queued, sending };

// Whether `key` names the one label of one item (a pack's or a box's own label, not a repeat):
// such a key is answered by its newest job on any printer, whatever bytes it carries (the
// label drawn again by another page, or sent to another printer, is the same label). A label
// accepted anywhere is answered with that receipt; one on its way anywhere ("queued",
// "rendering", "sending") is refused "DURABLE_JOB_IN_PROGRESS: .." and one that may be on paper
// "DURABLE_RETRY_REQUIRED: .. is uncertain: .."; one that failed, not one byte sent, may go
// again as a new job (on its own printer and with its own bytes that job is retried instead).
// Any other key is matched on its printer only, a payload of its own being a conflict.
bool names_item_label(std::string_view key);

// Whether a refused registration stands for a label that is on its way or may be on paper: the
// caller must not tell it as not printed.
bool may_have_printed(const common::Error& refusal);

common::Result<RegisterOutcome> register_job(DurableStore& store, const PrinterDeviceConfig& config,
                                             std::string_view physical_key,
                                             std::uint64_t fingerprint, const PrintAction& action,
                                             RecordAs as = RecordAs::queued);

// register_job on a connection to the same database that the caller holds inside its own
// open transaction: the job row commits or rolls back with the caller's other writes (a pack
// and its label job are one commit). SQLite's write lock, not the store's mutex, keeps it
// apart from the store's own writes.
common::Result<RegisterOutcome> register_job_on(
    sql::Connection& connection, const PrinterDeviceConfig& config, std::string_view physical_key,
    std::uint64_t fingerprint, const PrintAction& action, RecordAs as = RecordAs::queued);

// true: the job is now "sending"; false: it had been cancelled (do not send).
common::Result<bool> mark_sending(DurableStore& store, std::string_view job_id);
// Once the job is accepted, the oldest accepted jobs beyond the kept ones lose their printer
// data (kKeptPayloadJobs, kKeptPayloadBytes), and the next few accepted jobs older than those
// that an earlier version left with theirs lose it too (kOlderJobsLookedAtTogether,
// kOlderPayloadsDroppedTogether); a failure of either is left for a later acceptance.
common::Status mark_accepted(DurableStore& store, std::string_view job_id,
                             const PrintReceipt& receipt);
// Moves a job from `source` to `target`, storing the first 2048 characters of `error`.
common::Status mark_terminal(DurableStore& store, std::string_view job_id, JobState source,
                             JobState target, std::string_view error);
common::Result<DurableJobRecord> cancel_job(DurableStore& store, std::string_view job_id);

// Where a retried job goes from now on, when its printer was set anew since it was stored: the
// printer's configuration and the action drawn for it (or the stored one, when the printer takes
// the same bytes). The job keeps its id and its idempotency key, whatever `config` holds, so the
// label it carries stays the one label of its item.
struct Retarget {
    PrinterDeviceConfig config;
    PrintAction action;
};

// With `to`, the job's printer, configuration and payload become those of `to` in the same
// commit that queues it again.
common::Result<DurableJob> retry_job(DurableStore& store, std::string_view job_id,
                                     const Retarget* to = nullptr);

// Rebuilds a stored action from its kind, metadata JSON and payload.
common::Result<PrintAction> decode_action(std::string_view kind, std::string_view action_json,
                                          std::span<const std::uint8_t> payload);

// The stored configuration, action and payload of one job, whatever its state, for handing it
// to its printer. Errors: "durable print job id must be a UUID", "load durable print job: ..",
// "load durable print job: the printer data of job <id> is no longer kept" (an accepted job
// beyond the kept ones).
common::Result<DurableJob> load_job(DurableStore& store, std::string_view job_id);

// Whether load_job's error says the job's printer data is no longer kept (the job is listed and
// was printed, but its bytes cannot go again).
bool printer_data_dropped(const common::Error& error);

// The current state of one job (for callers that must report the true state).
common::Result<JobState> job_state(DurableStore& store, std::string_view job_id);

}  // namespace printer::durable
