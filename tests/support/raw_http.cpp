/*
 * Drives one TCP connection by hand: the constructor binds the source address and connects, send()
 * pushes raw bytes, and read_reply() collects everything until close, error or deadline before
 * splitting it into status, head and body. Reading ends with the connection, not with
 * Content-Length, so a server that keeps the connection open costs the whole timeout.
 */
#include "tests/support/raw_http.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace support {

RawHttpConnection::RawHttpConnection(std::uint16_t port, const std::string& source_ip) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(fd_, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, source_ip.c_str(), &source.sin_addr);
    // The source port stays 0, so the kernel picks a free one and only the address is fixed.
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source), 0)
        << "bind " << source_ip;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &target.sin_addr);
    EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&target), sizeof target), 0)
        << "connect to port " << port;
}

RawHttpConnection::~RawHttpConnection() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawHttpConnection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test program.
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void RawHttpConnection::shutdown_write() {
    ::shutdown(fd_, SHUT_WR);
}

RawReply RawHttpConnection::read_reply(std::chrono::milliseconds timeout) {
    RawReply reply;
    std::string received;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[8192];
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd_, POLLIN, 0};
        // A timeout and an interrupted poll both go round again, where the time left is recomputed
        // from the fixed deadline.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n == 0) {
            reply.closed = true;
            break;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            reply.reset = errno == ECONNRESET;
            break;
        }
        received.append(buffer, static_cast<std::size_t>(n));
    }
    auto end = received.find("\r\n\r\n");
    // Without a blank line `end` is npos, so all that arrived becomes the head and the body stays
    // empty.
    reply.head = received.substr(0, end);
    if (end != std::string::npos) reply.body = received.substr(end + 4);
    // "HTTP/1.1 " takes 9 characters and the code 3 more, hence at least 12: "HTTP/1.1 404 Not
    // Found" gives 404.
    if (received.starts_with("HTTP/1.1 ") && received.size() >= 12) {
        reply.status = std::stoi(received.substr(9, 3));
    }
    return reply;
}

RawReply raw_request(std::uint16_t port, std::string_view bytes, const std::string& source_ip) {
    RawHttpConnection connection(port, source_ip);
    connection.send(bytes);
    return connection.read_reply();
}

}  // namespace support
