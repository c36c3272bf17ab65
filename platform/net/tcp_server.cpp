/*
 * Accepts TCP connections and moves bytes over them, polling for readiness before an accept, read
 * or write so that the caller gets control back. TcpListener::listen opens a non-blocking
 * listening socket, accept turns a waiting connection into a TcpConnection, and wait_for_ready
 * polls the listener and many connections in one call. Listener and connection each own one
 * descriptor in fd_, where -1 means none, and a move hands it on. knock plays the client: it
 * connects and leaves, which wakes a listener's wait.
 */
#include "platform/net/tcp_server.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace platform::net {

namespace {

// The system's text alone, as the listener's owners log it.
io::IoError system_error(int err) {
    // Only the kind comes from from_errno; its text can carry an added error number, as in
    // "Connection refused (os error 111)".
    return io::IoError{io::from_errno(err).kind, std::system_category().message(err)};
}

// Waits at most `wait` for `events`: 1 ready, 0 time-out, -1 failure (errno set).
int wait_for(int fd, short events, std::chrono::milliseconds wait) {
    while (true) {
        pollfd p{fd, events, 0};
        int ready = ::poll(&p, 1, static_cast<int>(wait.count()));
        if (ready < 0 && errno == EINTR) continue;
        return ready;
    }
}

}  // namespace

TcpConnection::TcpConnection(TcpConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), peer_(other.peer_) {}

TcpConnection::~TcpConnection() {
    if (fd_ >= 0) ::close(fd_);
}

io::IoResult<std::size_t> TcpConnection::read_some(std::span<char> buffer,
                                                   std::chrono::milliseconds wait) {
    while (true) {
        int ready = wait_for(fd_, POLLIN, wait);
        if (ready < 0) return std::unexpected(system_error(errno));
        if (ready == 0) return io::io_fail(io::ErrorKind::timed_out, "read timed out");
        ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
        // An empty buffer also gives 0 here, which reads like the peer's end of stream, so pass
        // one with room.
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        return std::unexpected(system_error(errno));
    }
}

io::IoResult<std::size_t> TcpConnection::write_some(std::string_view bytes,
                                                    std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (true) {
        // Rounded up because poll takes whole milliseconds: with 0.4 ms left it waits 1 ms, where
        // rounding down to 0 would give up early. Past the deadline the result stays 0, as a
        // negative time makes poll block without limit.
        const auto left = std::max(std::chrono::milliseconds(0),
                                   std::chrono::ceil<std::chrono::milliseconds>(
                                       deadline - std::chrono::steady_clock::now()));
        int ready = wait_for(fd_, POLLOUT, left);
        if (ready < 0) return std::unexpected(system_error(errno));
        if (ready == 0) return io::io_fail(io::ErrorKind::timed_out, "write timed out");
        // The socket blocks: a plain send of more than there is room for would wait until the
        // reader took it all, however long that is. Only what fits now goes.
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        // Poll saw room but the send found none: wait again on the same deadline, or stop if this
        // round already had 0 left.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (left.count() == 0) return io::io_fail(io::ErrorKind::timed_out, "write timed out");
            continue;
        }
        if (n < 0) return std::unexpected(system_error(errno));
        // Empty `bytes` end here too, as an error and not as a count of 0.
        if (n == 0) return io::io_fail(io::ErrorKind::other, "write accepted no bytes");
        return static_cast<std::size_t>(n);
    }
}

void TcpConnection::shutdown_write() {
    ::shutdown(fd_, SHUT_WR);
}

void TcpConnection::close() {
    // fd_ becomes -1 before the close, so neither a second call nor the destructor can close a
    // number the system has since given to another file.
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

// Tries the resolved addresses in order and keeps the first that binds and listens. If none does,
// the text of the last failure is returned.
Result<TcpListener> TcpListener::listen(const std::string& host, std::uint16_t port, int backlog) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0) return fail(::gai_strerror(rc));
    std::string last_error = "no address to bind";
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        // Non-blocking, so an accept after a wait never hangs on a connection lost meanwhile.
        int fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            last_error = std::system_category().message(errno);
            continue;
        }
        // Must come before bind: without it, old connections in TIME_WAIT make bind fail with
        // "Address already in use".
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, backlog) == 0) {
            ::freeaddrinfo(found);
            return TcpListener(fd);
        }
        // Taken before the close, which may overwrite errno.
        last_error = std::system_category().message(errno);
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return fail(last_error);
}

TcpListener::TcpListener(TcpListener&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TcpListener::~TcpListener() {
    if (fd_ >= 0) ::close(fd_);
}

std::uint16_t TcpListener::local_port() const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    auto local = IpAddress::from_sockaddr(reinterpret_cast<sockaddr*>(&address));
    return local ? local->port : 0;
}

io::IoResult<std::optional<TcpConnection>> TcpListener::accept(std::chrono::milliseconds wait) {
    // A failed poll is reported like a time-out: no connection, no error.
    if (wait_for(fd_, POLLIN, wait) <= 0) return std::nullopt;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // The accepted socket blocks (it does not take the listener's O_NONBLOCK); every read and
    // write waits for readiness first.
    int fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        // The connection can vanish between poll and accept4; the non-blocking listener then
        // answers EAGAIN, which counts as none having come.
        if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR) return std::nullopt;
        return std::unexpected(system_error(err));
    }
    auto peer = IpAddress::from_sockaddr(reinterpret_cast<sockaddr*>(&address));
    return TcpConnection(fd, peer.value_or(IpAddress{}));
}

std::vector<bool> wait_for_input(const TcpListener& listener,
                                 std::span<const TcpConnection* const> connections,
                                 std::chrono::milliseconds wait) {
    const std::vector<Await> awaits(connections.size(), Await::input);
    return wait_for_ready(listener, connections, awaits, wait);
}

// The listener is polled last, after the connections in their order: with three connections the
// result has four flags and out[3] is the listener's. The pointers must not be null.
std::vector<bool> wait_for_ready(const TcpListener& listener,
                                 std::span<const TcpConnection* const> connections,
                                 std::span<const Await> awaits, std::chrono::milliseconds wait) {
    std::vector<pollfd> fds;
    fds.reserve(connections.size() + 1);
    for (std::size_t i = 0; i < connections.size(); ++i) {
        const bool room = i < awaits.size() && awaits[i] == Await::room;
        // After close() fd_ is -1, which poll skips, so that connection's flag stays false.
        fds.push_back({connections[i]->fd_, static_cast<short>(room ? POLLOUT : POLLIN), 0});
    }
    fds.push_back({listener.fd_, POLLIN, 0});
    int ready;
    do {
        ready = ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
    } while (ready < 0 && errno == EINTR);
    std::vector<bool> out(fds.size(), false);
    if (ready <= 0) return out;
    // Events nobody asked for count as well: poll adds POLLHUP and POLLERR by itself, and the next
    // read or write then tells what happened.
    for (std::size_t i = 0; i < fds.size(); ++i) out[i] = fds[i].revents != 0;
    return out;
}

void knock(const IpAddress& ip, std::uint16_t port, std::chrono::milliseconds timeout) {
    sockaddr_storage address{};
    socklen_t length = 0;
    if (ip.is_v4) {
        auto* in = reinterpret_cast<sockaddr_in*>(&address);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        std::memcpy(&in->sin_addr, ip.bytes.data(), 4);
        length = sizeof(sockaddr_in);
    } else {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        std::memcpy(&in6->sin6_addr, ip.bytes.data(), 16);
        length = sizeof(sockaddr_in6);
    }
    int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    // EINPROGRESS means the handshake is still running. Closing at once could abandon it before
    // the listener has a connection to accept, so it gets up to `timeout` to finish.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 && errno == EINPROGRESS) {
        (void)wait_for(fd, POLLOUT, timeout);
    }
    ::close(fd);
}

}  // namespace platform::net
