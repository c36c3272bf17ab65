#pragma once
// Neighbours that open connections to a listener as fast as they can and keep each one until the
// listener ends it: every thread connects from `source_ip` to `target_ip`:`port`, sends `request`
// (nothing when it is empty) and never reads a byte of the reply. A half close after the reply is
// not the end: the thread then sends a byte now and then, which comes back as a reset only once
// the listener's socket is gone, so a connection the listener keeps is kept by the flood too.
// Each thread keeps at most `most_per_thread` connections and waits for one to end when it has
// them all; all of them together begin at most `most_per_second` a second, where that is given.
// `held_connections` counts what the listener keeps meanwhile.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace support {

struct FloodOptions {
    std::uint16_t port = 0;
    std::string source_ip = "127.0.0.1";  // an address of this machine
    std::string target_ip = "127.0.0.1";
    std::string request;  // sent once connected; empty: nothing
    // The kernel's receive buffer of each connection (0: its own): a small one keeps a reply
    // larger than it in the listener's hands, as a reader that never reads does.
    int receive_buffer = 0;
    int threads = 24;
    std::size_t most_per_thread = 128;
    // 0: as fast as the processors allow, which a machine shared with other work cannot spare
    // for long; a rate many times what a listener's descriptors hold over the time it keeps a
    // connection floods it as surely.
    int most_per_second = 0;
};

class ConnectionFlood {
  public:
    explicit ConnectionFlood(FloodOptions options);
    ~ConnectionFlood();  // stops the threads and closes their connections
    ConnectionFlood(const ConnectionFlood&) = delete;
    ConnectionFlood& operator=(const ConnectionFlood&) = delete;

    // Connections made (the listener's system took them) and those the listener ended.
    std::uint64_t connected() const { return connected_.load(); }
    std::uint64_t ended() const { return ended_.load(); }

  private:
    void run(const std::stop_token& stop);

    FloodOptions options_;
    std::atomic<std::uint64_t> connected_{0};
    std::atomic<std::uint64_t> ended_{0};
    std::vector<std::jthread> threads_;
};

// The connections that process `pid` (0: this process) holds on its local port `port`: sockets
// of that port other than the listening one that a descriptor of the process refers to, whatever
// their state, all open at one moment. Sockets still waiting in the listen queue and those
// closed and left to the system to finish are not counted.
std::size_t held_connections(std::uint16_t port, int pid = 0);

// The descriptors process `pid` has open (0 when its list cannot be read).
std::size_t open_descriptors(int pid);

// The limits of open descriptors of process `pid` (both 0 when they cannot be read).
struct DescriptorLimits {
    std::uint64_t soft = 0;
    std::uint64_t hard = 0;
};
DescriptorLimits descriptor_limits(int pid);
// Sets both limits of process `pid` to `to`, as a session that allows a program no more does;
// false when the system refuses.
bool limit_descriptors(int pid, std::uint64_t to);

}  // namespace support
