#include "core/ingress/ingress.h"

#include "core/ingress/request.h"
#include "core/ingress/routes.h"
#include "platform/thread/worker.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <system_error>

namespace ingress {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::string errno_text(int err) {
    return std::system_category().message(err);
}

class Socket {
  public:
    explicit Socket(int fd = -1) : fd_(fd) {}
    Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Socket& operator=(Socket&&) = delete;
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }

  private:
    int fd_;
};

// Repeated warnings of one kind (a misconfigured server retrying, a port scanner) would
// otherwise flood the runtime log and the event table; a few per window are enough.
class WarningLimiter {
  public:
    WarningLimiter(milliseconds window, unsigned per_window)
        : window_(window), per_window_(per_window) {}

    void warn(common::RuntimeEventSink* sink, const std::string& message) {
        auto now = Clock::now();
        if (now - window_start_ >= window_) {
            window_start_ = now;
            in_window_ = 0;
        }
        if (in_window_ >= per_window_) {
            ++suppressed_;
            return;
        }
        ++in_window_;
        std::string text = message;
        if (suppressed_ > 0) {
            text += " (" + std::to_string(suppressed_) + " similar warnings suppressed)";
            suppressed_ = 0;
        }
        if (sink != nullptr) sink->log("ingress", "WARN", text);
    }

  private:
    milliseconds window_;
    unsigned per_window_;
    Clock::time_point window_start_{};
    unsigned in_window_ = 0;
    std::uint64_t suppressed_ = 0;
};

struct ReadFailure {
    std::string text;
};

class Connection {
  public:
    Connection(int fd, const IngressConfig& config) : fd_(fd), config_(config) {}

    // Up to `cap` bytes appended to `into`; 0 when the peer closed its side.
    std::expected<std::size_t, ReadFailure> read_some(std::string& into, std::size_t cap,
                                                      milliseconds per_read,
                                                      Clock::time_point deadline) {
        while (true) {
            auto now = Clock::now();
            if (now >= deadline) return std::unexpected(ReadFailure{"request deadline passed"});
            auto left = std::chrono::duration_cast<milliseconds>(deadline - now) + milliseconds(1);
            auto wait = std::min(per_read, left);
            pollfd p{fd_, POLLIN, 0};
            int ready = ::poll(&p, 1, static_cast<int>(wait.count()));
            if (ready < 0) {
                if (errno == EINTR) continue;
                return std::unexpected(ReadFailure{errno_text(errno)});
            }
            if (ready == 0) {
                if (wait == per_read) return std::unexpected(ReadFailure{"read timed out"});
                continue;  // the deadline check above ends it
            }
            std::size_t old = into.size();
            into.resize(old + cap);
            ssize_t n = ::recv(fd_, into.data() + old, cap, 0);
            into.resize(old + (n > 0 ? static_cast<std::size_t>(n) : 0));
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno == EINTR) continue;
            return std::unexpected(ReadFailure{errno_text(errno)});
        }
    }

    // Reads and forgets up to `count` bytes, stopping at end of stream, an error or the time-out.
    void discard(std::uint64_t count, milliseconds timeout) {
        auto deadline = Clock::now() + timeout;
        std::string scratch;
        while (count > 0) {
            scratch.clear();
            auto n =
                read_some(scratch, static_cast<std::size_t>(std::min<std::uint64_t>(count, 8192)),
                          timeout, deadline);
            if (!n || *n == 0) return;
            count -= *n;
        }
    }

    common::Status write_all(std::string_view bytes) {
        while (!bytes.empty()) {
            pollfd p{fd_, POLLOUT, 0};
            int ready = ::poll(&p, 1, static_cast<int>(config_.request_timeout.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) return common::fail(errno_text(errno));
            if (ready == 0) return common::fail("write timed out");
            ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return common::fail(errno_text(errno));
            if (n == 0) return common::fail("write accepted no bytes");
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return common::ok();
    }

    // Closing with unread input would make the system reset the connection and the client
    // could lose the reply; shutting the write side and draining briefly lets it arrive.
    void finish() {
        ::shutdown(fd_, SHUT_WR);
        discard(UINT64_MAX, config_.linger);
    }

  private:
    int fd_;
    const IngressConfig& config_;
};

class Worker {
  public:
    Worker(IngressState& state, IngressContext context)
        : state_(state),
          config_(state.config()),
          context_(std::move(context)),
          refused_warnings_(config_.warning_window, config_.warnings_per_window),
          read_warnings_(config_.warning_window, config_.warnings_per_window) {}

    void run(const std::stop_token& stop, int listener, const std::string& bind_address) {
        log("INFO", "sync ingress listening on " + bind_address);
        std::mutex pause_mutex;
        std::condition_variable_any pause;
        while (!stop.stop_requested()) {
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            sockaddr_storage address{};
            socklen_t length = sizeof address;
            int fd =
                ::accept4(listener, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
            if (fd < 0) {
                int err = errno;
                if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR) continue;
                log("ERROR", "sync ingress accept failed: " + errno_text(err));
                std::unique_lock lock(pause_mutex);
                pause.wait_for(lock, stop, milliseconds(100), [] { return false; });
                continue;
            }
            Socket socket(fd);
            if (stop.stop_requested()) break;
            int flags = ::fcntl(fd, F_GETFL);
            if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
                state_.rejected_requests.fetch_add(1);
                log("ERROR",
                    "failed to make accepted ingress socket blocking: " + errno_text(errno));
                continue;
            }
            state_.accepted_requests.fetch_add(1);
            auto peer = PeerAddress::from_sockaddr(reinterpret_cast<sockaddr*>(&address));
            Connection connection(fd, config_);
            IngressReply reply = serve(connection, peer.value_or(PeerAddress{}));
            write_reply(connection, reply);
            connection.finish();
        }
        log("INFO", "sync ingress stopped");
    }

  private:
    void log(std::string_view level, const std::string& message) {
        if (context_.events) context_.events->log("ingress", level, message);
    }

    IngressReply read_failure(const ReadFailure& failure) {
        read_warnings_.warn(context_.events.get(), "sync ingress read failed: " + failure.text);
        return error_reply(400, "Invalid request");
    }

    IngressReply serve(Connection& connection, const PeerAddress& peer) {
        std::string received;
        std::size_t head_end = std::string::npos;
        auto head_deadline = Clock::now() + config_.head_deadline;
        while (true) {
            head_end = received.find("\r\n\r\n");
            if (head_end != std::string::npos) {
                if (head_end > kHeadLimit) return error_reply(431, "Request header too large");
                break;
            }
            if (received.size() > kHeadLimit) return error_reply(431, "Request header too large");
            auto n = connection.read_some(received, 4096, config_.header_timeout, head_deadline);
            if (!n) return read_failure(n.error());
            if (*n == 0) return error_reply(400, "Connection closed before request headers");
        }
        auto head = parse_request_head(std::string_view(received).substr(0, head_end));
        if (!head) return error_reply(400, head.error().text);
        if (head->from_browser) return error_reply(403, "Forbidden");

        IngressRequest request{head->method, head->path, {}, peer};
        auto limit = body_limit_for(head->method, head->path);
        if (limit) {
            if (!sender_permitted(context_, peer)) {
                refused_warnings_.warn(context_.events.get(),
                                       "sync ingress refused sender " + peer.ip_text());
                return error_reply(403, "Forbidden");
            }
            std::uint64_t declared = head->content_length;
            std::string_view early = std::string_view(received).substr(head_end + 4);
            if (declared > *limit) {
                if (declared <= kDrainLimit && early.size() < declared) {
                    connection.discard(declared - early.size(), config_.drain_timeout);
                }
                return error_reply(413, "Payload too large");
            }
            request.body.assign(early.substr(0, static_cast<std::size_t>(declared)));
            auto body_deadline = Clock::now() + config_.request_timeout +
                                 std::chrono::seconds(declared / config_.min_body_bytes_per_second);
            while (request.body.size() < declared) {
                std::size_t want = static_cast<std::size_t>(
                    std::min<std::uint64_t>(declared - request.body.size(), 4096));
                auto n = connection.read_some(request.body, want, config_.request_timeout,
                                              body_deadline);
                if (!n) return read_failure(n.error());
                if (*n == 0) return error_reply(400, "Connection closed before request body");
            }
        }
        return handle_ingress_request(context_, request);
    }

    void write_reply(Connection& connection, const IngressReply& reply) {
        auto written = connection.write_all(reply_head(reply));
        if (written) written = connection.write_all(reply.body);
        if (!written) log("WARN", "sync ingress response failed: " + written.error().text);
        if (reply.status >= 400) state_.rejected_requests.fetch_add(1);
        state_.completed_requests.fetch_add(1);
    }

    IngressState& state_;
    const IngressConfig& config_;
    IngressContext context_;
    WarningLimiter refused_warnings_;
    WarningLimiter read_warnings_;
};

std::string bind_address_text(const std::string& host, std::uint16_t port) {
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
           std::to_string(port);
}

common::Result<Socket> bind_listener(const std::string& host, std::uint16_t port) {
    std::string address = bind_address_text(host, port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0) return common::fail("failed to bind sync ingress " + address, gai_strerror(rc));
    std::string last_error = "no address to bind";
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        Socket socket(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
        if (socket.fd() < 0) {
            last_error = errno_text(errno);
            continue;
        }
        // A restarted station must be able to bind at once, while old connections linger.
        int one = 1;
        ::setsockopt(socket.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(socket.fd(), a->ai_addr, a->ai_addrlen) == 0 && ::listen(socket.fd(), 16) == 0) {
            ::freeaddrinfo(found);
            return socket;
        }
        last_error = errno_text(errno);
    }
    ::freeaddrinfo(found);
    return common::fail("failed to bind sync ingress " + address, last_error);
}

std::uint16_t local_port(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    auto peer = PeerAddress::from_sockaddr(reinterpret_cast<sockaddr*>(&address));
    return peer ? peer->port : 0;
}

// Shortens the accept loop's wait; every failure is harmless.
void poke(const std::string& host, std::uint16_t port) {
    std::string target = host == "0.0.0.0" ? "127.0.0.1" : host == "::" ? "::1" : host;
    auto ip = PeerAddress::from_ip_text(target);
    if (!ip) return;
    sockaddr_storage address{};
    socklen_t length = 0;
    if (ip->is_v4) {
        auto* in = reinterpret_cast<sockaddr_in*>(&address);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        std::memcpy(&in->sin_addr, ip->bytes.data(), 4);
        length = sizeof(sockaddr_in);
    } else {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        std::memcpy(&in6->sin6_addr, ip->bytes.data(), 16);
        length = sizeof(sockaddr_in6);
    }
    Socket socket(::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0) return;
    if (::connect(socket.fd(), reinterpret_cast<sockaddr*>(&address), length) != 0 &&
        errno == EINPROGRESS) {
        pollfd p{socket.fd(), POLLOUT, 0};
        ::poll(&p, 1, 100);
    }
}

}  // namespace

IngressState::IngressState(IngressConfig config) : config_(std::move(config)) {}

IngressState::~IngressState() {
    wake_listener(*this);
}

common::Status start_ingress_worker(IngressState& state, IngressContext context) {
    std::lock_guard lock(state.worker_mutex_);
    if (state.worker_.joinable()) return common::ok();
    auto listener = bind_listener(state.config_.bind_host, state.config_.port);
    if (!listener) return std::unexpected(listener.error());
    int flags = ::fcntl(listener->fd(), F_GETFL);
    if (flags < 0 || ::fcntl(listener->fd(), F_SETFL, flags | O_NONBLOCK) < 0) {
        return common::fail("failed to configure sync ingress", errno_text(errno));
    }
    std::uint16_t port = local_port(listener->fd());
    state.bound_port_.store(port);
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::string bind_address = bind_address_text(state.config_.bind_host, port);
    auto worker = platform::thread::start_worker(
        "morvenkast-ingress", [&state, context = std::move(context), done, bind_address,
                               listener = std::move(*listener)](std::stop_token stop) mutable {
            Worker(state, std::move(context)).run(stop, listener.fd(), bind_address);
            done->store(true);
        });
    if (!worker) return common::fail("failed to start sync ingress worker", worker.error());
    state.worker_ = std::move(*worker);
    state.worker_done_ = std::move(done);
    return common::ok();
}

void wake_listener(IngressState& state) {
    std::jthread worker;
    {
        std::lock_guard lock(state.worker_mutex_);
        worker = std::move(state.worker_);
        state.worker_done_.reset();
    }
    if (!worker.joinable()) return;
    worker.request_stop();
    // The accept loop looks at the stop request after each wait; a connection of our own ends
    // the wait at once.
    poke(state.config_.bind_host, state.bound_port_.load());
    worker.join();
}

IngressSummary ingress_summary(const IngressState& state) {
    IngressSummary s;
    const IngressConfig& c = state.config_;
    s.bind_address = bind_address_text(
        c.bind_host, state.bound_port_.load() != 0 ? state.bound_port_.load() : c.port);
    {
        std::lock_guard lock(state.worker_mutex_);
        s.worker_running =
            state.worker_.joinable() && state.worker_done_ && !state.worker_done_->load();
    }
    s.header_timeout_ms = static_cast<std::uint64_t>(c.header_timeout.count());
    s.request_timeout_ms = static_cast<std::uint64_t>(c.request_timeout.count());
    s.sync_body_limit = kSyncBodyLimit;
    s.print_job_body_limit = kPrintJobBodyLimit;
    s.accepted_requests = state.accepted_requests.load();
    s.completed_requests = state.completed_requests.load();
    s.rejected_requests = state.rejected_requests.load();
    return s;
}

}  // namespace ingress
