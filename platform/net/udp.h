#pragma once
// UDP datagrams for server discovery: one socket bound on every IPv4 interface, allowed to
// broadcast, that sends announcements and waits for the other side's. Sends never raise
// SIGPIPE. One UdpSocket belongs to one thread at a time and is closed when destroyed.

#include "platform/io/io_error.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform::net {

struct Datagram {
    std::size_t size = 0;   // bytes placed in the caller's buffer
    std::string sender_ip;  // "192.0.2.7", "2001:db8::1"; empty when the family is unknown
};

class UdpSocket {
  public:
    // Bound to `port` on every IPv4 interface (0: a free port the system picks), with
    // broadcast allowed.
    static io::IoResult<UdpSocket> bind_broadcast(std::uint16_t port);

    UdpSocket(UdpSocket&& other) noexcept;
    UdpSocket& operator=(UdpSocket&& other) noexcept;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    ~UdpSocket();

    // The port actually bound; 0 when it cannot be read.
    std::uint16_t local_port() const;
    // One datagram to the IPv4 address `ip` (a literal, no name lookup); false when `ip` is no
    // IPv4 literal or the system refused the send.
    bool send_to(const std::string& ip, std::uint16_t port, std::string_view datagram) const;
    // Waits at most `timeout` for one datagram; nothing when none came or the read failed.
    std::optional<Datagram> receive(std::span<char> buffer,
                                    std::chrono::milliseconds timeout) const;

  private:
    explicit UdpSocket(int fd) : fd_(fd) {}

    int fd_ = -1;
};

// The address other machines reach this one at: the source address the system would use for
// an outside destination (nothing is sent); "127.0.0.1" when there is none.
std::string local_ipv4_address();

}  // namespace platform::net
