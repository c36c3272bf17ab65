#pragma once
// IP addresses of peers (with their port), compared the way sender checks need: an IPv4
// address written as an IPv4-mapped IPv6 address counts as the IPv4 address.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sockaddr;

namespace platform::net {

struct IpAddress {
    bool is_v4 = true;
    std::array<std::uint8_t, 16> bytes{};  // IPv4: the first four
    std::uint16_t port = 0;

    // From a socket address of family AF_INET or AF_INET6 (mapped IPv4 unwrapped).
    static std::optional<IpAddress> from_sockaddr(const sockaddr* address);
    // From an IP literal ("10.0.0.5", "::1", "::ffff:10.0.0.5"); none for anything else.
    static std::optional<IpAddress> from_ip_text(std::string_view text);

    std::string ip_text() const;  // "10.0.0.5", "::1"
    std::string text() const;     // "10.0.0.5:41000", "[::1]:41000"
    // 127.0.0.0/8 or ::1.
    bool is_loopback() const;
    bool same_ip(const IpAddress& other) const;
};

// The addresses a host name or IP literal stands for; empty when it does not resolve.
std::vector<IpAddress> resolve_host(const std::string& host);

}  // namespace platform::net
