#pragma once
// Opening the line to a scale, shared by the worker and the connection probe so both talk to
// a scale with the same line settings and time-outs: the serial settings a protocol row asks
// for, and a TCP connection with its time-outs set. Any thread; nothing is kept.

#include "core/common/result.h"
#include "core/scale/protocols.h"
#include "platform/net/net.h"
#include "platform/serial/serial.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace scale {

inline constexpr std::chrono::milliseconds kScaleIoTimeout{100};
inline constexpr std::chrono::milliseconds kScaleConnectTimeout{2000};
// A text frame without its line end is taken as complete after this long without bytes.
inline constexpr std::chrono::milliseconds kScaleIdleFlush{25};

// The row's data bits (8 unless 5..8), parity and stop bits, no flow control, `baud_rate` and
// the scale I/O time-out.
platform::serial::PortSettings serial_line_settings(const ScaleProtocol& row,
                                                    std::uint32_t baud_rate);

// Opens `path` with the row's settings and raises DTR and RTS (many scales only talk then).
// Error: "serial open <path>: <cause>".
common::Result<platform::serial::SerialPort> open_serial_scale(const std::string& path,
                                                               const ScaleProtocol& row,
                                                               std::uint32_t baud_rate);

// Resolves (resolve_tcp_scale's errors), connects within 2 s ("TCP connect <address>:
// <cause>"), sets 100 ms read and write time-outs ("TCP read timeout: <cause>", "TCP write
// timeout: <cause>") and no-delay (its failure only delays small frames).
common::Result<platform::net::TcpSocket> connect_tcp_scale(const std::string& host,
                                                           std::uint16_t port);

}  // namespace scale
