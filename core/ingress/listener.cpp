#include "core/ingress/ingress.h"

#include "core/ingress/request.h"
#include "core/ingress/routes.h"
#include "core/ingress/senders.h"
#include "platform/memory/memory.h"
#include "platform/net/tcp_server.h"
#include "platform/thread/worker.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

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

// One connection from its arrival to its close. The listener reads every open connection a
// piece at a time as its bytes come, so a slow or silent sender holds only itself; a request
// read whole is answered at once, one at a time, on the listener's thread, and its reply is
// written a piece at a time as the reader takes it, so a reader that does not read holds only
// itself too.
struct Pending {
    enum class Phase { checking, head, body, drain, reply, linger };

    Pending(platform::net::TcpConnection s, const PeerAddress& p, Clock::time_point now)
        : socket(std::move(s)), peer(p), arrived(now) {}

    platform::net::TcpConnection socket;
    PeerAddress peer;
    Phase phase = Phase::checking;
    Clock::time_point arrived;
    Clock::time_point deadline;       // of the head, the body, the drain, the reply or the linger
    Clock::time_point read_deadline;  // of the next byte (head and body)
    std::string received;             // the head and the body's first bytes
    std::size_t head_end = std::string::npos;
    std::uint64_t left = 0;  // drain: bytes still to drop; linger: bytes it may still drop
    std::optional<std::uint64_t> declared;  // of a body-carrying route
    IngressRequest request;
    std::string out;  // the reply being written: its head and body
    std::size_t out_sent = 0;
    bool failed_reply = false;  // counted rejected once written
    bool refused = false;       // a refused sender's, answered 403
    bool done = false;
};

// A linger drops at most this much from a caller that keeps sending after its reply.
constexpr std::uint64_t kLingerBytes = std::uint64_t{1} << 20;
// One connection's reads at one turn, so a fast large body does not keep the others waiting.
constexpr std::size_t kTurnBytes = std::size_t{1} << 20;
constexpr std::size_t kPiece = 4096;
// What a connection closed at once may still have sent that is dropped first: a close with
// unread input resets the connection, and the client could lose the reply.
constexpr std::size_t kCloseDrainBytes = 64 * 1024;
class Worker {
  public:
    Worker(IngressState& state, IngressContext context)
        : state_(state),
          config_(state.config()),
          context_(std::move(context)),
          refused_warnings_(config_.warning_window, config_.warnings_per_window),
          read_warnings_(config_.warning_window, config_.warnings_per_window),
          crowd_warnings_(config_.warning_window, config_.warnings_per_window),
          server_names_(config_.resolve) {}

    void run(const std::stop_token& stop, platform::net::TcpListener& listener,
             const std::string& bind_address) {
        log("INFO", "sync ingress listening on " + bind_address);
        std::mutex pause_mutex;
        std::condition_variable_any pause;
        std::vector<const platform::net::TcpConnection*> polled;
        std::vector<platform::net::Await> awaits;
        std::vector<Pending*> polled_pending;
        while (!stop.stop_requested()) {
            polled.clear();
            awaits.clear();
            polled_pending.clear();
            auto next = Clock::now() + milliseconds(100);
            for (auto& p : open_) {
                next = std::min(next, std::min(p->deadline, p->phase == Pending::Phase::head ||
                                                                    p->phase == Pending::Phase::body
                                                                ? p->read_deadline
                                                                : p->deadline));
                // A sender whose server name is still being resolved is not read yet.
                if (p->phase == Pending::Phase::checking) {
                    next = std::min(next, Clock::now() + milliseconds(20));
                    continue;
                }
                polled.push_back(&p->socket);
                awaits.push_back(p->phase == Pending::Phase::reply ? platform::net::Await::room
                                                                   : platform::net::Await::input);
                polled_pending.push_back(p.get());
            }
            const auto wait =
                std::max(milliseconds(0), std::chrono::ceil<milliseconds>(next - Clock::now()));
            const auto ready = platform::net::wait_for_ready(listener, polled, awaits, wait);
            if (stop.stop_requested()) break;
            if (ready.back() && !accept_waiting(listener)) {
                std::unique_lock lock(pause_mutex);
                pause.wait_for(lock, stop, milliseconds(100), [] { return false; });
            }
            for (std::size_t i = 0; i < polled_pending.size(); ++i) {
                // One let go for a newer connection meanwhile is closed already.
                if (ready[i] && !polled_pending[i]->done) step(*polled_pending[i]);
            }
            const auto now = Clock::now();
            for (auto& p : open_) {
                if (!p->done) look_at_time(*p, now);
            }
            std::erase_if(open_, [](const std::unique_ptr<Pending>& p) { return p->done; });
        }
        // What readers have not taken of their replies by now is lost with their connections.
        open_.clear();
        log("INFO", "sync ingress stopped");
    }

  private:
    void log(std::string_view level, const std::string& message) {
        if (context_.events) context_.events->log("ingress", level, message);
    }

    // False when the system refused an accept.
    bool accept_waiting(platform::net::TcpListener& listener) {
        for (int i = 0; i < 64; ++i) {
            auto accepted = listener.accept(milliseconds(0));
            if (!accepted) {
                log("ERROR", "sync ingress accept failed: " + accepted.error().text);
                return false;
            }
            if (!*accepted) return true;
            state_.accepted_requests.fetch_add(1);
            const auto now = Clock::now();
            const PeerAddress peer = (*accepted)->peer();
            auto pending = std::make_unique<Pending>(std::move(**accepted), peer, now);
            pending->deadline = now + config_.head_deadline;
            check(*pending);
            if (pending->done) continue;
            if (!make_room()) {
                // A refused sender's answer is out already (or as much of it as its socket took).
                if (pending->refused) {
                    if (pending->phase == Pending::Phase::reply) reply_written(*pending, {});
                    let_go(*pending);
                    continue;
                }
                crowd_warnings_.warn(context_.events.get(),
                                     "sync ingress refused a connection: too many connections");
                close_at_once(*pending, error_reply(503, "Too many connections"));
                continue;
            }
            open_.push_back(std::move(pending));
        }
        return true;
    }

    // Room for one more connection within the bound: at it a kept connection is let go, the
    // oldest of those that linger after their reply, else the oldest still waiting for its head,
    // else the oldest whose reader has not taken its reply. A connection whose body is being
    // read (a push on its way) is never let go; false when every kept one is such.
    bool make_room() {
        std::size_t kept = 0;
        Pending* lingering = nullptr;
        Pending* waiting = nullptr;
        Pending* unread = nullptr;
        auto older = [](Pending* best, Pending& p) {
            return best == nullptr || p.arrived < best->arrived ? &p : best;
        };
        for (auto& p : open_) {
            if (p->done) continue;
            ++kept;
            switch (p->phase) {
                case Pending::Phase::linger:
                    lingering = older(lingering, *p);
                    break;
                case Pending::Phase::checking:
                case Pending::Phase::head:
                    waiting = older(waiting, *p);
                    break;
                case Pending::Phase::reply:
                    unread = older(unread, *p);
                    break;
                case Pending::Phase::body:
                case Pending::Phase::drain:
                    break;
            }
        }
        if (kept < kMostConnections) return true;
        if (lingering != nullptr) {
            let_go(*lingering);
        } else if (waiting != nullptr) {
            read_warnings_.warn(context_.events.get(),
                                "sync ingress read failed: too many connections waiting");
            close_at_once(*waiting, error_reply(400, "Invalid request"));
        } else if (unread != nullptr) {
            crowd_warnings_.warn(context_.events.get(),
                                 "sync ingress response failed: too many connections");
            held_reply_bytes_ -= unread->out.size() - unread->out_sent;
            if (unread->failed_reply) state_.rejected_requests.fetch_add(1);
            state_.completed_requests.fetch_add(1);
            let_go(*unread);
        } else {
            return false;
        }
        return true;
    }

    // Answers `reply` and closes the connection at once, without lingering: what the socket
    // takes of the reply goes now (a short reply goes whole), the input already there is
    // dropped so that the close does not reset the connection, and the descriptor is free.
    void close_at_once(Pending& p, const IngressReply& reply) {
        const std::string out = reply_head(reply) + reply.body;
        (void)p.socket.write_some(out, milliseconds(0));
        if (reply.status >= 400) state_.rejected_requests.fetch_add(1);
        state_.completed_requests.fetch_add(1);
        let_go(p);
    }

    // Closes the connection now, dropping what it has sent and nobody read.
    void let_go(Pending& p) {
        char piece[kPiece];
        for (std::size_t dropped = 0; dropped < kCloseDrainBytes;) {
            auto n = p.socket.read_some(std::span(piece, kPiece), milliseconds(0));
            if (!n || *n == 0) break;
            dropped += *n;
        }
        p.socket.close();
        std::string().swap(p.out);
        std::string().swap(p.received);
        std::string().swap(p.request.body);
        p.done = true;
    }

    // A refused sender is answered 403 without a byte of it read. Its connection lingers after
    // the answer, its input dropped, so that a sender still sending its body reads the answer;
    // past kMostRefusedLingering such at once it is closed at once instead: a flood of refused
    // connections holds no more than those.
    void refuse(Pending& p, const std::string& warning) {
        refused_warnings_.warn(context_.events.get(), warning);
        const auto lingering =
            std::ranges::count_if(open_, [](const auto& o) { return !o->done && o->refused; });
        if (static_cast<std::size_t>(lingering) >= kMostRefusedLingering) {
            close_at_once(p, error_reply(403, "Forbidden"));
            return;
        }
        p.refused = true;
        reply(p, error_reply(403, "Forbidden"));
    }

    // The sender check, before a byte is read.
    void check(Pending& p) {
        switch (check_sender(context_, server_names_, p.peer)) {
            case SenderCheck::permitted:
                p.phase = Pending::Phase::head;
                p.read_deadline = Clock::now() + config_.header_timeout;
                return;
            case SenderCheck::refused:
                refuse(p, "sync ingress refused sender " + p.peer.ip_text());
                return;
            case SenderCheck::pending:
                p.phase = Pending::Phase::checking;
                return;
        }
    }

    void look_at_time(Pending& p, Clock::time_point now) {
        switch (p.phase) {
            case Pending::Phase::checking:
                if (now >= p.deadline) {
                    refuse(p, "sync ingress refused sender " + p.peer.ip_text() +
                                  ": server name not resolved");
                } else {
                    check(p);
                }
                return;
            case Pending::Phase::head:
            case Pending::Phase::body:
                if (now >= p.deadline) {
                    read_failure(p, "request deadline passed");
                } else if (now >= p.read_deadline) {
                    read_failure(p, "read timed out");
                }
                return;
            case Pending::Phase::drain:
                if (now >= p.deadline) reply(p, error_reply(413, "Payload too large"));
                return;
            case Pending::Phase::reply:
                if (now >= p.deadline) reply_written(p, "reply write deadline passed");
                return;
            case Pending::Phase::linger:
                if (now >= p.deadline) p.done = true;
                return;
        }
    }

    // Reads what the connection has for now, or writes what it takes of its reply, and moves it
    // on.
    void step(Pending& p) {
        if (p.phase == Pending::Phase::reply) {
            write_more(p);
            return;
        }
        char piece[kPiece];
        std::size_t taken = 0;
        while (!p.done && taken < kTurnBytes) {
            std::size_t want = kPiece;
            if (p.phase == Pending::Phase::body) {
                want = static_cast<std::size_t>(
                    std::min<std::uint64_t>(*p.declared - p.request.body.size(), kPiece));
            } else if (p.phase == Pending::Phase::drain) {
                want = static_cast<std::size_t>(std::min<std::uint64_t>(p.left, kPiece));
            }
            auto n = p.socket.read_some(std::span(piece, want), milliseconds(0));
            if (!n) {
                if (n.error().timed_out()) return;  // nothing more for now
                closed_or_failed(p, n.error().text);
                return;
            }
            if (*n == 0) {
                closed_or_failed(p, {});
                return;
            }
            taken += *n;
            take(p, std::string_view(piece, *n));
        }
    }

    // The peer closed its side (empty `failure`) or a read failed.
    void closed_or_failed(Pending& p, const std::string& failure) {
        switch (p.phase) {
            case Pending::Phase::head:
                if (failure.empty()) {
                    reply(p, error_reply(400, "Connection closed before request headers"));
                } else {
                    read_failure(p, failure);
                }
                return;
            case Pending::Phase::body:
                if (failure.empty()) {
                    reply(p, error_reply(400, "Connection closed before request body"));
                } else {
                    read_failure(p, failure);
                }
                return;
            case Pending::Phase::drain:
                reply(p, error_reply(413, "Payload too large"));
                return;
            case Pending::Phase::reply:
                reply_written(p, failure.empty() ? "connection closed" : failure);
                return;
            case Pending::Phase::checking:
            case Pending::Phase::linger:
                p.done = true;
                return;
        }
    }

    void take(Pending& p, std::string_view bytes) {
        const auto now = Clock::now();
        switch (p.phase) {
            case Pending::Phase::head: {
                const std::size_t from = p.received.size() < 3 ? 0 : p.received.size() - 3;
                p.received.append(bytes);
                p.read_deadline = now + config_.header_timeout;
                p.head_end = p.received.find("\r\n\r\n", from);
                if (p.head_end != std::string::npos) {
                    read_head(p);
                } else if (p.received.size() > kHeadLimit) {
                    reply(p, error_reply(431, "Request header too large"));
                }
                return;
            }
            case Pending::Phase::body:
                p.request.body.append(bytes);
                p.read_deadline = now + config_.request_timeout;
                if (p.request.body.size() >= *p.declared) answer(p);
                return;
            case Pending::Phase::drain:
                p.left -= std::min<std::uint64_t>(p.left, bytes.size());
                if (p.left == 0) reply(p, error_reply(413, "Payload too large"));
                return;
            case Pending::Phase::linger:
                p.left -= std::min<std::uint64_t>(p.left, bytes.size());
                if (p.left == 0) p.done = true;
                return;
            case Pending::Phase::checking:
            case Pending::Phase::reply:
                return;
        }
    }

    void read_head(Pending& p) {
        if (p.head_end > kHeadLimit) {
            reply(p, error_reply(431, "Request header too large"));
            return;
        }
        auto head = parse_request_head(std::string_view(p.received).substr(0, p.head_end));
        if (!head) {
            reply(p, error_reply(400, head.error().text));
            return;
        }
        if (head->from_browser) {
            reply(p, error_reply(403, "Forbidden"));
            return;
        }
        p.request = IngressRequest{head->method, head->path, {}, p.peer};
        const auto limit = body_limit_for(head->method, head->path);
        if (!limit) {
            answer(p);
            return;
        }
        const std::uint64_t declared = head->content_length;
        std::string_view early = std::string_view(p.received).substr(p.head_end + 4);
        const auto now = Clock::now();
        if (declared > *limit) {
            if (declared <= kDrainLimit && early.size() < declared) {
                p.phase = Pending::Phase::drain;
                p.left = declared - early.size();
                p.deadline = now + config_.drain_timeout;
                std::string().swap(p.received);
                return;
            }
            reply(p, error_reply(413, "Payload too large"));
            return;
        }
        p.declared = declared;
        p.request.body.reserve(static_cast<std::size_t>(declared));
        p.request.body.assign(early.substr(0, static_cast<std::size_t>(declared)));
        std::string().swap(p.received);
        p.phase = Pending::Phase::body;
        p.deadline = now + config_.request_timeout +
                     std::chrono::seconds(declared / config_.min_body_bytes_per_second);
        p.read_deadline = now + config_.request_timeout;
        if (p.request.body.size() >= declared) answer(p);
    }

    void read_failure(Pending& p, const std::string& failure) {
        read_warnings_.warn(context_.events.get(), "sync ingress read failed: " + failure);
        reply(p, error_reply(400, "Invalid request"));
    }

    // Hands the request read whole to the routes and writes their reply.
    void answer(Pending& p) {
        // A request for data while readers leave much unread, or many replies, is refused
        // before its reply is made: callers that ask and never read cannot take the station's
        // memory this way, nor keep the listener making snapshots for replies that take the
        // place of other unread ones. Replies to pushes are small and always written.
        if (p.request.method == "GET" && (held_reply_bytes_ >= config_.most_reply_bytes_held ||
                                          unread_replies() >= kMostUnreadReplies)) {
            std::string().swap(p.request.body);
            reply(p, error_reply(503, "Too many replies are waiting to be read"));
            return;
        }
        IngressReply route_reply = handle_ingress_request(context_, p.request);
        // What the parsed document and its import took of a large synchronisation is free by
        // now: given back rather than kept by the allocator until some later work trims it.
        const bool large = p.request.body.size() >= kLargeBody;
        std::string().swap(p.request.body);
        give_back_.after_work(large);
        reply(p, std::move(route_reply));
    }

    std::size_t unread_replies() const {
        return static_cast<std::size_t>(std::ranges::count_if(
            open_, [](const auto& p) { return !p->done && p->phase == Pending::Phase::reply; }));
    }

    // Starts the reply: what the reader's socket takes now goes at once, the rest as the reader
    // takes it on the listener's later turns, within the write time-out for the whole reply.
    void reply(Pending& p, IngressReply reply) {
        std::string().swap(p.received);
        std::string().swap(p.request.body);
        std::string head = reply_head(reply);
        p.out.clear();
        p.out.reserve(head.size() + reply.body.size());
        p.out.append(head);
        p.out.append(reply.body);
        std::string().swap(reply.body);
        p.out_sent = 0;
        p.failed_reply = reply.status >= 400;
        p.phase = Pending::Phase::reply;
        p.deadline = Clock::now() + config_.request_timeout;
        held_reply_bytes_ += p.out.size();
        write_more(p);
    }

    // Writes what the reader's socket takes without waiting.
    void write_more(Pending& p) {
        std::size_t taken = 0;
        while (p.out_sent < p.out.size() && taken < kTurnBytes) {
            auto n =
                p.socket.write_some(std::string_view(p.out).substr(p.out_sent), milliseconds(0));
            if (!n) {
                if (n.error().timed_out()) return;  // no room for now
                reply_written(p, n.error().text);
                return;
            }
            p.out_sent += *n;
            held_reply_bytes_ -= *n;
            taken += *n;
        }
        if (p.out_sent == p.out.size()) reply_written(p, {});
    }

    // The reply is out (empty `failure`) or given up. Then the sending side is shut and the
    // connection lingers: closing with unread input would make the system reset the connection
    // and the client could lose the reply, so its input is dropped a short while first (on the
    // listener's turns, holding no one).
    void reply_written(Pending& p, const std::string& failure) {
        if (!failure.empty()) log("WARN", "sync ingress response failed: " + failure);
        held_reply_bytes_ -= p.out.size() - p.out_sent;
        std::string().swap(p.out);
        p.out_sent = 0;
        if (p.failed_reply) state_.rejected_requests.fetch_add(1);
        state_.completed_requests.fetch_add(1);
        p.socket.shutdown_write();
        p.phase = Pending::Phase::linger;
        p.left = kLingerBytes;
        p.deadline = Clock::now() + config_.linger;
    }

    IngressState& state_;
    const IngressConfig& config_;
    IngressContext context_;
    WarningLimiter refused_warnings_;
    WarningLimiter read_warnings_;
    WarningLimiter crowd_warnings_;
    ServerAddresses server_names_;
    std::vector<std::unique_ptr<Pending>> open_;
    std::size_t held_reply_bytes_ = 0;  // of replies started and not yet taken by their readers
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
    // A burst as large as what the listener keeps waits whole in the listen queue: the station
    // server's push that comes during one is taken in turn, not dropped and tried again by its
    // client only a second or more later.
    auto listener = platform::net::TcpListener::listen(state.config_.bind_host, state.config_.port,
                                                       static_cast<int>(kMostConnections));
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
