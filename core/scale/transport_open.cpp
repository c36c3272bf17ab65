/*
 * Opens the serial or TCP line to a scale and returns it ready to use, or an error naming the step
 * that failed. Nothing is retried here; the caller decides when to try again. The short I/O
 * time-outs matter to the worker, whose loop looks at its stop request and its timers only between
 * reads.
 */
#include "core/scale/transport_open.h"

#include "core/scale/worker.h"

namespace scale {

platform::serial::PortSettings serial_line_settings(const ScaleProtocol& row,
                                                    std::uint32_t baud_rate) {
    platform::serial::PortSettings settings;
    settings.baud_rate = baud_rate;
    // A value of 7 is kept, while 0 or 9 falls back to 8.
    settings.data_bits = (row.data_bits >= 5 && row.data_bits <= 8) ? row.data_bits : 8;
    // In a row, 1 means even and 2 means odd; other values mean no parity.
    settings.parity = row.parity == 1   ? platform::serial::Parity::even
                      : row.parity == 2 ? platform::serial::Parity::odd
                                        : platform::serial::Parity::none;
    settings.stop_bits = row.stop_bits == 2 ? 2 : 1;
    settings.flow_control = platform::serial::FlowControl::none;
    settings.timeout = kScaleIoTimeout;
    return settings;
}

common::Result<platform::serial::SerialPort> open_serial_scale(const std::string& path,
                                                               const ScaleProtocol& row,
                                                               std::uint32_t baud_rate) {
    auto port = platform::serial::SerialPort::open(path, serial_line_settings(row, baud_rate));
    if (!port) return common::fail("serial open " + path, port.error().text);
    // A port without modem lines (a pseudo-terminal) is fine.
    (void)port->set_dtr(true);
    (void)port->set_rts(true);
    return std::move(*port);
}

common::Result<platform::net::TcpSocket> connect_tcp_scale(const std::string& host,
                                                           std::uint16_t port) {
    auto address = resolve_tcp_scale(host, port);
    // The resolver's text already names the host and port, so it is passed on unchanged.
    if (!address) return std::unexpected(address.error());
    auto socket = platform::net::TcpSocket::connect(*address, kScaleConnectTimeout);
    if (!socket) return common::fail("TCP connect " + address->to_string(), socket.error().text);
    // A failure here gives up the connection, because a read without a limit could block the
    // worker and keep a stop waiting in its join.
    if (auto r = socket->set_read_timeout(kScaleIoTimeout); !r) {
        return common::fail("TCP read timeout", r.error().text);
    }
    if (auto r = socket->set_write_timeout(kScaleIoTimeout); !r) {
        return common::fail("TCP write timeout", r.error().text);
    }
    // Without it small frames only wait a little longer; the scale still reads correctly.
    (void)socket->set_no_delay(true);
    return std::move(*socket);
}

}  // namespace scale
