/*
 * Sends and receives IPv4 datagrams, broadcasts included, through a socket bound on every
 * interface, and finds this machine's own IPv4 address. bind_broadcast is what opens a UdpSocket;
 * its descriptor sits in an FdGuard until every set-up step has succeeded, then passes to the
 * object, which closes it. local_ipv4_address needs no UdpSocket and uses a short-lived one of its
 * own.
 */
#include "platform/net/udp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform::net {

namespace {

bool ipv4_address(const std::string& ip, std::uint16_t port, sockaddr_in& out) {
    out = {};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    // Only a dotted IPv4 literal passes; inet_pton looks up no names, so a host name gives false.
    return ::inet_pton(AF_INET, ip.c_str(), &out.sin_addr) == 1;
}

// Closes the descriptor unless it was handed on.
struct FdGuard {
    int fd;
    ~FdGuard() {
        if (fd >= 0) ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

}  // namespace

io::IoResult<UdpSocket> UdpSocket::bind_broadcast(std::uint16_t port) {
    FdGuard fd{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    if (fd.fd < 0) return std::unexpected(io::from_errno(errno));
    sockaddr_in any{};
    ipv4_address("0.0.0.0", port, any);
    if (::bind(fd.fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
        // The error is built from errno before the guard's destructor runs, so its close cannot
        // change the reason reported.
        return std::unexpected(io::from_errno(errno));
    }
    // Without this option the system refuses a send to a broadcast address with EACCES.
    int one = 1;
    if (::setsockopt(fd.fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) {
        return std::unexpected(io::from_errno(errno));
    }
    return UdpSocket(fd.release());
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
    // The old descriptor moves into `other` and is closed when that is destroyed, so it may stay
    // open a little longer. Assigning to itself changes nothing.
    std::swap(fd_, other.fd_);
    return *this;
}

UdpSocket::~UdpSocket() {
    if (fd_ >= 0) ::close(fd_);
}

std::uint16_t UdpSocket::local_port() const {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
    return ntohs(local.sin_port);
}

bool UdpSocket::send_to(const std::string& ip, std::uint16_t port,
                        std::string_view datagram) const {
    sockaddr_in to{};
    if (!ipv4_address(ip, port, to)) return false;
    return ::sendto(fd_, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                    reinterpret_cast<sockaddr*>(&to), sizeof to) >= 0;
}

std::optional<Datagram> UdpSocket::receive(std::span<char> buffer,
                                           std::chrono::milliseconds timeout) const {
    pollfd p{fd_, POLLIN, 0};
    // A time-out and a failure both give nothing. An empty datagram is still a result, with size
    // 0, and one longer than the buffer is cut to fit, its rest lost.
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
    sockaddr_storage sender{};
    socklen_t length = sizeof sender;
    ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), 0,
                           reinterpret_cast<sockaddr*>(&sender), &length);
    if (n < 0) return std::nullopt;
    char ip[INET6_ADDRSTRLEN] = {};
    if (sender.ss_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&sender)->sin_addr, ip, sizeof ip);
    } else if (sender.ss_family == AF_INET6) {
        ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&sender)->sin6_addr, ip, sizeof ip);
    }
    return Datagram{static_cast<std::size_t>(n), ip};
}

std::string local_ipv4_address() {
    FdGuard fd{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    if (fd.fd < 0) return "127.0.0.1";
    sockaddr_in remote{};
    ipv4_address("192.0.2.1", 9, remote);
    // Connecting a UDP socket sends no packet: the system just picks a route and with it the local
    // address, which getsockname then reads. With no route the connect fails and the loopback
    // address is returned.
    if (::connect(fd.fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        return "127.0.0.1";
    }
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd.fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        local.sin_family != AF_INET || local.sin_addr.s_addr == INADDR_ANY) {
        return "127.0.0.1";
    }
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
    return text;
}

}  // namespace platform::net
