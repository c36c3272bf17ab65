/*
 * Sends a payload over the worker's held port, opening it when needed. send() calls
 * ensure_connection() before each attempt, and a failed write or flush closes the port, so the
 * next use starts from a fresh one. A second write is tried only while no byte of the job is known
 * to be written.
 */
#include "core/printer/serial/serial_transport.h"

#include <fmt/format.h>

namespace printer::serial {

namespace ps = platform::serial;

ps::PortSettings port_settings(const PrinterDeviceConfig& config,
                               std::chrono::milliseconds timeout) {
    ps::PortSettings s;
    s.baud_rate = static_cast<std::uint32_t>(config.effective_baud_rate());
    s.data_bits = 8;
    s.parity = ps::Parity::none;
    s.stop_bits = 1;
    s.flow_control = ps::FlowControl::none;
    s.timeout = timeout;
    return s;
}

TransportResult<void> ensure_connection(SerialPrinterConnection& conn,
                                        const PrinterDeviceConfig& config) {
    const std::string key = physical_key(config);
    if (conn.key == key && conn.port) return {};
    // Closed before the open, because a port can be open only once. If the open fails, key and
    // port stay empty and the next call tries again.
    conn.close();
    const std::string path = config.serial_port.value_or("");
    auto port = ps::SerialPort::open(path, port_settings(config, kSerialTimeout));
    if (!port)
        return transport_fail(fmt::format("serial printer open {}@{}: {}", path,
                                          config.effective_baud_rate(), port.error().text));
    conn.port = std::move(*port);
    conn.key = key;
    return {};
}

TransportResult<SendResult> send(SerialPrinterConnection& conn, const PrinterDeviceConfig& config,
                                 const Bytes& payload, TransportCounters& counters) {
    // Read before the loop: ensure_connection() sets the key, after which a newly opened port
    // would look reused.
    const bool reuse_candidate = conn.port && conn.key == physical_key(config);
    for (std::uint8_t attempt = 1; attempt <= 2; ++attempt) {
        if (auto s = ensure_connection(conn, config); !s) {
            if (attempt == 2) return std::unexpected(s.error());
            counters.reconnects.fetch_add(1);
            conn.close();
            continue;
        }
        auto written = conn.port->write_all(payload);
        if (written) {
            auto flushed = conn.port->flush();
            if (flushed)
                return SendResult{payload.size(), attempt, reuse_candidate && attempt == 1};
            // The whole payload was already written, so there is no second attempt, which could
            // print the label twice.
            TransportError err = transport_write_failure(flushed.error(), payload.size(), "flush",
                                                         "serial printer write");
            conn.close();
            return std::unexpected(std::move(err));
        }
        const IoError& cause = written.error();
        // A stale port that fails at 0 bytes is reopened and tried once more; 1 byte written, or a
        // time-out, ends the send.
        const bool retry = attempt == 1 && cause.bytes_done == 0 && !cause.timed_out();
        TransportError err =
            transport_write_failure(cause, cause.bytes_done, "write", "serial printer write");
        conn.close();
        if (!retry) return std::unexpected(std::move(err));
        counters.reconnects.fetch_add(1);
    }
    return transport_fail("serial printer write: no attempt left");
}

}  // namespace printer::serial
