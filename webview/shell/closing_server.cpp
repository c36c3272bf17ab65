#include "webview/shell/closing_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

namespace shell {

namespace {

int timeout_ms(time_t sec, time_t usec) {
    return static_cast<int>(sec * 1000 + usec / 1000);
}

// Waits for `events` on `fd`; EINTR is waited through.
bool wait_for(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    for (;;) {
        int n = ::poll(&p, 1, ms);
        if (n >= 0) return n > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
        if (errno != EINTR) return false;
    }
}

void address_of(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    const int r = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                       : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (r != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
        port = ntohs(in->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto* in = reinterpret_cast<const sockaddr_in6*>(&address);
        ::inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof(text));
        port = ntohs(in->sin6_port);
    }
    ip = text;
}

// One accepted connection with httplib's read and write time-outs. Reads go through a small
// buffer: httplib reads request lines one byte at a time.
class ConnectionStream : public httplib::Stream {
  public:
    ConnectionStream(int fd, int read_ms, int write_ms)
        : fd_(fd), read_ms_(read_ms), write_ms_(write_ms) {}

    bool is_readable() const override { return begin_ < end_ || wait_for(fd_, POLLIN, read_ms_); }
    bool is_writable() const override { return wait_for(fd_, POLLOUT, write_ms_); }

    ssize_t read(char* ptr, size_t size) override {
        if (begin_ == end_) {
            if (!wait_for(fd_, POLLIN, read_ms_)) return -1;
            ssize_t n;
            do {
                n = ::recv(fd_, buffer_, sizeof(buffer_), 0);
            } while (n < 0 && errno == EINTR);
            if (n <= 0) return n;
            begin_ = 0;
            end_ = static_cast<size_t>(n);
        }
        const size_t taken = std::min(size, end_ - begin_);
        std::memcpy(ptr, buffer_ + begin_, taken);
        begin_ += taken;
        return static_cast<ssize_t>(taken);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n;
        do {
            n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        address_of(fd_, true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        address_of(fd_, false, ip, port);
    }
    socket_t socket() const override { return fd_; }

    // Bytes of the next request already read (a client that sent two at once).
    bool buffered() const { return begin_ < end_; }

  private:
    int fd_;
    int read_ms_, write_ms_;
    char buffer_[4096];
    size_t begin_ = 0, end_ = 0;
};

}  // namespace

ClosingServer::ClosingServer() : stop_fd_(::eventfd(0, EFD_CLOEXEC)) {}

ClosingServer::~ClosingServer() {
    if (stop_fd_ >= 0) ::close(stop_fd_);
}

void ClosingServer::stop_all() {
    const std::uint64_t one = 1;
    if (stop_fd_ >= 0) (void)!::write(stop_fd_, &one, sizeof(one));
    stop();
}

bool ClosingServer::next_request_arrives(socket_t sock) const {
    pollfd fds[2] = {{sock, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        const int n = ::poll(fds, stop_fd_ >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (stop_fd_ >= 0 && fds[1].revents != 0) return false;
        return fds[0].revents != 0;
    }
}

bool ClosingServer::process_and_close_socket(socket_t sock) {
    ConnectionStream stream(sock, timeout_ms(read_timeout_sec_, read_timeout_usec_),
                            timeout_ms(write_timeout_sec_, write_timeout_usec_));
    bool answered = false;
    for (size_t left = keep_alive_max_count_; left > 0; --left) {
        if (!stream.buffered() && !next_request_arrives(sock)) break;
        bool closed = false;
        answered = process_request(stream, left == 1, closed, nullptr);
        if (!answered || closed) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return answered;
}

}  // namespace shell
