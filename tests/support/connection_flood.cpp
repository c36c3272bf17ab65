#include "tests/support/connection_flood.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_set>

namespace support {

namespace {

using Clock = std::chrono::steady_clock;

struct Held {
    int fd = -1;
    bool connecting = true;
    bool half_closed = false;  // the listener's end of stream came
    Clock::time_point probed{};
};

sockaddr_in address_of(const std::string& ip, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    return a;
}

// A connection begun without waiting for it; -1 when the system gives no socket now.
int begin(const FloodOptions& o) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const sockaddr_in source = address_of(o.source_ip, 0);
    const sockaddr_in target = address_of(o.target_ip, o.port);
    // The port is chosen at connect, by the whole address pair: a bind to port 0 would search
    // the ports bound to the source alone, which thousands of finished connections crowd.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
    if (o.receive_buffer > 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &o.receive_buffer, sizeof o.receive_buffer);
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0 ||
        (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 &&
         errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

ConnectionFlood::ConnectionFlood(FloodOptions options) : options_(std::move(options)) {
    for (int i = 0; i < options_.threads; ++i) {
        threads_.emplace_back([this](const std::stop_token& stop) { run(stop); });
    }
}

ConnectionFlood::~ConnectionFlood() {
    for (auto& t : threads_) t.request_stop();
    threads_.clear();
}

void ConnectionFlood::run(const std::stop_token& stop) {
    std::vector<Held> held;
    std::vector<pollfd> polled;
    // This thread's share of the rate: the time between two of its connections.
    const auto every =
        options_.most_per_second > 0
            ? std::chrono::duration_cast<Clock::duration>(
                  std::chrono::duration<double>(static_cast<double>(options_.threads) /
                                                static_cast<double>(options_.most_per_second)))
            : Clock::duration::zero();
    auto due = Clock::now();
    const int look_ms = every > Clock::duration::zero() ? 20 : 5;
    while (!stop.stop_requested()) {
        // As many new connections as the thread may keep and its rate allows, a few at a time.
        for (int burst = 0; burst < 16 && held.size() < options_.most_per_thread; ++burst) {
            if (every > Clock::duration::zero()) {
                const auto now = Clock::now();
                if (now < due) break;
                // A thread that fell behind catches up by a burst at most, not by all it missed.
                due = std::max(due, now - 16 * every) + every;
            }
            const int fd = begin(options_);
            if (fd < 0) break;
            held.push_back({fd});
        }
        polled.clear();
        for (const Held& h : held) {
            // A half-closed socket stays readable: asked for again, it would wake every look at
            // once and spin the thread. Its reset comes as an error, which is always reported.
            const short events = h.connecting    ? POLLOUT
                                 : h.half_closed ? 0
                                                 : static_cast<short>(POLLRDHUP);
            polled.push_back({h.fd, events, 0});
        }
        // A short look, so that the flood's threads leave the processors to the listener; a
        // flood at a rate looks as often as it probes, since looking at thousands of sockets
        // costs more than connecting at that rate.
        if (::poll(polled.data(), polled.size(), look_ms) < 0 && errno != EINTR) return;
        const auto now = Clock::now();
        for (std::size_t i = 0; i < held.size(); ++i) {
            Held& h = held[i];
            const short got = polled[i].revents;
            bool gone = (got & (POLLERR | POLLHUP | POLLNVAL)) != 0;
            if (!gone && h.connecting && (got & POLLOUT) != 0) {
                h.connecting = false;
                connected_.fetch_add(1);
                if (!options_.request.empty()) {
                    gone = ::send(h.fd, options_.request.data(), options_.request.size(),
                                  MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
                           errno != EAGAIN;
                }
            }
            if (!gone && (got & POLLRDHUP) != 0) h.half_closed = true;
            // Whether the listener still holds its end: a byte to a socket that is gone comes
            // back as a reset, seen at the next look.
            if (!gone && h.half_closed && now - h.probed >= std::chrono::milliseconds(20)) {
                h.probed = now;
                const char byte = 'x';
                gone = ::send(h.fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN;
            }
            if (gone) {
                if (!h.connecting) ended_.fetch_add(1);
                ::close(h.fd);
                h.fd = -1;
            }
        }
        std::erase_if(held, [](const Held& h) { return h.fd < 0; });
    }
    for (const Held& h : held) ::close(h.fd);
}

std::size_t held_connections(std::uint16_t port, int pid) {
    const std::string process = "/proc/" + (pid == 0 ? std::string("self") : std::to_string(pid));
    // The system lists its sockets over a while, not at one moment: a socket it listed and a
    // descriptor that still refers to it afterwards were open together in between, so only those
    // are counted, never one closed before another was opened.
    std::unordered_set<unsigned long long> listed;
    for (const char* table : {"tcp", "tcp6"}) {
        std::ifstream in(process + "/net/" + table);
        std::string line;
        std::getline(in, line);  // the column names
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
            unsigned long long inode = 0;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
                timeout >> inode;
            const auto colon = local.rfind(':');
            if (colon == std::string::npos || state == "0A" || inode == 0) continue;
            if (std::stoul(local.substr(colon + 1), nullptr, 16) == port) listed.insert(inode);
        }
    }
    std::size_t held = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(process + "/fd", error), end; !error && it != end;
         it.increment(error)) {
        std::error_code unreadable;
        const std::string target = std::filesystem::read_symlink(it->path(), unreadable).string();
        if (unreadable || !target.starts_with("socket:[")) continue;
        if (listed.contains(std::stoull(target.substr(8)))) ++held;
    }
    return held;
}

std::size_t open_descriptors(int pid) {
    std::error_code error;
    std::size_t n = 0;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end;
         !error && it != end; it.increment(error)) {
        ++n;
    }
    return n;
}

DescriptorLimits descriptor_limits(int pid) {
    rlimit limit{};
    if (::prlimit(pid, RLIMIT_NOFILE, nullptr, &limit) != 0) return {};
    return {static_cast<std::uint64_t>(limit.rlim_cur), static_cast<std::uint64_t>(limit.rlim_max)};
}

bool limit_descriptors(int pid, std::uint64_t to) {
    const rlimit limit{static_cast<rlim_t>(to), static_cast<rlim_t>(to)};
    return ::prlimit(pid, RLIMIT_NOFILE, &limit, nullptr) == 0;
}

}  // namespace support
