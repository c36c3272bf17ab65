/*
 * Delivers print jobs through one background thread per physical printer key, so one device gets
 * its jobs one at a time while different devices work side by side. A caller queues a job with the
 * worker for its key; the worker delivers it over connections it alone holds and answers through a
 * one-shot completion. The worker map is guarded by workers_mutex, while counters, store and
 * learned status answers are shared by pointer. Stopping a worker joins its thread, which first
 * fails whatever is still queued. Status questions go straight to the printer, except over a
 * serial connection that has a worker.
 */
#include "core/printer/delivery.h"
#include "core/printer/durable/status_answers.h"
#include "core/printer/events.h"
#include "core/printer/model/text.h"
#include "core/printer/status/query.h"
#include "core/printer/tcp/tcp_transport.h"
#include "core/printer/transport_state.h"
#include "platform/thread/worker.h"

#include <fmt/format.h>
#include <set>

namespace printer {

namespace {

using Clock = std::chrono::steady_clock;

// Given to pop_for only on the look right after a message was taken. One empty look sets it back
// to zero, so an idle worker does not keep using it.
constexpr std::chrono::microseconds kNextJobSpin{500};

// Runs once for each message the worker delivered; jobs drained at shutdown are counted in
// printer_worker_main instead. Status questions change nothing here. A failure returns before the
// per-connection counters, so those count successes only: a TCP raw job of 1200 bytes that
// succeeds adds 1 to completed_jobs, 1200 to bytes_sent and 1 to tcp_jobs, while the same job
// failing adds 1 to failed_jobs and nothing else.
void count_outcome(TransportCounters& counters, const PrintJobMessage& m,
                   const PrintOutcome& outcome) {
    if (std::holds_alternative<StatusAction>(m.action)) return;
    if (!outcome) {
        counters.failed_jobs.fetch_add(1);
        return;
    }
    counters.completed_jobs.fetch_add(1);
    counters.bytes_sent.fetch_add(outcome->bytes);
    if (m.config.connection == "tcp") counters.tcp_jobs.fetch_add(1);
    if (m.config.connection == "serial") counters.serial_jobs.fetch_add(1);
    if (m.config.connection == "windows_driver") counters.spooler_jobs.fetch_add(1);
    if (std::holds_alternative<DriverBitmapAction>(m.action))
        counters.driver_bitmap_jobs.fetch_add(1);
    if (std::holds_alternative<DriverPageAction>(m.action)) counters.driver_page_jobs.fetch_add(1);
}

// Turns the flag carried in the message back into the state its durable row was recorded in, which
// mark_terminal is given beside the new one.
durable::JobState recorded_state(const PrintJobMessage& m) {
    return m.recorded_sending ? durable::JobState::Sending : durable::JobState::Queued;
}

// Body of a worker's thread. The connections are locals, so no other thread touches them and they
// need no lock. The shared pointers arrive by value and keep the queue, counters and store alive
// until the thread ends, even after the worker has left the map.
void printer_worker_main(std::stop_token stop, std::shared_ptr<JobQueue> queue,
                         std::shared_ptr<std::atomic<bool>> sends_at_once, std::string physical_key,
                         std::shared_ptr<TransportCounters> counters,
                         std::shared_ptr<durable::DurableStore> store,
                         std::chrono::milliseconds fail_fast_hold,
                         std::shared_ptr<SpoolerCancelKeeper> cancel_keeper,
                         std::shared_ptr<StatusAnswers> status_answers) {
    WorkerConnections connections;
    connections.fail_fast_hold = fail_fast_hold;
    connections.tcp.status_answers = std::move(status_answers);
    connections.keep_spooler_cancel = [cancel_keeper](const SpoolerCancel& cancel) {
        cancel_keeper->keep(cancel);
    };
    // Right after a job the next one often follows at once (a batch, a box label after its
    // pack): the worker looks for it briefly before it sleeps.
    bool delivered = false;
    while (!stop.stop_requested()) {
        // An empty result leads back to the stop check through the continue below, so an idle
        // worker notices a stop request without a job having to arrive.
        auto message = queue->pop_for(kWorkerIdleWake,
                                      delivered ? kNextJobSpin : std::chrono::microseconds::zero());
        delivered = message.has_value();
        if (!message) continue;
        // Lowered for each message taken, also for one pushed without a claim. While this delivery
        // runs, a new label would have to wait behind it, so claim_sending_at_once must answer
        // false.
        sends_at_once->store(false);
        // Pairs with the increment in push. From here until the delivery returns, the job counts
        // as active instead of queued.
        counters->queued_now.fetch_sub(1);
        counters->active_now.fetch_add(1);
        PrintOutcome outcome =
            deliver_print_job(connections, *message, physical_key, *counters, *store);
        // The counters are settled before the completion is sent, so a caller that has its answer
        // already finds this job counted as finished and no longer active.
        counters->active_now.fetch_sub(1);
        count_outcome(*counters, *message, outcome);
        // Worked out before the send below moves the outcome away. It needs both a failed outcome
        // and the connection's own note that queries went unanswered.
        const bool unanswered = !outcome && connections.tcp.unanswered;
        // Raised before the answer goes, so the caller's next label finds it. A job pushed
        // between the look at the queue and the claim puts one delivery before the claimed
        // one, no more: the flag is raised again only after a delivery.
        sends_at_once->store(outcome && connections.tcp.socket && connections.tcp.keep_open &&
                             queue->empty());
        message->completion.send(std::move(outcome));
        // A printer known to answer that left a label's queries unanswered is told once, after
        // the label's own outcome: its labels cannot be confirmed until a printer check finds
        // how it answers now.
        if (unanswered && connections.tcp.status_answers &&
            connections.tcp.status_answers->fell_silent(message->config))
            emit_status_answers_lost(*message->sink, message->config);
    }
    // Nothing is delivered after this point. A flag left raised would let a caller still holding
    // this worker's map entry claim a delivery that cannot happen.
    sends_at_once->store(false);
    tcp::close_tcp_connection(connections.tcp);
    connections.serial.close();
    // Closing refuses later sends ("printer worker is disconnected"), so nothing can slip in
    // after the drain below.
    for (auto& message : queue->close()) {
        // Each drained message was counted by push and never reached the loop, so both counters
        // are settled here: three jobs left over lower queued_now by 3 and raise failed_jobs by 3.
        counters->queued_now.fetch_sub(1);
        counters->failed_jobs.fetch_add(1);
        const std::string error = "printer worker stopped during reconfiguration";
        if (message.durable_job_id) {
            // A row left "queued" is picked up again by the next start's recovery, one left
            // "sending" is found uncertain there.
            (void)durable::mark_terminal(*store, *message.durable_job_id, recorded_state(message),
                                         durable::JobState::Failed, error);
            emit_durable_job_update(*message.sink, message.durable_job_id,
                                    durable::JobState::Failed, error);
        }
        // The job never reached deliver_print_job, so its caller gets a plain failure and not the
        // unconfirmed outcome that wait_delivery makes of a timeout or a lost channel.
        message.completion.send(common::fail(error));
    }
}

// Only signals and does not wait. The lock is needed because stop_worker empties the thread slot;
// once that has happened this does nothing.
void request_stop(PrinterWorker& worker) {
    std::lock_guard lock(worker.thread_mutex);
    if (worker.thread) worker.thread->request_stop();
}

// The thread is moved out under the lock but joined without it, so a long last delivery does not
// block others that need thread_mutex. Of two callers, the second finds the slot empty and returns
// at once, possibly before the first one's join is done.
void stop_worker(PrinterWorker& worker) {
    request_stop(worker);
    std::optional<std::jthread> thread;
    {
        std::lock_guard lock(worker.thread_mutex);
        thread = std::exchange(worker.thread, std::nullopt);
    }
    if (thread && thread->joinable()) thread->join();
}

// Takes the list by value, so its pointers keep the workers alive until they are joined. With
// three workers that each need 2 seconds to finish, signalling all of them first makes the whole
// stop take about 2 seconds instead of 6.
void stop_workers(std::vector<std::shared_ptr<PrinterWorker>> workers) {
    for (auto& w : workers) request_stop(*w);  // let them all finish in parallel
    for (auto& w : workers) stop_worker(*w);
}

enum class QueueRefusal { none, full, disconnected };

// The counter goes up before the push because the worker may take the message and lower the
// counter before try_push even returns; counting afterwards could bring it below zero. Both
// refusals take the increment back. A refused message is gone when this returns, so the caller
// must report the failure itself.
QueueRefusal push(PrinterWorker& worker, TransportCounters& counters, PrintJobMessage message) {
    counters.queued_now.fetch_add(1);
    switch (worker.queue->try_push(std::move(message))) {
        case JobQueue::Push::queued:
            return QueueRefusal::none;
        case JobQueue::Push::full:
            counters.queued_now.fetch_sub(1);
            return QueueRefusal::full;
        // The worker has closed its queue on the way out, so this message would find nobody to
        // deliver it.
        case JobQueue::Push::closed:
            break;
    }
    counters.queued_now.fetch_sub(1);
    return QueueRefusal::disconnected;
}

// Meant for an actual refusal: anything other than full, none included, gives the disconnected
// text.
std::string refusal_text(QueueRefusal r) {
    return r == QueueRefusal::full
               ? fmt::format("printer queue is full (capacity {})", kQueueCapacityPerPrinter)
               : std::string("printer worker is disconnected");
}

// Does nothing for a job without a durable row. The recorded argument must tell how the row was
// written, since it decides which earlier state mark_terminal is given. The event goes out even
// when the row could not be updated.
void fail_durable(PrinterTransportState& state, common::RuntimeEventSink& sink,
                  const std::optional<std::string>& job_id, durable::RecordAs recorded,
                  const std::string& error) {
    if (!job_id) return;
    // A row left "queued" is picked up again by the next start's recovery, one left "sending"
    // is found uncertain there.
    (void)durable::mark_terminal(state.store(), *job_id,
                                 recorded == durable::RecordAs::sending ? durable::JobState::Sending
                                                                        : durable::JobState::Queued,
                                 durable::JobState::Failed, error);
    emit_durable_job_update(sink, job_id, durable::JobState::Failed, error);
}

}  // namespace

// Members are initialised in the order the class declares them, so store_ has to be declared ahead
// of cancel_keeper_, which is built from the member and not from the parameter that was moved
// away.
PrinterTransportState::PrinterTransportState(std::shared_ptr<durable::DurableStore> store,
                                             std::chrono::milliseconds fail_fast_hold)
    : store_(std::move(store)),
      counters_(std::make_shared<TransportCounters>()),
      fail_fast_hold_(fail_fast_hold),
      cancel_keeper_(std::make_shared<SpoolerCancelKeeper>(store_)) {
    // A row that cannot be read or kept only costs a question before the printer's next label.
    if (auto kept = durable::kept_status_answers(*store_))
        for (const auto& [key, settings] : *kept) status_answers_->restore(key, settings);
    // Installed after the stored rows are restored, so no writer is attached while they are read
    // back. Each callback holds its own pointer to the store, which therefore lasts as long as the
    // callbacks do.
    status_answers_->keep_with(
        {.keep =
             [store = store_](const std::string& key, const std::string& settings) {
                 (void)durable::keep_status_answer(*store, key, settings);
             },
         .forget =
             [store = store_](const std::string& key) {
                 (void)durable::forget_status_answer(*store, key);
             }});
}

// The workers go first because a delivery may still hand a spooler cancel to the keeper through
// keep_spooler_cancel. Once they are joined, no worker can call it any more.
PrinterTransportState::~PrinterTransportState() {
    stop_all_workers(*this);
    cancel_keeper_->stop();
}

// A store that cannot be opened gives its error and no state at all. No printer worker starts
// here; each one starts with the first job handed over for its key.
common::Result<SharedTransportState> init_transport_state(
    const std::filesystem::path& db_path, std::chrono::milliseconds fail_fast_hold) {
    auto store = durable::open_store(db_path);
    if (!store) return std::unexpected(store.error());
    return std::make_shared<PrinterTransportState>(std::move(*store), fail_fast_hold);
}

// The hash gives a short name of even length however long the key is. Two keys may share a hash
// without being mixed up, because workers are looked up by the full key.
std::string worker_thread_name(std::string_view physical_key) {
    return "morvenkast-printer-" + hex_lower(fnv1a32(physical_key), 8);
}

// Lookup, limit check and start happen under one lock; otherwise two callers with the same new key
// could each start a thread for one device. The worker enters the map only after its thread has
// started, so a failed start leaves no entry and the next call tries again.
common::Result<std::shared_ptr<PrinterWorker>> ensure_worker(PrinterTransportState& state,
                                                             const std::string& physical_key) {
    std::lock_guard lock(state.workers_mutex);
    if (auto it = state.workers.find(physical_key); it != state.workers.end()) return it->second;
    // Reached only for a key that has no worker, so known printers keep working at the limit. The
    // rejection is counted here because hand_off_to_worker counts only what the queue refuses.
    if (state.workers.size() >= kMaxWorkers) {
        state.counters()->rejected_jobs.fetch_add(1);
        return common::fail(fmt::format("printer worker limit reached ({})", kMaxWorkers));
    }
    auto worker = std::make_shared<PrinterWorker>();
    worker->queue = std::make_shared<JobQueue>(kQueueCapacityPerPrinter);
    // The thread gets copies of the shared pointers and of the key, never the PrinterWorker or the
    // transport state. The worker owns its thread, so a pointer back to the worker would keep both
    // alive for good.
    auto thread = platform::thread::start_worker(
        worker_thread_name(physical_key),
        [queue = worker->queue, sends_at_once = worker->sends_at_once, physical_key,
         counters = state.counters(), store = state.store_handle(), hold = state.fail_fast_hold(),
         keeper = state.cancel_keeper(),
         answers = state.status_answers()](std::stop_token stop) mutable {
            printer_worker_main(std::move(stop), std::move(queue), std::move(sends_at_once),
                                std::move(physical_key), std::move(counters), std::move(store),
                                hold, std::move(keeper), std::move(answers));
        });
    if (!thread) return common::fail("failed to start printer worker", thread.error());
    worker->thread = std::move(*thread);
    state.workers.emplace(physical_key, worker);
    return worker;
}

// Returns as soon as the job is queued; the result is collected later with wait_delivery. When the
// job cannot be queued, its durable row is marked failed before the error is returned, so the
// caller need not do that again.
common::Result<PendingDelivery> hand_off_to_worker(
    PrinterTransportState& state, const SharedSink& sink, const PrinterDeviceConfig& config,
    PrintAction action, const std::string& physical_key,
    const std::optional<std::string>& durable_job_id, durable::RecordAs recorded) {
    auto& counters = *state.counters();
    // Probes open connections; only print jobs are reported as delivered or failed.
    const bool reported = !std::holds_alternative<ProbeAction>(action);
    auto worker = ensure_worker(state, physical_key);
    if (!worker) {
        fail_durable(state, *sink, durable_job_id, recorded, worker.error().text);
        return std::unexpected(worker.error());
    }
    // The deadline is fixed before the job is queued, so time spent behind other jobs uses up the
    // same allowance as the delivery itself.
    PendingDelivery pending{.printer_id = config.id,
                            .physical_key = physical_key,
                            .deadline = Clock::now() + kOutcomeWait,
                            .events = sink,
                            .reported = reported};
    // The action is moved into the message here, which is why the probe test above has to come
    // first. The message holds the sending end of the completion, and the pending delivery keeps
    // the receiving end.
    PrintJobMessage message{sink,
                            config,
                            std::move(action),
                            durable_job_id,
                            Clock::now(),
                            pending.completion.sender(),
                            recorded == durable::RecordAs::sending};
    if (auto refused = push(**worker, counters, std::move(message));
        refused != QueueRefusal::none) {
        const std::string error = refusal_text(refused);
        counters.rejected_jobs.fetch_add(1);
        fail_durable(state, *sink, durable_job_id, recorded, error);
        if (reported) log_delivery_result(*sink, config.id, physical_key, common::fail(error));
        return common::fail(error);
    }
    // Counts accepted jobs only: of five hand-offs to a running worker where one meets a full
    // queue, submitted_jobs rises by 4 and rejected_jobs by 1.
    counters.submitted_jobs.fetch_add(1);
    return pending;
}

// Consumes the pending delivery, so its outcome is collected and logged once. Giving up here does
// not recall the job from the worker.
PrintOutcome wait_delivery(PendingDelivery pending) {
    // A caller that comes after the deadline waits for zero time, not a negative one. What remains
    // is rounded up to whole milliseconds, so 0.4 ms left becomes a wait of 1 ms and not of none.
    const auto left = std::max(pending.deadline - Clock::now(), Clock::duration::zero());
    auto [wait, value] =
        pending.completion.wait_for(std::chrono::ceil<std::chrono::milliseconds>(left));
    // Either way the worker may still hold the job, and may send it: the label may be on paper.
    PrintOutcome outcome = wait == OneShot<PrintOutcome>::Wait::ready ? std::move(*value)
                           : wait == OneShot<PrintOutcome>::Wait::dropped
                               ? delivery_unconfirmed("printer completion channel disconnected")
                               : delivery_unconfirmed(kCompletionTimedOut);
    if (pending.reported)
        log_delivery_result(*pending.events, pending.printer_id, pending.physical_key, outcome);
    return outcome;
}

// The blocking form: hand off, then wait on the calling thread. A job that could not be queued
// returns its error without waiting, its durable row already dealt with by hand_off_to_worker.
PrintOutcome dispatch_to_worker(PrinterTransportState& state, const SharedSink& sink,
                                const PrinterDeviceConfig& config, PrintAction action,
                                const std::string& physical_key,
                                const std::optional<std::string>& durable_job_id,
                                durable::RecordAs recorded) {
    auto pending = hand_off_to_worker(state, sink, config, std::move(action), physical_key,
                                      durable_job_id, recorded);
    if (!pending) return std::unexpected(pending.error());
    return wait_delivery(std::move(*pending));
}

// True means the caller has taken the worker's raised flag. The exchange reads and lowers it in
// one step, so of two callers arriving together one gets true and the other false. The earlier
// tests return before touching the flag, and a printer without a worker gives false without
// starting one.
bool claim_sending_at_once(PrinterTransportState& state, const PrinterDeviceConfig& config,
                           const std::string& physical_key, const PrintAction& action) {
    if (config.connection != "tcp" || !std::holds_alternative<RawAction>(action)) return false;
    // A printer whose answering is not known yet is asked before its label (seconds, for one
    // that never answers): its job waits "queued" meanwhile.
    if (status_command(config.protocol) && !state.status_answers()->known(config)) return false;
    std::lock_guard lock(state.workers_mutex);
    const auto it = state.workers.find(physical_key);
    return it != state.workers.end() && it->second->sends_at_once->exchange(false);
}

// Picks the thread that asks. A serial printer with a worker is asked through that worker's queue,
// because the worker may hold the port open; in the other cases the calling thread asks by itself
// and does not wait for queued jobs.
common::Result<PrinterStatusReport> query_printer_status(PrinterTransportState& state,
                                                         const SharedSink& sink,
                                                         const PrinterDeviceConfig& config,
                                                         StatusWait patience) {
    const std::string key = physical_key(config);
    auto direct = [&]() -> common::Result<PrinterStatusReport> {
        const bool before_label = patience == StatusWait::before_label;
        // The delivery of a label meanwhile takes this question's answer for its own.
        class InFlight {
          public:
            InFlight(StatusAnswers& answers, const PrinterDeviceConfig& config)
                : answers_(answers), config_(config) {
                answers_.asking(config_);
            }
            // Ends the question on each way out of the lambda, a failed ask included. Unless an
            // answer was stored in found, it reports none.
            ~InFlight() { answers_.asked(config_, found); }
            InFlight(const InFlight&) = delete;
            InFlight& operator=(const InFlight&) = delete;
            StatusAnswering found = StatusAnswering::none;

          private:
            StatusAnswers& answers_;
            const PrinterDeviceConfig& config_;
        };
        // Stays empty for a poll, so only a question asked ahead of a label is announced to the
        // deliveries. It is declared before the ask so that it outlives all the recording below.
        std::optional<InFlight> in_flight;
        if (before_label) in_flight.emplace(*state.status_answers(), config);
        // The chip's poll of a printer known to answer in a rhythm that cannot prove a label
        // asks only what that rhythm answers: one query, for its state.
        const auto asking = !before_label && state.status_answers()->answers_unprovably(config)
                                ? status::TcpAsking::one_query
                                : status::TcpAsking::as_behind_label;
        auto asked = status::ask_status(
            config, before_label ? tcp::kTcpStatusWait : status::kStatusReadTimeout, asking);
        // The question in flight ends here with found still at none, and nothing is recorded about
        // how the printer answers.
        if (!asked) return common::fail(asked.error().message);
        auto* report = &asked->report;
        if (in_flight && report->status_answers)
            in_flight->found = status_answering(*report->status_answers);
        // Answers that prove labels show the printer gives them; a poll's short wait left
        // unanswered shows nothing (busy, waking, still starting); a printer check's longer
        // wait finds answers that cannot prove a label, or makes a silent printer one to ask
        // again before its next label.
        if (report->status_answers) {
            state.status_answers()->record(config, status_answering(*report->status_answers),
                                           patience == StatusWait::before_label
                                               ? StatusAnswers::Asker::check
                                               : StatusAnswers::Asker::poll);
            // The amount is passed on only when something arrived, so a silent printer does not
            // record a size of zero.
            if (asked->answer_bytes > 0)
                state.status_answers()->answers_in(config, asked->answer_bytes);
        }
        // Told before the question in flight ends: the label waiting for it reads it.
        if (report->status_answers || asking == status::TcpAsking::one_query)
            if (const auto said = status::said_in_report(*report))
                state.status_answers()->said(config, *said);
        return *report;
    };
    if (config.connection != "serial") return direct();
    std::shared_ptr<PrinterWorker> worker;
    {
        // One lookup under one lock; a status query never starts a worker.
        std::lock_guard lock(state.workers_mutex);
        if (auto it = state.workers.find(key); it != state.workers.end()) worker = it->second;
    }
    if (!worker) return direct();  // nobody holds the port open
    OneShot<PrintOutcome> completion;
    PrintJobMessage message{sink,         config,       StatusAction{},
                            std::nullopt, Clock::now(), completion.sender()};
    // A refusal is returned as an error but not added to rejected_jobs, just as count_outcome
    // leaves status questions out of the job counters.
    if (auto refused = push(*worker, *state.counters(), std::move(message));
        refused != QueueRefusal::none)
        return common::fail(refusal_text(refused));
    auto [wait, value] = completion.wait_for(kOutcomeWait);
    // A timeout and a lost channel get the same plain error. Unlike in wait_delivery, no label can
    // have been printed by this message, so nothing has to be called unconfirmed.
    if (wait != OneShot<PrintOutcome>::Wait::ready)
        return common::fail("printer job completion timed out");
    if (!*value) return std::unexpected(value->error());
    // The outcome type is shared with print jobs, which need no report, so a success alone does
    // not prove that one is there.
    if (!(*value)->status_report)
        return common::fail("printer status report missing from transport response");
    return *(*value)->status_report;
}

// Settings that do not parse return their error before any printer is asked. Events raised along
// the way go to a null sink, so the caller learns the result from the return value alone.
common::Result<PrinterStatusReport> query_status_for_config_json(PrinterTransportState& state,
                                                                 const json::Json& value) {
    auto config = parse_device_config(value);
    if (!config) return std::unexpected(config.error());
    return query_printer_status(state, std::make_shared<common::NullEventSink>(), *config);
}

// The lock covers only taking the thread out; the wait for it happens as the function returns,
// with recovery_mutex free again. Without a running recovery, or on a second call, there is
// nothing to wait for.
void stop_recovery(PrinterTransportState& state) {
    std::optional<std::jthread> recovery;
    {
        std::lock_guard lock(state.recovery_mutex);
        recovery = std::exchange(state.recovery, std::nullopt);
    }
    // The jthread's destructor asks it to stop and waits.
}

// The map is emptied under the lock and the threads are joined after it is released, so other
// users of the map are not held up by a last delivery. A job handed over later would start a new
// worker.
void stop_all_workers(PrinterTransportState& state) {
    // The recovery first: while it runs it may start a worker for its next job.
    stop_recovery(state);
    std::vector<std::shared_ptr<PrinterWorker>> taken;
    {
        std::lock_guard lock(state.workers_mutex);
        for (auto& [_, w] : state.workers) taken.push_back(w);
        state.workers.clear();
    }
    stop_workers(std::move(taken));
}

// Stops the workers whose printer is no longer in the settings and starts none. With workers for A
// and B and settings naming B and C, A is stopped, B runs on untouched and C gets its worker with
// its first job. Entries that do not parse keep nothing, and settings that are neither an object
// nor an array stop every worker.
void retain_configured_workers(PrinterTransportState& state, const json::Json& settings) {
    std::set<std::string> keep;
    std::vector<PrinterDeviceConfig> configs;
    if (settings.is_object() || settings.is_array())
        for (const auto& value : settings)
            if (auto config = parse_device_config(value)) {
                keep.insert(physical_key(*config));
                configs.push_back(std::move(*config));
            }
    // What was learned of a printer holds for the settings it was learned under only.
    state.status_answers()->keep_only(configs);
    std::vector<std::shared_ptr<PrinterWorker>> taken;
    {
        std::lock_guard lock(state.workers_mutex);
        for (auto it = state.workers.begin(); it != state.workers.end();) {
            if (keep.contains(it->first)) {
                ++it;
                continue;
            }
            // The pointer is copied before the entry is erased, so the worker lives until it is
            // joined below. Erasing gives the next position, since the old iterator is no longer
            // valid.
            taken.push_back(it->second);
            it = state.workers.erase(it);
        }
    }
    stop_workers(std::move(taken));
}

// Each counter is read by itself, so the figures need not belong to one moment. A job caught
// between leaving the queue and becoming active shows in neither queuedNow nor activeNow.
TransportSummary transport_summary(PrinterTransportState& state) {
    TransportSummary s;
    {
        std::lock_guard lock(state.workers_mutex);
        s.worker_count = state.workers.size();
    }
    const auto& c = *state.counters();
    s.queued_now = c.queued_now.load();
    s.active_now = c.active_now.load();
    s.submitted_jobs = c.submitted_jobs.load();
    s.completed_jobs = c.completed_jobs.load();
    s.failed_jobs = c.failed_jobs.load();
    s.rejected_jobs = c.rejected_jobs.load();
    s.bytes_sent = c.bytes_sent.load();
    s.reconnects = c.reconnects.load();
    s.tcp_jobs = c.tcp_jobs.load();
    s.serial_jobs = c.serial_jobs.load();
    s.spooler_jobs = c.spooler_jobs.load();
    s.driver_bitmap_jobs = c.driver_bitmap_jobs.load();
    s.driver_page_jobs = c.driver_page_jobs.load();
    s.deduplicated_jobs = c.deduplicated_jobs.load();
    s.idempotency_conflicts = c.idempotency_conflicts.load();
    s.uncertain_jobs = c.uncertain_jobs.load();
    return s;
}

// Mixes the live counters with fixed limits and abilities, so a reader can compare, for example,
// workerCount with maxWorkers. The ordered object keeps the keys in the order they are assigned
// here.
json::OrderedJson transport_summary_json(const TransportSummary& s) {
    json::OrderedJson j = json::OrderedJson::object();
    j["workerCount"] = s.worker_count;
    j["queuedNow"] = s.queued_now;
    j["activeNow"] = s.active_now;
    j["submittedJobs"] = s.submitted_jobs;
    j["completedJobs"] = s.completed_jobs;
    j["failedJobs"] = s.failed_jobs;
    j["rejectedJobs"] = s.rejected_jobs;
    j["bytesSent"] = s.bytes_sent;
    j["reconnects"] = s.reconnects;
    j["queueCapacityPerPrinter"] = kQueueCapacityPerPrinter;
    j["maxWorkers"] = kMaxWorkers;
    j["maxJobBytes"] = kMaxJobBytes;
    // This and the next three values are literals written here, not taken from the summary or from
    // a named constant.
    j["connectTimeoutMs"] = 3000;
    j["writeTimeoutMs"] = 3000;
    j["idleCloseMs"] = 400;
    j["breakerMs"] = 5000;
    j["tcpJobs"] = s.tcp_jobs;
    j["serialJobs"] = s.serial_jobs;
    j["spoolerJobs"] = s.spooler_jobs;
    j["driverBitmapJobs"] = s.driver_bitmap_jobs;
    j["driverPageJobs"] = s.driver_page_jobs;
    j["deduplicatedJobs"] = s.deduplicated_jobs;
    j["idempotencyConflicts"] = s.idempotency_conflicts;
    j["uncertainJobs"] = s.uncertain_jobs;
    j["idempotencyTtlMs"] = kIdempotencyTtl.count();
    j["maxIdempotencyEntries"] = kMaxIdempotencyEntries;
    // A braced list of plain strings becomes a JSON array, also with just two entries as in the
    // next line; it would become an object only if each element were itself a pair starting with a
    // string.
    j["supportedConnections"] = {"tcp", "serial", "windows_driver"};
    j["supportedPrintTargets"] = {"label-roll", "page-sheet"};
    j["availableBackends"] = {"zpl-hybrid",  "tspl-hybrid",       "zpl-bitmap",
                              "epl-raster",  "cpcl-raster",       "dpl-raster",
                              "sbpl-raster", "windows-gdi-label", "windows-gdi-page"};
    return j;
}

}  // namespace printer
