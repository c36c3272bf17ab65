#include "core/scale/probe.h"

#include "core/scale/config.h"
#include "core/scale/frame_buffer.h"
#include "core/scale/transport_open.h"

#include <fmt/format.h>

#include <array>
#include <thread>

namespace scale {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr char kSimulatorEndpoint[] = "Встроенный симулятор";
constexpr char kNotRestored[] = "рабочее подключение весов не восстановлено: ";

// One read of the probe's line: bytes, a time-out (nothing this time) or the end of the stream.
struct ProbeRead {
    std::size_t count = 0;
    bool timed_out = false;
};

using WriteRequest = std::function<common::Status(std::span<const std::uint8_t>)>;
using ReadSome = std::function<common::Result<ProbeRead>(std::span<std::uint8_t>)>;

// Polls as the row asks and reads until a frame gives a reading or the deadline passes.
common::Result<std::optional<ScaleReading>> probe_loop(std::uint64_t polling_interval_ms,
                                                       const ScaleProtocol& row,
                                                       const WriteRequest& write,
                                                       const ReadSome& read) {
    const auto deadline = Clock::now() + kProbeDeadline;
    const auto period = std::chrono::milliseconds(polling_interval_ms);
    const auto request = build_poll_request(row);
    auto next_poll = Clock::now();
    FrameBuffer buffer(row.framing);
    std::array<std::uint8_t, 4096> chunk{};
    while (Clock::now() < deadline) {
        if (row.polling_required && Clock::now() >= next_poll) {
            if (request) {
                if (auto sent = write(*request); !sent) return std::unexpected(sent.error());
            }
            next_poll = Clock::now() + period;
        }
        auto got = read(chunk);
        if (!got) return std::unexpected(got.error());
        std::vector<Frame> frames;
        if (got->count > 0) {
            frames = buffer.push(std::span(chunk.data(), got->count));
        } else if (got->timed_out) {
            const auto last = buffer.last_data_time();
            if (row.framing == ScaleFraming::text_lines && !buffer.empty() && last &&
                Clock::now() - *last >= kScaleIdleFlush) {
                frames.push_back(*buffer.take_pending());
            }
        }
        for (const auto& frame : frames) {
            if (auto reading = parse_frame(row.parser_kind, frame)) return reading;
        }
    }
    return std::optional<ScaleReading>();
}

common::Result<std::optional<ScaleReading>> probe_serial(const ScaleConfig& config,
                                                         const ScaleProtocol& row,
                                                         std::uint32_t baud_rate) {
    auto port = open_serial_scale(config.path.value_or(""), row, baud_rate);
    if (!port) return std::unexpected(port.error());
    auto write = [&port](std::span<const std::uint8_t> bytes) -> common::Status {
        if (auto w = port->write_all(bytes); !w)
            return common::fail("scale probe write", w.error().text);
        if (auto f = port->flush(); !f) return common::fail("scale probe flush", f.error().text);
        return common::ok();
    };
    auto read = [&port](std::span<std::uint8_t> into) -> common::Result<ProbeRead> {
        auto n = port->read(into);
        if (n) {
            if (*n == 0) std::this_thread::sleep_for(5ms);
            return ProbeRead{*n, false};
        }
        if (n.error().timed_out()) return ProbeRead{0, true};
        return common::fail("scale probe read", n.error().text);
    };
    return probe_loop(config.polling_interval, row, write, read);
}

std::string report_message(const ScaleProtocol& row, const std::optional<ScaleReading>& reading) {
    if (!reading) {
        return fmt::format("Транспорт открыт, но за {} мс не получен кадр протокола {}",
                           kProbeDeadline.count(), row.name);
    }
    return fmt::format("Получен кадр {}: {:.3f} {}{}", row.name, reading->weight, reading->unit,
                       reading->stable ? " · стабильно" : "");
}

common::Result<ScaleProbeReport> run_probe(const ScaleConfig& config, Clock::time_point started) {
    const ScaleProtocol& row = protocol_by_id(config.protocol_id);
    ScaleProbeReport report;
    report.connection_type = config.type;
    if (config.type == "simulator") {
        report.protocol_id = "simulator";
        report.endpoint = kSimulatorEndpoint;
        report.message = "Симулятор генерирует вес без внешнего оборудования";
        report.reading = ScaleReading{.weight = 2.5, .unit = "kg", .stable = true};
        report.frame_received = true;
        report.elapsed_ms = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
        return report;
    }
    report.protocol_id = std::string(row.id);
    common::Result<std::optional<ScaleReading>> outcome = std::optional<ScaleReading>();
    if (config.type == "tcp") {
        auto socket = connect_tcp_scale(config.host.value_or(""), config.port.value_or(0));
        if (!socket) return std::unexpected(socket.error());
        report.endpoint = socket->peer().to_string();
        outcome = probe_tcp_stream(config.polling_interval, row, *socket);
    } else {
        const std::uint32_t baud = config.baud_rate.value_or(row.default_baud_rate);
        report.endpoint =
            fmt::format("{} · {} · {}", config.path.value_or(""), baud, serial_format(row));
        outcome = probe_serial(config, row, baud);
    }
    report.elapsed_ms = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
    if (!outcome) return std::unexpected(outcome.error());
    report.reading = std::move(*outcome);
    report.frame_received = report.reading.has_value();
    report.message = report_message(row, report.reading);
    return report;
}

}  // namespace

common::Result<std::optional<ScaleReading>> probe_tcp_stream(std::uint64_t polling_interval_ms,
                                                             const ScaleProtocol& row,
                                                             platform::net::TcpSocket& socket) {
    auto write = [&socket](std::span<const std::uint8_t> bytes) -> common::Status {
        if (auto w = socket.send_all(bytes); !w)
            return common::fail("scale probe write", w.error().text);
        return common::ok();
    };
    auto read = [&socket](std::span<std::uint8_t> into) -> common::Result<ProbeRead> {
        auto n = socket.receive(into);
        if (n && *n == 0) return common::fail("TCP scale closed the probe connection");
        if (n) return ProbeRead{*n, false};
        if (n.error().timed_out()) return ProbeRead{0, true};
        return common::fail("scale probe read", n.error().text);
    };
    return probe_loop(polling_interval_ms, row, write, read);
}

common::Result<ScaleProbeReport> probe_scale_config(ScaleState& state, const json::Json& config,
                                                    const ScaleRestart& restart) {
    auto checked = prepare_scale_config(config);
    if (!checked) return std::unexpected(checked.error());
    // Only a running worker is put back; one that was stopped stays stopped.
    std::optional<ScaleConfig> previous;
    if (state.summary().worker_running) previous = state.active_config();
    state.stop_worker();

    const auto started = Clock::now();
    auto probed = run_probe(*checked, started);
    if (!previous) return probed;
    if (auto restarted = restart(scale_config_json(*previous)); !restarted) {
        if (probed)
            return common::fail(std::string("проверка завершена, но ") + kNotRestored +
                                restarted.error().text);
        return common::fail(probed.error().text + "; " + kNotRestored + restarted.error().text);
    }
    return probed;
}

}  // namespace scale
