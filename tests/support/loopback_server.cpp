/*
 * Wraps POSIX sockets so that a test can play a TCP peer: the server binds and listens, accept
 * hands out a connection that owns its descriptor, and the test then reads and writes on it. Reads
 * and accepts wait in poll first, so a silent peer ends the wait at the timeout instead of hanging
 * the test. In both classes a descriptor of -1 means closed or failed; reading, accepting and
 * closing check for it and then do nothing.
 */
#include "tests/support/loopback_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace support {
namespace {

// A hangup also wakes poll, so a closed peer counts as readable here and the recv that follows
// returns 0.
bool wait_readable(int fd, std::chrono::milliseconds timeout) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(timeout.count())) > 0;
}

}  // namespace

LoopbackConnection::LoopbackConnection(LoopbackConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

LoopbackConnection::~LoopbackConnection() {
    close();
}

void LoopbackConnection::end_stream() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

void LoopbackConnection::close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

bool LoopbackConnection::write(std::string_view bytes) {
    while (!bytes.empty()) {
        // send may take only part: if it accepts 4000 of 10000 bytes, the loop goes on with the
        // other 6000. MSG_NOSIGNAL turns a lost peer into an error return instead of a SIGPIPE
        // that would end the test program.
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string LoopbackConnection::read_some(std::chrono::milliseconds timeout) {
    if (fd_ < 0 || !wait_readable(fd_, timeout)) return {};
    char buf[4096];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// May return more than `count`, since one read takes up to 4096 bytes, and returns what it has so
// far on a timeout or a closed peer.
std::string LoopbackConnection::read_at_least(std::size_t count,
                                              std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string out;
    while (out.size() < count) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        std::string piece = read_some(left);
        if (piece.empty() && std::chrono::steady_clock::now() < deadline) {
            // Either the peer closed or poll woke without data; stop on a closed peer.
            char probe;
            if (::recv(fd_, &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0) break;
            continue;
        }
        out += piece;
    }
    return out;
}

int bound_loopback_socket(std::uint16_t& port, bool shared) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (shared) {
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    }
    // The zeroed sin_port asks the kernel for a free port, which getsockname then reads back.
    // `port` is left untouched on failure.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

LoopbackServer::LoopbackServer() {
    fd_ = bound_loopback_socket(port_, false);
    if (fd_ < 0 || ::listen(fd_, 16) != 0) ADD_FAILURE() << "cannot listen on 127.0.0.1";
}

LoopbackServer::~LoopbackServer() {
    close();
}

void LoopbackServer::close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

std::optional<LoopbackConnection> LoopbackServer::accept(std::chrono::milliseconds timeout) {
    if (fd_ < 0 || !wait_readable(fd_, timeout)) return std::nullopt;
    int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return std::nullopt;
    return LoopbackConnection(c);
}

}  // namespace support
