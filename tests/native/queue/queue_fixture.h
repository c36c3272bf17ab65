#pragma once
// Durable print jobs for the queue tests: registered in a real durable store, in the state a
// test needs, for a raw ZPL label to a TCP printer on 127.0.0.1.

#include "core/printer/durable/store.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace queue_test {

// A raw job for the TCP printer on 127.0.0.1:`port`; its id, or an empty text on failure. A
// `size` above the label's own length pads it with a comment field to that many bytes, for a
// job too large for the socket buffers between the station and a printer that reads nothing.
// `key` is the job's idempotency key, as a pack label's "native-pack:<pack id>".
std::string register_label_job(printer::durable::DurableStore& store, std::uint16_t port,
                               const std::string& label, std::size_t size = 0,
                               std::optional<std::string> key = std::nullopt);

// Moves a queued job to `target` the way a delivery would (failed: never sent; uncertain: sent
// without an answer; accepted: printed). False when the store refused.
bool move_job(printer::durable::DurableStore& store, const std::string& job_id,
              printer::durable::JobState target);

}  // namespace queue_test
