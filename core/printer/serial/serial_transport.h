#pragma once
// Print streams to a label printer on a serial port. Each printer worker owns one
// SerialPrinterConnection: the port stays open between the worker's jobs while the physical
// key stays the same, and is closed after any write or flush failure so the next job reopens
// it. Status queries for a serial printer with a running worker go through that worker and use
// this same open port, because a port can be open only once.

#include "core/printer/model/counters.h"
#include "core/printer/model/device_config.h"
#include "core/printer/model/text.h"
#include "core/printer/model/transport_error.h"
#include "platform/serial/serial.h"

#include <chrono>
#include <optional>
#include <string>

namespace printer::serial {

inline constexpr std::chrono::milliseconds kSerialTimeout{3000};

struct SerialPrinterConnection {
    std::optional<std::string> key;
    std::optional<platform::serial::SerialPort> port;
    void close() {
        port.reset();
        key.reset();
    }
};

// 8N1, no flow control, the configured speed (9600 when absent), the given time-out.
platform::serial::PortSettings port_settings(const PrinterDeviceConfig& config,
                                             std::chrono::milliseconds timeout);

// Makes sure an open port for the configuration's physical key is held.
// Error: "serial printer open <port>@<baud>: <cause>" (never timed out).
TransportResult<void> ensure_connection(SerialPrinterConnection& conn,
                                        const PrinterDeviceConfig& config);

// Writes the whole payload and flushes it, at most two attempts (a retry only when nothing of
// the first attempt was written and the cause was no time-out).
TransportResult<SendResult> send(SerialPrinterConnection& conn, const PrinterDeviceConfig& config,
                                 const Bytes& payload, TransportCounters& counters);

}  // namespace printer::serial
