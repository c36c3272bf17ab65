#pragma once
// The scale worker: one thread, "morvenkast-scale", that runs the built-in simulator or keeps
// a serial or TCP connection to the scale open, polls it when the protocol needs it, cuts the
// received bytes into frames, publishes readings, and reconnects after every failure with a
// pause that grows from 250 ms to 2 s. It ends only when stopped or replaced by a newer
// worker; transport problems are reported, never fatal. A polled scale that leaves its polls
// unanswered for 3 s is told as connecting again; a scale that sends only when its weight
// changes stays connected, with its last reading, while its line is open.
//
// Events through the host's sink: "scale-status" (status text), "scale-reading" (reading
// object), "scale-error" (error text, at most once per 10 s for the same text). Log lines go
// to target "scale".
//
// Called from the host's set-up and command threads; start and stop run one at a time.

#include "core/common/event_sink.h"
#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/scale/config.h"
#include "core/scale/state.h"
#include "platform/net/net.h"

#include <chrono>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

namespace scale {

// Checks `config` (see prepare_scale_config), stops the previous worker, resets the counters
// and starts a new worker. A rejected configuration leaves the running worker untouched.
common::Status start_scale_worker(ScaleState& state, std::shared_ptr<common::RuntimeEventSink> sink,
                                  const json::Json& config);
// The same for a configuration already read (as the settings module loads it).
common::Status start_scale_worker(ScaleState& state, std::shared_ptr<common::RuntimeEventSink> sink,
                                  const ScaleConfig& config);

// The disconnect command: stops the worker, stores and announces "disconnected" and logs
// "Backend scale worker disconnected". Always succeeds; the shutdown sequence uses it too.
void disconnect_scale(ScaleState& state, common::RuntimeEventSink& sink);

// Waits `duration`, or less when a stop is requested meanwhile; true when it was.
bool sleep_unless_stopped(std::stop_token stop, std::chrono::milliseconds duration);

// The first address `host`:`port` resolves to. Errors: "failed to resolve TCP scale
// <host>:<port>: <cause>", "TCP scale address <host>:<port> resolved to no endpoints".
common::Result<platform::net::Endpoint> resolve_tcp_scale(const std::string& host,
                                                          std::uint16_t port);

// What the operator is told about a failed serial connection: "serial_access_denied|<port>"
// when the port is busy or forbidden, "serial_not_found|<port>" when it does not exist,
// otherwise the failure text itself.
std::string classify_serial_failure(std::string_view failure, std::string_view port);

}  // namespace scale
