#pragma once
// The one entry of every print into delivery. A job that carries an idempotency key is
// printed at most once per physical printer: it is matched first in the in-memory cache
// (which also makes concurrent repeats wait for the first attempt), then in the durable table.
// A new job is registered durably ("queued") before it is handed to its printer's worker, and
// the caller blocks until the outcome is known (a receipt or an error text).

#include "core/printer/transport_state.h"

namespace printer {

PrintOutcome submit_print_job(PrinterTransportState& state, const SharedSink& sink,
                              const PrinterDeviceConfig& config, PrintAction action);

// Parses the configuration and opens (or checks) the printer connection ahead of printing.
PrintOutcome submit_probe(PrinterTransportState& state, const SharedSink& sink,
                          const json::Json& config);

// Ends an in-flight cache entry with the job's outcome and wakes every waiter.
void complete_idempotency_entry(PrinterTransportState& state, const std::string& cache_key,
                                std::uint64_t fingerprint, const PrintOutcome& outcome);

}  // namespace printer
