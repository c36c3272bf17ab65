#include "platform/net/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>
#include <utility>

namespace platform::net {
namespace {

io::IoResult<void> set_option(int fd, int level, int name, const void* value, socklen_t size) {
    if (::setsockopt(fd, level, name, value, size) != 0) {
        return std::unexpected(io::from_errno(errno));
    }
    return {};
}

io::IoResult<void> set_time_option(int fd, int name, std::chrono::milliseconds timeout) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    return set_option(fd, SOL_SOCKET, name, &tv, sizeof tv);
}

}  // namespace

std::string Endpoint::to_string() const {
    char host[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&address);
        ::inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
        return std::string(host) + ":" + std::to_string(ntohs(a->sin_port));
    }
    if (address.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&address);
        ::inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
        return "[" + std::string(host) + "]:" + std::to_string(ntohs(a->sin6_port));
    }
    return "(unknown address)";
}

io::IoResult<std::vector<Endpoint>> resolve(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (rc != 0) {
        auto kind = (rc == EAI_NONAME || rc == EAI_NODATA) ? io::ErrorKind::not_found
                                                           : io::ErrorKind::other;
        std::string text = rc == EAI_SYSTEM ? io::from_errno(errno).text : ::gai_strerror(rc);
        return io::io_fail(kind, text);
    }
    std::vector<Endpoint> out;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        Endpoint e;
        std::memcpy(&e.address, a->ai_addr, a->ai_addrlen);
        e.length = a->ai_addrlen;
        out.push_back(e);
    }
    ::freeaddrinfo(found);
    return out;
}

io::IoResult<TcpSocket> TcpSocket::connect(const Endpoint& to, std::chrono::milliseconds timeout) {
    int fd = ::socket(to.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return std::unexpected(io::from_errno(errno));
    TcpSocket sock(fd, to);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to.address), to.length) != 0) {
        if (errno != EINPROGRESS) return std::unexpected(io::from_errno(errno));
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fd, POLLOUT, 0};
            int r = ::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
            if (r > 0) break;
            if (r == 0) return io::io_fail(io::ErrorKind::timed_out, "connection timed out");
            if (errno != EINTR) return std::unexpected(io::from_errno(errno));
        }
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        if (err != 0) {
            auto e = io::from_errno(err);
            if (err == ECONNREFUSED) e.kind = io::ErrorKind::disconnected;
            return std::unexpected(e);
        }
    }
    // Blocking from here on: the read and write time-outs pace every call.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return std::unexpected(io::from_errno(errno));
    }
    return sock;
}

TcpSocket::TcpSocket(TcpSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), peer_(other.peer_) {}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        peer_ = other.peer_;
    }
    return *this;
}

TcpSocket::~TcpSocket() {
    close();
}

void TcpSocket::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void TcpSocket::shutdown_and_close() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    close();
}

io::IoResult<void> TcpSocket::shutdown_write() {
    if (::shutdown(fd_, SHUT_WR) == 0) return {};
    int err = errno;
    // On a connection the peer has reset already, the reset is the cause worth telling.
    int pending = 0;
    socklen_t len = sizeof pending;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &pending, &len) == 0 && pending != 0) err = pending;
    return std::unexpected(io::from_errno(err));
}

io::IoResult<std::size_t> TcpSocket::unacknowledged() const {
    int queued = 0;
    if (::ioctl(fd_, SIOCOUTQ, &queued) != 0) return std::unexpected(io::from_errno(errno));
    return static_cast<std::size_t>(std::max(queued, 0));
}

io::IoResult<void> TcpSocket::wait_acknowledged(std::chrono::milliseconds idle_timeout,
                                                const std::function<void()>& between_reads) {
    using Clock = std::chrono::steady_clock;
    std::optional<std::size_t> last;
    auto last_progress = Clock::now();
    // No event says "all acknowledged": look again after short pauses that grow, so a peer
    // answering at once costs nothing and a slow one little. A peer close by acknowledges
    // within tens of microseconds, less than the shortest sleep the kernel gives (its timer
    // slack), so the first looks come without one; on a busy machine its acknowledgement can
    // wait for its reader to be scheduled, a few hundred microseconds, and a first pause taken
    // then costs more than it waits for. The looks yield the processor meanwhile.
    constexpr std::chrono::microseconds kLooksWithoutPause{500};
    const auto started = Clock::now();
    std::chrono::microseconds pause{100};
    bool watch_peer = true;
    const auto dropped = [&](io::IoError e) {
        e.kind = io::ErrorKind::disconnected;
        e.bytes_done = last.value_or(std::numeric_limits<std::size_t>::max());
        return std::unexpected(std::move(e));
    };
    while (true) {
        // The state is read first, then the queue, then the error. A close seen first came
        // before the queue was read, so an empty queue after it holds nothing the peer did not
        // acknowledge; read the other way round, a clean close landing between the reads paired
        // an older, non-empty queue with a closed connection and looked like a drop. A reset
        // before the last read has left its error there, so an empty queue is never one a
        // reset cleared.
        tcp_info info{};
        socklen_t len = sizeof info;
        const bool closed = ::getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 &&
                            info.tcpi_state == TCP_CLOSE;
        if (between_reads) between_reads();
        auto queued = unacknowledged();
        if (!queued) return std::unexpected(queued.error());
        int err = 0;
        len = sizeof err;
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        if (err != 0) return dropped(io::from_errno(err));
        // Everything acknowledged and no reset: a peer that then closed cleanly acknowledged
        // this side's end of the stream too, which it does only after every byte before it.
        if (*queued == 0) return {};
        if (closed) return dropped(io::IoError{{}, "the peer dropped the connection"});
        const auto now = Clock::now();
        if (!last || *queued < *last) {
            last = *queued;
            last_progress = now;
        } else if (now - last_progress >= idle_timeout) {
            return io::io_fail(io::ErrorKind::timed_out, "no acknowledgement");
        }
        if (now - started < kLooksWithoutPause) {
            std::this_thread::yield();
            continue;
        }
        // The peer's close or reset ends the first pause at once; its flags then stay raised,
        // so later pauses are plain ones.
        if (watch_peer) {
            pollfd p{fd_, POLLRDHUP, 0};
            const auto secs = std::chrono::duration_cast<std::chrono::seconds>(pause);
            const timespec ts{static_cast<time_t>(secs.count()),
                              static_cast<long>((pause - secs).count() * 1000)};
            if (::ppoll(&p, 1, &ts, nullptr) > 0) watch_peer = false;
        } else {
            std::this_thread::sleep_for(pause);
        }
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
    }
}

io::IoResult<void> TcpSocket::set_read_timeout(std::chrono::milliseconds timeout) {
    return set_time_option(fd_, SO_RCVTIMEO, timeout);
}

io::IoResult<void> TcpSocket::set_write_timeout(std::chrono::milliseconds timeout) {
    return set_time_option(fd_, SO_SNDTIMEO, timeout);
}

io::IoResult<void> TcpSocket::set_no_delay(bool on) {
    int value = on ? 1 : 0;
    return set_option(fd_, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value);
}

io::IoResult<std::size_t> TcpSocket::send(std::span<const std::uint8_t> bytes) {
    while (true) {
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return std::unexpected(io::from_errno(errno));
    }
}

io::IoResult<void> TcpSocket::send_all(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        auto n = send(bytes.subspan(done));
        if (!n) {
            auto e = n.error();
            e.bytes_done = done;
            return std::unexpected(e);
        }
        if (*n == 0) return io::io_fail(io::ErrorKind::other, "send accepted no bytes", done);
        done += *n;
    }
    return {};
}

io::IoResult<std::size_t> TcpSocket::receive(std::span<std::uint8_t> buffer) {
    while (true) {
        ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return std::unexpected(io::from_errno(errno));
    }
}

io::IoResult<std::size_t> TcpSocket::receive_waiting(std::span<std::uint8_t> buffer) {
    while (true) {
        const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n > 0) return static_cast<std::size_t>(n);
        if (n == 0) return io::io_fail(io::ErrorKind::disconnected, "end of stream");
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        if (errno != EINTR) return std::unexpected(io::from_errno(errno));
    }
}

bool TcpSocket::quiet() const {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN | POLLRDHUP, 0};
    while (::poll(&p, 1, 0) < 0)
        if (errno != EINTR) return false;
    return p.revents == 0;
}

bool TcpSocket::peer_closed() {
    if (fd_ < 0) return true;
    // POLLRDHUP sees the end of stream even behind unread bytes, which a one-byte peek would
    // take for a live peer.
    pollfd p{fd_, POLLIN | POLLRDHUP, 0};
    while (::poll(&p, 1, 0) < 0)
        if (errno != EINTR) return true;
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) return true;
    // Bytes nobody asked for (acknowledgements, status bytes) are dropped, so they cannot fill
    // the receive buffer of a connection kept open for many jobs.
    std::uint8_t sink[512];
    while (true) {
        const ssize_t n = ::recv(fd_, sink, sizeof sink, MSG_DONTWAIT);
        if (n == 0) return true;
        if (n > 0) continue;
        if (errno == EINTR) continue;
        return errno != EAGAIN && errno != EWOULDBLOCK;
    }
}

}  // namespace platform::net
