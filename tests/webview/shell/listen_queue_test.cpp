// The real station's page address under a burst of connections that arrive faster than it
// takes them: a crowd of idle connections closed at once by their head time comes back at once.
// The burst must fit the listen queue whole, or the connections that find it full (the page's
// own among them) are dropped and try again only a second or more later.

#include "tests/support/temp_dir.h"
#include "tests/support/webview_station.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A connection begun without waiting for it; -1 when no socket could be had.
int begin_connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &target.sin_addr);
    (void)::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target);
    return fd;
}

// How many of `fds` are connected: the station's system took each into its listen queue.
std::size_t connected(const std::vector<int>& fds) {
    std::vector<pollfd> polled;
    for (int fd : fds) polled.push_back({fd, POLLOUT, 0});
    ::poll(polled.data(), polled.size(), 0);
    std::size_t n = 0;
    for (const auto& p : polled) {
        int error = 0;
        socklen_t length = sizeof error;
        if ((p.revents & POLLOUT) != 0 &&
            ::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
            ++n;
        }
    }
    return n;
}

// The station is held still (SIGSTOP) while the burst arrives, so none of it is taken off the
// queue meanwhile: every connection must be in the queue at once.
TEST(ListenQueue, ABurstOfReconnectsFitsThePageAddressWhole) {
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    const std::size_t burst = std::min<std::size_t>(1000, files.rlim_cur - 200);
    ASSERT_GE(burst, 500u) << "too few descriptors for the burst";

    support::TempDir dir;
    support::WebviewStation station(MORVENKAST_WEBVIEW_PROGRAM, dir.path());
    ASSERT_TRUE(station.ready()) << station.output();
    station.send_signal(SIGSTOP);
    std::vector<int> fds;
    for (std::size_t i = 0; i < burst; ++i) {
        const int fd = begin_connect(station.port());
        if (fd >= 0) fds.push_back(fd);
    }
    // A dropped connection is tried again only after a second, then three, then seven: far
    // past this wait's step, and still dropped while the station is held.
    const auto until = std::chrono::steady_clock::now() + 20s;
    std::size_t in_queue = connected(fds);
    while (in_queue < fds.size() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(20ms);
        in_queue = connected(fds);
    }
    station.send_signal(SIGCONT);
    EXPECT_EQ(fds.size(), burst);
    EXPECT_EQ(in_queue, fds.size()) << "the listen queue dropped part of the burst";

    // Beside the burst, the page's call and its page are answered.
    auto config = station.invoke("desktop_get_printer_config");
    EXPECT_EQ(config["ok"], true) << config.dump();
    httplib::Client page("127.0.0.1", station.port());
    page.set_read_timeout(20s);
    auto index = page.Get("/");
    ASSERT_TRUE(index) << httplib::to_string(index.error());
    EXPECT_EQ(index->status, 200);
    for (int fd : fds) ::close(fd);
}

}  // namespace
