#include "webview/shell/closing_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace shell {

namespace {

// The page's files: a few at a time are plenty, as they are answered from memory and their
// workers never wait for a caller to take a reply (the gate sends what it leaves).
constexpr std::size_t kAssetWorkers = 8;
// The page's calls and its event streams (each stream keeps its worker while it is open).
constexpr std::size_t kCallWorkers = 32;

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

// httplib hands each accepted connection to its task queue: this one passes it straight to
// the gate on the accept thread, so no pool thread ever waits on a connection.
class ToTheGate : public httplib::TaskQueue {
  public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

// One connection with httplib's read and write time-outs, starting with the bytes the gate
// read. Reads go through a buffer: httplib reads request lines one byte at a time. A stream that
// keeps what it cannot send at once (`keep_unsent`) never waits to write: the part of the reply
// the caller has not taken goes back to the gate with the connection.
class ConnectionStream : public httplib::Stream {
  public:
    ConnectionStream(int fd, std::string bytes, int read_ms, int write_ms, bool keep_unsent)
        : fd_(fd),
          buffer_(std::move(bytes)),
          read_ms_(read_ms),
          write_ms_(write_ms),
          keep_unsent_(keep_unsent) {}

    bool is_readable() const override {
        return begin_ < buffer_.size() || wait_for(fd_, POLLIN, read_ms_);
    }
    bool is_writable() const override {
        if (keep_unsent_) return !failed_;
        return wait_for(fd_, POLLOUT, write_ms_);
    }

    ssize_t read(char* ptr, size_t size) override {
        if (begin_ == buffer_.size()) {
            if (!wait_for(fd_, POLLIN, read_ms_)) return -1;
            buffer_.resize(kPiece);
            ssize_t n;
            do {
                n = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
            } while (n < 0 && errno == EINTR);
            buffer_.resize(n > 0 ? static_cast<size_t>(n) : 0);
            begin_ = 0;
            if (n <= 0) return n;
        }
        const size_t taken = std::min(size, buffer_.size() - begin_);
        std::memcpy(ptr, buffer_.data() + begin_, taken);
        begin_ += taken;
        return static_cast<ssize_t>(taken);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (keep_unsent_) return write_or_keep(ptr, size);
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

    // Bytes of the next request already read (a caller that sent two at once).
    std::string rest() && {
        buffer_.erase(0, begin_);
        return std::move(buffer_);
    }
    // What was written and not yet sent; none once a send failed.
    std::string take_unsent() { return std::move(unsent_); }
    bool failed() const { return failed_; }

  private:
    // Sends what the socket takes now and keeps the rest, behind anything kept before.
    ssize_t write_or_keep(const char* ptr, size_t size) {
        if (failed_) return -1;
        size_t sent = 0;
        while (unsent_.empty() && sent < size) {
            const ssize_t n = ::send(fd_, ptr + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            failed_ = true;
            std::string().swap(unsent_);
            return -1;
        }
        unsent_.append(ptr + sent, size - sent);
        return static_cast<ssize_t>(size);
    }

    static constexpr size_t kPiece = 4096;
    int fd_;
    std::string buffer_;
    size_t begin_ = 0;
    int read_ms_, write_ms_;
    bool keep_unsent_;
    bool failed_ = false;
    std::string unsent_;
};

}  // namespace

ClosingServer::ClosingServer()
    : lanes_{{"morvenkast-shell-files", kAssetWorkers}, {"morvenkast-shell-calls", kCallWorkers}} {
    new_task_queue = [] { return new ToTheGate; };
}

ClosingServer::~ClosingServer() {
    stop_all();
}

common::Status ClosingServer::open_gate(GateLimits limits, ConnectionGate::Judge judge) {
    // A burst of as many connections as the gate holds waiting (a crowd of idle connections it
    // closed at once, all coming back together) must fit the listen queue whole: a connection
    // that finds it full is dropped, and its caller, the page among them, tries again only a
    // second later. The system caps the queue at its own limit.
    if (svr_sock_ != INVALID_SOCKET) {
        (void)::listen(svr_sock_, static_cast<int>(std::min<std::size_t>(limits.waiting, 65'535)));
    }
    gate_ = std::make_unique<ConnectionGate>(
        limits, std::move(judge), [this](int fd, std::string bytes, int lane) {
            const bool file = lane == 0;
            lanes_[file ? 0 : 1].run([this, fd, bytes = std::move(bytes), file]() mutable {
                answer(fd, std::move(bytes), file);
            });
        });
    return gate_->start();
}

void ClosingServer::stop_all() {
    if (stopping_.exchange(true)) return;
    stop();
    if (gate_) gate_->stop();
    for (auto& lane : lanes_) lane.stop();
}

bool ClosingServer::process_and_close_socket(socket_t sock) {
    if (!gate_) {
        ::close(sock);
        return false;
    }
    gate_->adopt(sock);
    return true;
}

void ClosingServer::answer(int fd, std::string bytes, bool file) {
    // A file's reply never waits for its caller: what the caller does not take at once is the
    // gate's to send, so callers that ask and never read keep no worker from the page's files.
    // The page's calls write as they go: an event stream's writes must wait for its reader.
    ConnectionStream stream(fd, std::move(bytes), timeout_ms(read_timeout_sec_, read_timeout_usec_),
                            timeout_ms(write_timeout_sec_, write_timeout_usec_), file);
    bool closed = false;
    const bool answered = process_request(stream, stopping_.load(), closed, nullptr);
    std::string unsent = stream.take_unsent();
    const bool ends = !answered || closed || stopping_.load();
    if (!stream.failed() && !unsent.empty()) {
        gate_->adopt_sending(fd, std::move(unsent), ends, std::move(stream).rest());
        return;
    }
    if (!ends && !stream.failed()) {
        gate_->adopt(fd, std::move(stream).rest());
        return;
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

}  // namespace shell
