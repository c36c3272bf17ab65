#pragma once
// Serial ports, opened by name (a device path such as /dev/ttyUSB0) with the line settings a
// scale or printer needs. Built on the kernel's termios2 interface, so any speed works,
// including those without a B-constant, and pseudo-terminals behave like real ports (the tests
// use socat pairs as scales and printers).
//
// A port is opened exclusively, as Windows does with COM ports: a second open of the same
// port, from this or another program, fails with an error of kind access_denied whose text
// says "access denied". The kernel's exclusive-tty flag is set as well as an advisory lock,
// because the flag alone does not stop a privileged process.
//
// One SerialPort belongs to one thread at a time; it is closed when destroyed.
//
// Port listing comes from libserialport, which knows the USB identity of adapters.

#include "platform/io/io_error.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::serial {

enum class Parity { none, even, odd };
enum class FlowControl { none, hardware, software };

struct PortSettings {
    std::uint32_t baud_rate = 9600;
    std::uint8_t data_bits = 8;  // 5..8
    Parity parity = Parity::none;
    std::uint8_t stop_bits = 1;  // 1 or 2
    FlowControl flow_control = FlowControl::none;
    std::chrono::milliseconds timeout{1000};  // for reads and for each wait of a write
};

class SerialPort {
  public:
    // Errors carry the system's cause only (the caller adds its own context): "No such file
    // or directory (os error 2)", "access denied: port is open in another program", ...
    static io::IoResult<SerialPort> open(const std::string& path, const PortSettings& settings);

    SerialPort(SerialPort&& other) noexcept;
    SerialPort& operator=(SerialPort&& other) noexcept;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
    ~SerialPort();

    // Waits up to the time-out for data and returns what has arrived (at least one byte, at
    // most buffer.size()). No byte within the time-out: an error of kind timed_out. A device
    // that went away (adapter unplugged, far end of a pseudo-terminal closed): kind
    // disconnected.
    io::IoResult<std::size_t> read(std::span<std::uint8_t> buffer);
    // Writes every byte, waiting up to the time-out each time the line does not accept more.
    // On failure the error's bytes_done says how many bytes were written.
    io::IoResult<void> write_all(std::span<const std::uint8_t> bytes);
    // Waits until everything written has left the port.
    io::IoResult<void> flush();
    // Drops bytes received but not yet read.
    io::IoResult<void> discard_input();

    void set_timeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    std::chrono::milliseconds timeout() const { return timeout_; }
    io::IoResult<void> set_dtr(bool on);
    io::IoResult<void> set_rts(bool on);

    const std::string& path() const { return path_; }
    int native_handle() const { return fd_; }

  private:
    SerialPort(int fd, std::string path, std::chrono::milliseconds timeout)
        : fd_(fd), path_(std::move(path)), timeout_(timeout) {}
    void close();

    int fd_ = -1;
    std::string path_;
    std::chrono::milliseconds timeout_;
};

enum class Transport { native, usb, bluetooth, pci };

struct PortInfo {
    std::string path;
    Transport transport = Transport::native;
    std::optional<std::uint16_t> vendor_id, product_id;               // USB only
    std::optional<std::string> manufacturer, product, serial_number;  // USB, when the device says
};

// The serial ports the system knows, in its own order. Errors carry libserialport's message.
platform::Result<std::vector<PortInfo>> list_ports();

}  // namespace platform::serial
