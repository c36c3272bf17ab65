/*
 * Moves the test program into a network namespace of its own and gives its loopback the addresses
 * a test wants to use. Unsharing comes first and configuring second, both before the tests run, so
 * programs started by the tests inherit the finished network. Each step returns no value on
 * success or a text saying what failed, and the test main prints that text and exits with 77.
 */
#include "tests/support/private_network.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

namespace support {

namespace {

std::string system_text() {
    return std::strerror(errno);
}

bool write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    // The stream buffers the text, so a refusal by the kernel may show only at close; the state is
    // therefore checked after it.
    out.close();
    return static_cast<bool>(out);
}

// Root, or the same user mapped to root in a user namespace of its own: either may configure the
// new network namespace's interfaces.
std::optional<std::string> unshare_network() {
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNET) == 0) return std::nullopt;
        return "cannot make a network namespace: " + system_text();
    }
    // Read before unshare: inside a new user namespace the ids show as the overflow id until the
    // maps are written.
    const auto uid = ::geteuid();
    const auto gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        return "neither root nor allowed a user namespace: " + system_text();
    }
    // Without privileges, the kernel accepts gid_map only after setgroups is denied, so the order
    // matters. For user 1000 the map is "0 1000 1": root inside is user 1000 outside, for a single
    // id.
    if (!write_file("/proc/self/setgroups", "deny") ||
        !write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        return "cannot map this user into its user namespace";
    }
    return std::nullopt;
}

std::optional<std::string> configure_loopback(const std::vector<std::string>& addresses) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return "no socket to configure the loopback: " + system_text();
    std::optional<std::string> failure;
    auto set = [&](const std::string& name, unsigned long request, const std::string& ip) {
        ifreq req{};
        std::strncpy(req.ifr_name, name.c_str(), IFNAMSIZ - 1);
        // The address and the netmask share one union in ifreq, so filling ifr_addr serves both
        // requests.
        auto* address = reinterpret_cast<sockaddr_in*>(&req.ifr_addr);
        address->sin_family = AF_INET;
        ::inet_pton(AF_INET, ip.c_str(), &address->sin_addr);
        // Keeps the first failure, since later ones often just follow from it.
        if (::ioctl(fd, request, &req) != 0 && !failure) {
            failure = "cannot configure " + name + ": " + system_text();
        }
    };
    ifreq up{};
    std::strncpy(up.ifr_name, "lo", IFNAMSIZ - 1);
    if (::ioctl(fd, SIOCGIFFLAGS, &up) == 0) {
        up.ifr_flags = static_cast<short>(up.ifr_flags | IFF_UP);
        if (::ioctl(fd, SIOCSIFFLAGS, &up) != 0) failure = "cannot bring lo up: " + system_text();
    }
    // Two addresses become lo:1 and lo:2. The full netmask makes each alias cover its one address
    // and no wider range.
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        // An alias of the loopback per address, each its own host.
        const std::string alias = "lo:" + std::to_string(i + 1);
        set(alias, SIOCSIFADDR, addresses[i]);
        set(alias, SIOCSIFNETMASK, "255.255.255.255");
    }
    ::close(fd);
    return failure;
}

}  // namespace

std::optional<std::string> enter_private_network(const std::vector<std::string>& addresses) {
    // Must return here on failure: without a new namespace, the next step would change the
    // loopback of the machine itself.
    if (auto failed = unshare_network()) return failed;
    return configure_loopback(addresses);
}

int private_network_test_main(int argc, char** argv, const std::vector<std::string>& addresses) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests)) {
        if (auto why = enter_private_network(addresses)) {
            std::cout << "skipped: " << *why << "\n";
            return 77;
        }
    }
    return RUN_ALL_TESTS();
}

}  // namespace support
