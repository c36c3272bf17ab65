#include "core/printer/delivery.h"

#include "core/printer/events.h"
#include "core/printer/spooler/spooler.h"
#include "core/printer/status/query.h"

#include <fmt/format.h>
#include <limits>

namespace printer {

namespace {

using Clock = std::chrono::steady_clock;

// A question in flight ends within its connect and answer waits; past this it is given up on.
constexpr std::chrono::milliseconds kQuestionInFlightBound{10000};

std::uint64_t whole_ms(Clock::duration d) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

TransportResult<SendResult> send_action(WorkerConnections& c, const PrintJobMessage& m,
                                        TransportCounters& counters) {
    const auto& config = m.config;
    // A system printer's job is named by the label's job in the print store.
    const std::string_view job_key = m.durable_job_id ? *m.durable_job_id : std::string_view{};
    const std::string unsupported = "unsupported printer connection: " + config.connection;
    if (auto* raw = std::get_if<RawAction>(&m.action)) {
        if (config.connection == "tcp") {
            if (c.tcp.status_answers) learn_status_answers(*c.tcp.status_answers, config);
            return tcp::send_tcp_raw(c.tcp, config, raw->data, counters);
        }
        if (config.connection == "serial")
            return serial::send(c.serial, config, raw->data, counters);
        if (config.connection == "windows_driver")
            return spooler::print_raw(config, raw->data, spooler::kJobWait, c.keep_spooler_cancel,
                                      job_key);
        return transport_fail(unsupported);
    }
    if (auto* bmp = std::get_if<DriverBitmapAction>(&m.action))
        return spooler::print_bitmap(config, bmp->width_dots, bmp->height_dots, bmp->rows,
                                     std::nullopt, spooler::kJobWait, c.keep_spooler_cancel,
                                     job_key);
    if (auto* page = std::get_if<DriverPageAction>(&m.action))
        return spooler::print_bitmap(config, page->page.width, page->page.height, page->rows,
                                     page->page, spooler::kJobWait, c.keep_spooler_cancel, job_key);
    // Probe.
    if (config.connection == "tcp") {
        const bool reused = c.tcp.socket && c.tcp.key == physical_key(config);
        bool reconnected = false;
        if (auto s = tcp::ensure_tcp_connection(c.tcp, config, &reconnected); !s)
            return std::unexpected(s.error());
        if (reconnected) counters.reconnects.fetch_add(1);
        tcp::apply_tcp_boundary(c.tcp, config);
        return SendResult{0, 1, reused && !reconnected};
    }
    if (config.connection == "serial") return probe_serial_connection(c.serial, config);
    if (config.connection == "windows_driver") return spooler::probe(config);
    return transport_fail(unsupported);
}

std::pair<const char*, const char*> delivery_mode(const PrintJobMessage& m) {
    if (std::holds_alternative<ProbeAction>(m.action)) return {"reachable", "connect-probe"};
    if (m.config.connection == "windows_driver") return {"spooler-accepted", "windows-spooler"};
    return {"transport-accepted", "transport-write"};
}

PrintOutcome status_query(WorkerConnections& c, const PrintJobMessage& m,
                          const std::string& worker_key) {
    auto report = m.config.connection == "serial"
                      ? status::query_status_on_connection(c.serial, m.config)
                      : status::query_status(m.config);
    if (!report) return common::fail(report.error().message);
    PrintReceipt r;
    r.printer_id = m.config.id;
    r.physical_key = worker_key;
    r.bytes = 0;
    r.attempts = 1;
    r.delivery_state = "status-queried";
    r.confirmation_mode = "protocol-status";
    r.idempotency_key = m.config.job_idempotency_key;
    r.status_report = std::move(*report);
    return r;
}

}  // namespace

void learn_status_answers(StatusAnswers& answers, const PrinterDeviceConfig& config) {
    if (config.connection != "tcp" || !status_command(config.protocol)) return;
    if (answers.known(config)) return;
    // A screen's question before this printer's first label is on its way: its answer is this
    // one's, so the label never waits for two such questions one after the other. One that
    // ended before the label went is not taken: the printer may have been starting then.
    if (auto found = answers.await_question(config, kQuestionInFlightBound)) {
        answers.record(config, *found, StatusAnswers::Asker::first_label);
        return;
    }
    // As long as the answer behind a label may take: a printer busy or waking from power save
    // that answers late is still one that answers. A printer that cannot be reached now stays
    // unknown: its label fails or is judged by its TCP, and the next label asks again.
    // It is asked as behind a label, so a printer whose answers cannot prove a label is known
    // before its first one and judged by its TCP, as one that does not answer.
    auto asked = status::ask_status(config, tcp::kTcpStatusWait);
    if (!asked || !asked->report.status_answers) return;
    answers.record(config, status_answering(*asked->report.status_answers),
                   StatusAnswers::Asker::first_label);
    if (asked->answer_bytes > 0) answers.answers_in(config, asked->answer_bytes);
    if (const auto said = status::said_in_report(asked->report)) answers.said(config, *said);
}

TransportResult<SendResult> probe_serial_connection(serial::SerialPrinterConnection& connection,
                                                    const PrinterDeviceConfig& config) {
    const bool reused = connection.port && connection.key == physical_key(config);
    if (auto s = serial::ensure_connection(connection, config); !s)
        return std::unexpected(s.error());
    return SendResult{0, 1, reused};
}

PrintOutcome deliver_print_job(WorkerConnections& c, const PrintJobMessage& m,
                               const std::string& worker_key, TransportCounters& counters,
                               durable::DurableStore& store) {
    common::RuntimeEventSink& sink = *m.sink;
    const auto& job_id = m.durable_job_id;

    // A job recorded "sending" already cannot have been cancelled (only a queued job can).
    if (job_id && !m.recorded_sending) {
        auto started = durable::mark_sending(store, *job_id);
        if (!started || !*started) {
            const std::string error =
                started ? "durable print job was cancelled before sending" : started.error().text;
            durable::JobState state = durable::JobState::Cancelled;
            if (!started) {
                // The row was not moved; report what it really is. A queued job we cannot start
                // is ended "failed" so the operator sees it; a job already in another state
                // (accepted, failed, ...) keeps it and the event says so.
                if (durable::mark_terminal(store, *job_id, durable::JobState::Queued,
                                           durable::JobState::Failed, error)) {
                    state = durable::JobState::Failed;
                } else {
                    auto stored = durable::job_state(store, *job_id);
                    state = stored ? *stored : durable::JobState::Queued;
                }
            }
            emit_durable_job_update(sink, job_id, state, error);
            return common::fail(error);
        }
    }
    if (job_id) emit_durable_job_update(sink, job_id, durable::JobState::Sending, std::nullopt);

    if (std::holds_alternative<StatusAction>(m.action)) return status_query(c, m, worker_key);

    PrintOutcome outcome = [&]() -> PrintOutcome {
        const auto now = Clock::now();
        if (c.fail_fast_until && *c.fail_fast_until > now)
            return common::fail(fmt::format("printer \"{}\" unreachable (failing fast for {}ms)",
                                            printer_label(m.config),
                                            whole_ms(*c.fail_fast_until - now)));
        const auto start = now;
        // What the printer says from here on is said on this label's road.
        const std::uint64_t road = c.tcp.status_answers ? c.tcp.status_answers->said_mark() : 0;
        auto sent = send_action(c, m, counters);
        if (!sent) {
            // Only a printer that took nothing (no connection, not one byte sent) is failed
            // fast; one that took the label but answered badly behind it is reachable, and its
            // next label must be tried. A system printer's queue answers for itself at once: a
            // job it held or refused says nothing of a later one, so a repeat is always tried.
            if (!sent.error().uncertain && m.config.connection != "windows_driver")
                c.fail_fast_until = Clock::now() + c.fail_fast_hold;
            return std::unexpected(
                DeliveryError{common::Error{sent.error().message}, sent.error().uncertain});
        }
        c.fail_fast_until.reset();
        if (!sent->status_answer && std::holds_alternative<RawAction>(m.action) &&
            m.config.connection == "tcp" && c.tcp.status_answers) {
            // Its TCP took the label, which is all that proves it read it; whether it can print
            // it now is still in what it answers: a stopped printer holds the label. A stop it
            // told anywhere on the label's road (the question before its first label, the one
            // after it) counts, however late or in whatever rhythm the answers came, and so does
            // its last word when the question after the label brought no readable answer.
            StatusAnswers& answers = *c.tcp.status_answers;
            if (answers.answers_unprovably(m.config))
                if (const auto said = status::ask_after_label(m.config))
                    answers.said(m.config, *said);
            if (const auto held = answers.stopped_since(m.config, road))
                return delivery_held(*held, status::held_text(*held));
        }
        if (sent->status_answer) {
            // The printer read the label; whether it can print it now is in its answer.
            if (c.tcp.status_answers)
                if (const auto said =
                        status::said_by_answer(m.config.protocol, *sent->status_answer))
                    c.tcp.status_answers->said(m.config, *said);
            const auto answer =
                status::read_answer_behind_label(m.config.protocol, *sent->status_answer);
            if (!answer.accepted()) {
                tcp::close_tcp_connection(c.tcp);
                if (answer.hold != PrinterHold::none)
                    return delivery_held(answer.hold, answer.text);
                return delivery_unconfirmed("DELIVERY_UNCERTAIN: TCP printer write: " +
                                            answer.text + "; automatic replay suppressed");
            }
        }
        const auto [delivery, confirmation] = delivery_mode(m);
        PrintReceipt r;
        r.printer_id = m.config.id;
        r.physical_key = worker_key;
        r.bytes = sent->bytes;
        r.attempts = sent->attempts;
        r.reused_connection = sent->reused;
        r.queue_ms = whole_ms(start - m.queued_at);
        r.send_ms = whole_ms(Clock::now() - start);
        r.delivery_state = delivery;
        r.confirmation_mode = confirmation;
        r.idempotency_key = m.config.job_idempotency_key;
        return r;
    }();

    if (!job_id) return outcome;
    if (outcome) {
        outcome->durable_job_id = *job_id;
        outcome->durable_state = std::string(durable::state_text(durable::JobState::Accepted));
        if (auto s = durable::mark_accepted(store, *job_id, *outcome); s) {
            emit_durable_job_update(sink, job_id, durable::JobState::Accepted, std::nullopt);
            return outcome;
        } else {
            outcome = delivery_unconfirmed(
                "DURABLE_RECEIPT_PERSISTENCE_UNCERTAIN: transport accepted but receipt update "
                "failed: " +
                s.error().text);
        }
    }
    // Only a label that may have reached the printer is uncertain; one that never left the
    // station (refused connection, fail-fast, a queue that took nothing) failed. If this update
    // fails too the row stays "sending", which the next start turns "uncertain": never re-sent
    // on its own, so nothing prints twice.
    const auto ended =
        outcome.error().uncertain ? durable::JobState::Uncertain : durable::JobState::Failed;
    (void)durable::mark_terminal(store, *job_id, durable::JobState::Sending, ended,
                                 outcome.error().text);
    emit_durable_job_update(sink, job_id, ended, outcome.error().text);
    return outcome;
}

}  // namespace printer
