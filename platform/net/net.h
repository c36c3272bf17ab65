#pragma once
// TCP client sockets for the scale and the printers: resolve a host, connect with a time-out,
// read and write time-outs, no-delay, and a check whether the peer has closed an idle
// connection. Sends never raise SIGPIPE; a closed peer is an error value of kind
// disconnected. One TcpSocket belongs to one thread at a time and is closed when destroyed.

#include "platform/io/io_error.h"

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace platform::net {

// One socket address (IPv4 or IPv6) with its port.
struct Endpoint {
    sockaddr_storage address{};
    socklen_t length = 0;
    // "192.0.2.7:9100" or "[2001:db8::1]:9100"
    std::string to_string() const;
};

// Every address `host` resolves to for `port`, in the resolver's order (an empty list is a
// success). An IP literal is not looked up. Errors carry the resolver's message.
io::IoResult<std::vector<Endpoint>> resolve(const std::string& host, std::uint16_t port);

class TcpSocket {
  public:
    // Connects within `timeout`; a time-out is an error of kind timed_out, a refusal of kind
    // disconnected ("Connection refused (os error 111)").
    static io::IoResult<TcpSocket> connect(const Endpoint& to, std::chrono::milliseconds timeout);

    TcpSocket(TcpSocket&& other) noexcept;
    TcpSocket& operator=(TcpSocket&& other) noexcept;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;
    ~TcpSocket();

    // Zero means no time-out (block).
    io::IoResult<void> set_read_timeout(std::chrono::milliseconds timeout);
    io::IoResult<void> set_write_timeout(std::chrono::milliseconds timeout);
    io::IoResult<void> set_no_delay(bool on);

    // One send call: the number of bytes the system accepted (may be fewer than offered).
    io::IoResult<std::size_t> send(std::span<const std::uint8_t> bytes);
    // Sends every byte; on failure the error's bytes_done says how many went out.
    io::IoResult<void> send_all(std::span<const std::uint8_t> bytes);
    // Bytes received (at least one), 0 when the peer closed the connection, an error of kind
    // timed_out when nothing arrived within the read time-out.
    io::IoResult<std::size_t> receive(std::span<std::uint8_t> buffer);
    // Without waiting: the bytes already received (up to the buffer's size), 0 when none are
    // waiting; the end of the stream is an error of kind disconnected.
    io::IoResult<std::size_t> receive_waiting(std::span<std::uint8_t> buffer);
    // Without waiting: true when nothing is waiting to be read and neither an end of the stream
    // nor an error has been seen (one look, for a connection kept open between jobs).
    bool quiet() const;
    // Without waiting: true when the peer has closed the connection or it is broken, also when
    // unread bytes precede the end of the stream. Bytes the peer sent meanwhile are discarded:
    // call it only on a connection whose incoming bytes nobody reads.
    bool peer_closed();
    // Ends the sending direction only: the peer reads the end of the stream, and this side
    // still sees its close or reset.
    io::IoResult<void> shutdown_write();
    // Bytes sent that the peer's TCP has not acknowledged yet (after shutdown_write() the end
    // of the stream counts as one more).
    io::IoResult<std::size_t> unacknowledged() const;
    // Waits until the peer's TCP has acknowledged everything sent. Handing bytes to the kernel
    // is not delivery: a peer that stopped reading leaves them queued here once its window is
    // full. Fails with kind timed_out when nothing more is acknowledged for `idle_timeout`,
    // and with kind disconnected when the peer resets or drops the connection first, even when
    // the reset emptied the queue; that error's bytes_done is what was still unacknowledged at
    // the last look before it (the largest size_t when there was none). A peer that closed
    // cleanly after acknowledging everything is a success. `between_reads`, when set, runs
    // between the look at the connection's state and the look at its queue (tests use it to
    // let the peer act there).
    io::IoResult<void> wait_acknowledged(std::chrono::milliseconds idle_timeout,
                                         const std::function<void()>& between_reads = {});
    // Ends both directions so the peer sees the end of the stream, then closes.
    void shutdown_and_close();

    int native_handle() const { return fd_; }
    const Endpoint& peer() const { return peer_; }

  private:
    TcpSocket(int fd, const Endpoint& peer) : fd_(fd), peer_(peer) {}
    void close();

    int fd_ = -1;
    Endpoint peer_;
};

}  // namespace platform::net
