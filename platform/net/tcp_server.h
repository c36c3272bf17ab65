#pragma once
// The server side of TCP: a listener that waits for connections a bounded time (so its owner
// can look at a stop request between waits), and the accepted connections, whose every read
// and write waits at most its own time. Sends never raise SIGPIPE. Error texts are the
// system's own ("Connection reset by peer"); the kind tells a time-out from other failures.
// One listener or connection belongs to one thread at a time and is closed when destroyed.

#include "platform/io/io_error.h"
#include "platform/net/address.h"
#include "platform/result/result.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::net {

class TcpConnection;
class TcpListener;

// Waits at most `wait` until `listener` has a connection waiting or one of `connections` has
// input (or was closed or failed): whether each connection has, in order, then the listener.
// A server that reads many connections at once waits on them all on one thread this way.
std::vector<bool> wait_for_input(const TcpListener& listener,
                                 std::span<const TcpConnection* const> connections,
                                 std::chrono::milliseconds wait);

// What a server waits for on one connection: its input, or room to send more of a reply.
enum class Await { input, room };

// The same, each connection waited on for what `awaits` (in the same order) asks of it; one
// closed or failed counts as ready either way. A server that writes its replies a piece at a
// time as each reader takes them waits on its readers and writers alike this way.
std::vector<bool> wait_for_ready(const TcpListener& listener,
                                 std::span<const TcpConnection* const> connections,
                                 std::span<const Await> awaits, std::chrono::milliseconds wait);

class TcpConnection {
  public:
    TcpConnection(TcpConnection&& other) noexcept;
    TcpConnection& operator=(TcpConnection&&) = delete;
    TcpConnection(const TcpConnection&) = delete;
    ~TcpConnection();

    // Waits at most `wait` for input, then reads what is there (at most buffer.size()): the
    // count, 0 when the peer closed its side, an error of kind timed_out when nothing came.
    io::IoResult<std::size_t> read_some(std::span<char> buffer, std::chrono::milliseconds wait);
    // Waits at most `wait` for room, then sends what the system takes at once (at least one
    // byte, never waiting for the rest); an error of kind timed_out when there was no room.
    io::IoResult<std::size_t> write_some(std::string_view bytes, std::chrono::milliseconds wait);
    // Ends the sending side: the peer sees the end of the stream, reading goes on.
    void shutdown_write();
    // Closes the connection now and gives its descriptor back; nothing is read or written on
    // it after.
    void close();
    const IpAddress& peer() const { return peer_; }

  private:
    friend class TcpListener;
    friend std::vector<bool> wait_for_ready(const TcpListener&,
                                            std::span<const TcpConnection* const>,
                                            std::span<const Await>, std::chrono::milliseconds);
    TcpConnection(int fd, const IpAddress& peer) : fd_(fd), peer_(peer) {}

    int fd_ = -1;
    IpAddress peer_;
};

class TcpListener {
  public:
    // Listens on `host` (an address literal or a name; "0.0.0.0" is every IPv4 interface) and
    // `port` (0: a free port the system picks), bindable again at once after a restart while
    // old connections linger. Up to `backlog` connections wait to be accepted; one that finds
    // the queue full is dropped and tried again by its client only a second or more later.
    // Errors: the resolver's or the system's text.
    static Result<TcpListener> listen(const std::string& host, std::uint16_t port,
                                      int backlog = 16);

    TcpListener(TcpListener&& other) noexcept;
    TcpListener& operator=(TcpListener&&) = delete;
    TcpListener(const TcpListener&) = delete;
    ~TcpListener();

    // The port actually bound; 0 when it cannot be read.
    std::uint16_t local_port() const;
    // Waits at most `wait` for a connection: nothing when none came, an error when the
    // system refused the accept.
    io::IoResult<std::optional<TcpConnection>> accept(std::chrono::milliseconds wait);

  private:
    friend std::vector<bool> wait_for_ready(const TcpListener&,
                                            std::span<const TcpConnection* const>,
                                            std::span<const Await>, std::chrono::milliseconds);
    explicit TcpListener(int fd) : fd_(fd) {}

    int fd_ = -1;
};

// Connects to `address`:`port` and leaves at once, waiting at most `timeout` for the
// connection: it ends a listener's accept wait. Every failure is ignored.
void knock(const IpAddress& address, std::uint16_t port, std::chrono::milliseconds timeout);

}  // namespace platform::net
