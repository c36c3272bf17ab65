#pragma once
// A TCP listener on 127.0.0.1 and a free port, for tests that play the network peer of the
// station (a scale that sends frames, a printer that records what it receives). The test
// thread accepts and talks to connections itself, so it controls the timing and chunking.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace support {

// One accepted connection; closed when destroyed.
class LoopbackConnection {
  public:
    explicit LoopbackConnection(int fd) : fd_(fd) {}
    LoopbackConnection(LoopbackConnection&& other) noexcept;
    LoopbackConnection& operator=(LoopbackConnection&&) = delete;
    ~LoopbackConnection();

    // Writes all bytes in one send call sequence; false when the peer is gone.
    bool write(std::string_view bytes);
    // Whatever arrives within `timeout` (empty when nothing came or the peer closed).
    std::string read_some(std::chrono::milliseconds timeout);
    // Reads until `count` bytes have arrived or `timeout` has passed.
    std::string read_at_least(std::size_t count, std::chrono::milliseconds timeout);
    // Sends the end of the stream (FIN) but keeps reading; the peer sees an orderly close even
    // when bytes it sent are still unread here (a plain close would reset the connection).
    void end_stream();
    void close();

  private:
    int fd_;
};

// A socket bound to a free port of 127.0.0.1, its port in `port`, or -1. A shared one sets
// SO_REUSEADDR and SO_REUSEPORT, so a listener may take the port beside it.
int bound_loopback_socket(std::uint16_t& port, bool shared);

class LoopbackServer {
  public:
    LoopbackServer();  // fails the test when no port can be bound
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string host() const { return "127.0.0.1"; }
    std::optional<LoopbackConnection> accept(std::chrono::milliseconds timeout);
    // Stops listening: later connects are refused.
    void close();

  private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace support
