#pragma once
// The connection check of the scale settings screen: opens the configured transport, polls
// the scale with the chosen protocol and waits up to 3.5 s for one frame the protocol's parser
// accepts. A port can be open only once, so the live worker is stopped first and started
// again afterwards with the configuration it had (not the probed one); a worker that was not
// running stays stopped. Blocks its thread for at most the name resolution, 2 s of connecting,
// 3.5 s of reading and the worker's stop and restart: call it from a worker thread.

#include "core/common/event_sink.h"
#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/scale/parse.h"
#include "core/scale/protocols.h"
#include "core/scale/state.h"
#include "platform/net/net.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace scale {

inline constexpr std::chrono::milliseconds kProbeDeadline{3500};

struct ScaleProbeReport {
    std::string connection_type;  // "serial", "tcp" or "simulator"
    std::string protocol_id;      // the row used: "generic" for an unknown id
    std::string endpoint;  // "COM3 · 9600 · 8N1", "127.0.0.1:4001", "Встроенный симулятор"
    std::string message;  // the one line shown to the operator
    std::optional<ScaleReading> reading;
    std::uint64_t elapsed_ms = 0;
    bool transport_opened = true;
    bool frame_received = false;
};

// Starts the worker again with a configuration (the runtime's restart, which also announces
// the status).
using ScaleRestart = std::function<common::Status(const json::Json& config)>;

// Errors: the configuration check's text, the transport's ("TCP connect <address>: <cause>",
// "serial open <path>: <cause>", "scale probe read: <cause>", "TCP scale closed the probe
// connection", ...), and when the earlier worker cannot be restarted "проверка завершена, но
// рабочее подключение весов не восстановлено: <cause>" (after a report) or "<probe error>;
// рабочее подключение весов не восстановлено: <cause>".
common::Result<ScaleProbeReport> probe_scale_config(ScaleState& state, const json::Json& config,
                                                    const ScaleRestart& restart);

// The read loop over a connected TCP stream: a reading, none when the deadline passed, or the
// failure text.
common::Result<std::optional<ScaleReading>> probe_tcp_stream(std::uint64_t polling_interval_ms,
                                                             const ScaleProtocol& row,
                                                             platform::net::TcpSocket& socket);

}  // namespace scale
