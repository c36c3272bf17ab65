#pragma once
// What a printer worker does with one job: move its durable job to "sending", refuse work for
// 5 s after the printer failed (fail-fast), send over TCP, serial or the spooler, build the
// receipt and record the result. A job whose bytes may have reached the printer is left
// "uncertain": the printer may hold it, so only the operator decides to send it again. A job
// of which not one byte left the station (refused connection, fail-fast, a spooler that took
// nothing) is "failed" with its cause. Runs on the worker's thread only; the connections and
// the fail-fast deadline belong to it.

#include "core/printer/durable/store.h"
#include "core/printer/model/counters.h"
#include "core/printer/serial/serial_transport.h"
#include "core/printer/spooler/spooler.h"
#include "core/printer/tcp/tcp_transport.h"
#include "core/printer/transport_state.h"

#include <chrono>
#include <optional>
#include <string>

namespace printer {

struct WorkerConnections {
    tcp::TcpPrinterConnection tcp;
    serial::SerialPrinterConnection serial;
    std::optional<std::chrono::steady_clock::time_point> fail_fast_until;
    std::chrono::milliseconds fail_fast_hold = kBreaker;
    // Where a system-printer job given up on goes when the spooler did not confirm its cancel.
    spooler::KeepCancel keep_spooler_cancel;
};

PrintOutcome deliver_print_job(WorkerConnections& connections, const PrintJobMessage& message,
                               const std::string& worker_key, TransportCounters& counters,
                               durable::DurableStore& store);

// Before the first label of a run to a TCP printer whose language has a status query: asks it
// once on a connection of its own, waiting as long as for the answer behind a label, and
// records whether it answers, so that even that first label is proved by the printer's answer
// behind it rather than by its TCP. Every print road goes through the printer workers, which
// call it before each TCP label; a printer known to answer (from this run's polls or an
// earlier run, under the same settings) or asked here before in this run is not asked again.
// While a screen's question before the printer's first label is in flight (query_printer_status
// with StatusWait::before_label), its answer is awaited and taken instead of asking again.
void learn_status_answers(StatusAnswers& answers, const PrinterDeviceConfig& config);

// Opens or reuses the worker's serial port: 0 bytes, 1 attempt, reused when it was open.
TransportResult<SendResult> probe_serial_connection(serial::SerialPrinterConnection& connection,
                                                    const PrinterDeviceConfig& config);

}  // namespace printer
