/*
 * Brings socket addresses, IP literals and host names into one IpAddress form and back into text.
 * IPv4-mapped IPv6 addresses become plain IPv4 on the way in, so comparing, printing and the
 * loopback test see one form. Address bytes stay in network order, while the port is held in host
 * order.
 */
#include "platform/net/address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace platform::net {
namespace {

constexpr std::array<std::uint8_t, 12> kMappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

IpAddress from_v6_bytes(const std::uint8_t* b, std::uint16_t port) {
    IpAddress p;
    p.port = port;
    if (std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), b)) {
        p.is_v4 = true;
        std::copy(b + 12, b + 16, p.bytes.begin());
    } else {
        p.is_v4 = false;
        std::copy(b, b + 16, p.bytes.begin());
    }
    return p;
}

}  // namespace

std::optional<IpAddress> IpAddress::from_sockaddr(const sockaddr* address) {
    if (address == nullptr) return std::nullopt;
    if (address->sa_family == AF_INET) {
        sockaddr_in in{};
        // Copied into a local of the right type; the caller's memory must hold the whole structure
        // its family announces.
        std::memcpy(&in, address, sizeof in);
        IpAddress p;
        std::memcpy(p.bytes.data(), &in.sin_addr, 4);
        p.port = ntohs(in.sin_port);
        return p;
    }
    if (address->sa_family == AF_INET6) {
        sockaddr_in6 in6{};
        std::memcpy(&in6, address, sizeof in6);
        return from_v6_bytes(in6.sin6_addr.s6_addr, ntohs(in6.sin6_port));
    }
    return std::nullopt;
}

std::optional<IpAddress> IpAddress::from_ip_text(std::string_view text) {
    // inet_pton needs a terminating null, which a string_view does not promise.
    std::string s(text);
    in_addr v4{};
    if (inet_pton(AF_INET, s.c_str(), &v4) == 1) {
        IpAddress p;
        std::memcpy(p.bytes.data(), &v4, 4);
        return p;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, s.c_str(), &v6) == 1) return from_v6_bytes(v6.s6_addr, 0);
    return std::nullopt;
}

std::string IpAddress::ip_text() const {
    char buf[INET6_ADDRSTRLEN] = {};
    inet_ntop(is_v4 ? AF_INET : AF_INET6, bytes.data(), buf, sizeof buf);
    return buf;
}

std::string IpAddress::text() const {
    std::string ip = ip_text();
    // Brackets keep the port's colon apart from the address's own, as in [2001:db8::1]:80.
    return (is_v4 ? ip : "[" + ip + "]") + ":" + std::to_string(port);
}

bool IpAddress::is_loopback() const {
    if (is_v4) return bytes[0] == 127;
    static constexpr std::array<std::uint8_t, 16> kLoopback6 = {0, 0, 0, 0, 0, 0, 0, 0,
                                                                0, 0, 0, 0, 0, 0, 0, 1};
    return bytes == kLoopback6;
}

bool IpAddress::same_ip(const IpAddress& other) const {
    // Ports are ignored, and for IPv4 only the four bytes in use are compared.
    if (is_v4 != other.is_v4) return false;
    return is_v4 ? std::equal(bytes.begin(), bytes.begin() + 4, other.bytes.begin())
                 : bytes == other.bytes;
}

std::vector<IpAddress> resolve_host(const std::string& host) {
    if (auto literal = IpAddress::from_ip_text(host)) return {*literal};
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Fixing one socket type keeps the resolver from listing an address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A failed lookup gives an empty list, just like a name without a usable address.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return {};
    std::vector<IpAddress> out;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (auto p = IpAddress::from_sockaddr(a->ai_addr)) out.push_back(*p);
    }
    freeaddrinfo(found);
    return out;
}

}  // namespace platform::net
