#include "core/ingress/ingress.h"

#include "core/ingress/request.h"
#include "core/ingress/routes.h"
#include "platform/memory/memory.h"
#include "platform/net/tcp_server.h"
#include "platform/thread/worker.h"

#include <condition_variable>
#include <mutex>
#include <span>

namespace ingress {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A body past this (a catalogue with large templates or data) is given back once handled.
constexpr std::size_t kLargeBody = std::size_t{1} << 20;
// A smaller one may still take much to import (templates with pictures): what the station grew
// past this over its synchronisations is given back once one was handled.
constexpr std::uint64_t kRequestGrowthGivenBack = std::uint64_t{8} << 20;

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
    Connection(platform::net::TcpConnection socket, const IngressConfig& config)
        : socket_(std::move(socket)), config_(config) {}

    // Up to `cap` bytes appended to `into`; 0 when the peer closed its side.
    std::expected<std::size_t, ReadFailure> read_some(std::string& into, std::size_t cap,
                                                      milliseconds per_read,
                                                      Clock::time_point deadline) {
        while (true) {
            auto now = Clock::now();
            if (now >= deadline) return std::unexpected(ReadFailure{"request deadline passed"});
            auto left = std::chrono::duration_cast<milliseconds>(deadline - now) + milliseconds(1);
            auto wait = std::min(per_read, left);
            std::size_t old = into.size();
            into.resize(old + cap);
            auto n = socket_.read_some(std::span(into).subspan(old), wait);
            into.resize(old + (n ? *n : 0));
            if (n) return *n;
            if (!n.error().timed_out()) return std::unexpected(ReadFailure{n.error().text});
            if (wait == per_read) return std::unexpected(ReadFailure{"read timed out"});
            // the deadline check above ends it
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
            auto n = socket_.write_some(bytes, config_.request_timeout);
            if (!n) return common::fail(n.error().text);
            bytes.remove_prefix(*n);
        }
        return common::ok();
    }

    // Closing with unread input would make the system reset the connection and the client
    // could lose the reply; shutting the write side and draining briefly lets it arrive.
    void finish() {
        socket_.shutdown_write();
        discard(UINT64_MAX, config_.linger);
    }

  private:
    platform::net::TcpConnection socket_;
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

    void run(const std::stop_token& stop, platform::net::TcpListener& listener,
             const std::string& bind_address) {
        log("INFO", "sync ingress listening on " + bind_address);
        std::mutex pause_mutex;
        std::condition_variable_any pause;
        while (!stop.stop_requested()) {
            auto accepted = listener.accept(milliseconds(20));
            if (!accepted) {
                log("ERROR", "sync ingress accept failed: " + accepted.error().text);
                std::unique_lock lock(pause_mutex);
                pause.wait_for(lock, stop, milliseconds(100), [] { return false; });
                continue;
            }
            if (!*accepted) continue;
            if (stop.stop_requested()) break;
            state_.accepted_requests.fetch_add(1);
            const PeerAddress peer = (*accepted)->peer();
            Connection connection(std::move(**accepted), config_);
            IngressReply reply = serve(connection, peer);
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
        auto reply = handle_ingress_request(context_, request);
        // What the parsed document and its import took of a large synchronisation is free by
        // now: given back rather than kept by the allocator until some later work trims it.
        const bool large = request.body.size() >= kLargeBody;
        std::string().swap(request.body);
        give_back_.after_work(large);
        return reply;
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
    platform::memory::GiveBackPastGrowth give_back_{kRequestGrowthGivenBack};
};

std::string bind_address_text(const std::string& host, std::uint16_t port) {
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
           std::to_string(port);
}

// Shortens the accept loop's wait; every failure is harmless.
void poke(const std::string& host, std::uint16_t port) {
    std::string target = host == "0.0.0.0" ? "127.0.0.1" : host == "::" ? "::1" : host;
    if (auto ip = PeerAddress::from_ip_text(target)) {
        platform::net::knock(*ip, port, milliseconds(100));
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
    auto listener = platform::net::TcpListener::listen(state.config_.bind_host, state.config_.port);
    if (!listener) {
        return common::fail("failed to bind sync ingress " +
                                bind_address_text(state.config_.bind_host, state.config_.port),
                            listener.error());
    }
    std::uint16_t port = listener->local_port();
    state.bound_port_.store(port);
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::string bind_address = bind_address_text(state.config_.bind_host, port);
    auto worker = platform::thread::start_worker(
        "morvenkast-ingress", [&state, context = std::move(context), done, bind_address,
                               listener = std::move(*listener)](std::stop_token stop) mutable {
            Worker(state, std::move(context)).run(stop, listener, bind_address);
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
