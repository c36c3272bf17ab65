#include "webview/shell/connection_gate.h"

#include "platform/thread/worker.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace shell {

namespace {

using Clock = std::chrono::steady_clock;

// A refused caller's unread bytes (a call's body) are read and dropped for a while after its
// reply, so that closing does not reset the connection and lose the reply on the way; a caller
// that keeps sending past that is cut off.
constexpr auto kLinger = std::chrono::seconds(1);
constexpr std::size_t kLingerBytes = std::size_t{1} << 20;
constexpr std::size_t kReadPiece = 4096;

std::string_view reason(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 431:
            return "Request Header Fields Too Large";
        default:
            return "Refused";
    }
}

}  // namespace

struct ConnectionGate::Impl {
    struct Waiting {
        int fd = -1;
        std::string bytes;
        Clock::time_point deadline;
        bool answered = false;  // answered and lingering until the caller is done sending
        std::size_t dropped = 0;
        // A reply handed back unsent, sent as the caller takes it before anything is read.
        std::string unsent;
        std::size_t sent = 0;
        bool close_after_send = false;
        Clock::time_point taken_at{};  // the hand-over or the last bytes the caller took

        bool sending() const { return sent < unsent.size(); }
    };

    struct Arrival {
        int fd = -1;
        std::string bytes;
        std::string unsent;
        bool close_after_send = false;
    };

    GateLimits limits;
    Judge judge;
    Pass pass;
    int wake_fd = -1;
    std::mutex inbox_mutex;  // guards inbox, stopped
    std::vector<Arrival> inbox;
    bool stopped = false;
    std::jthread thread;
    std::vector<Waiting> waiting;  // the gate thread's own
    std::size_t unsent_held = 0;   // the gate thread's own: the bytes of `waiting` not yet sent

    void wake() const {
        const std::uint64_t one = 1;
        if (wake_fd >= 0) (void)!::write(wake_fd, &one, sizeof(one));
    }

    void close_connection(Waiting& w) {
        if (w.fd >= 0) ::close(w.fd);
        w.fd = -1;
        std::string().swap(w.bytes);
        let_go_of_unsent(w);
    }

    void let_go_of_unsent(Waiting& w) {
        unsent_held -= w.unsent.size() - w.sent;
        std::string().swap(w.unsent);
        w.sent = 0;
    }

    // Sends what the caller's socket takes now; false once the connection failed.
    bool send_available(Waiting& w, Clock::time_point now) {
        while (w.sending()) {
            const ssize_t n = ::send(w.fd, w.unsent.data() + w.sent, w.unsent.size() - w.sent,
                                     MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                w.sent += static_cast<std::size_t>(n);
                unsent_held -= static_cast<std::size_t>(n);
                w.taken_at = now;
                w.deadline = now + limits.send_time;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
        return true;
    }

    // The handed-back reply is out: the connection closes after a linger, or waits for its
    // next request; false once it left the gate (passed on to a worker).
    bool sent_whole(Waiting& w, Clock::time_point now) {
        let_go_of_unsent(w);
        if (w.close_after_send) {
            ::shutdown(w.fd, SHUT_WR);
            std::string().swap(w.bytes);
            w.answered = true;
            w.deadline = now + kLinger;
            return true;
        }
        w.deadline = now + limits.head_time;
        return w.bytes.empty() || examine(w);
    }

    // Past the bound of unsent bytes, the replies whose callers took nothing for the longest
    // are given up first: a page that reads what it asked for is never among them.
    void give_up_unread_replies() {
        if (unsent_held <= limits.unsent_bytes) return;
        std::vector<Waiting*> senders;
        for (auto& w : waiting) {
            if (w.fd >= 0 && w.sending()) senders.push_back(&w);
        }
        std::sort(senders.begin(), senders.end(),
                  [](const Waiting* a, const Waiting* b) { return a->taken_at < b->taken_at; });
        for (Waiting* w : senders) {
            if (unsent_held <= limits.unsent_bytes) break;
            close_connection(*w);
        }
        std::erase_if(waiting, [](const Waiting& w) { return w.fd < 0; });
    }

    void refuse(Waiting& w, int status, std::string_view content_type, std::string_view body) {
        std::string reply = "HTTP/1.1 " + std::to_string(status) + " " +
                            std::string(reason(status)) +
                            "\r\nCache-Control: no-store\r\nConnection: close\r\nContent-Type: " +
                            std::string(content_type) +
                            "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        reply += body;
        // A small reply fits the socket's buffer; a caller that does not take it loses it.
        (void)!::send(w.fd, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        ::shutdown(w.fd, SHUT_WR);
        std::string().swap(w.bytes);
        w.answered = true;
        w.deadline = Clock::now() + kLinger;
    }

    // Reads what is there; false once the caller closed its side or the connection failed.
    bool read_available(Waiting& w) {
        char piece[kReadPiece];
        for (;;) {
            const ssize_t n = ::recv(w.fd, piece, sizeof(piece), MSG_DONTWAIT);
            if (n > 0) {
                if (w.answered) {
                    w.dropped += static_cast<std::size_t>(n);
                    if (w.dropped > kLingerBytes) return false;
                    continue;
                }
                w.bytes.append(piece, static_cast<std::size_t>(n));
                if (w.bytes.size() > limits.head_bytes) return true;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    // Judges a whole head; false once the connection left the gate (passed on or closed).
    bool examine(Waiting& w) {
        if (w.answered) return true;
        const auto length = head_length(w.bytes);
        if (!length) {
            if (w.bytes.size() > limits.head_bytes) {
                refuse(w, 431, "text/plain; charset=utf-8", "request head too large");
            }
            return true;
        }
        if (*length > limits.head_bytes) {
            refuse(w, 431, "text/plain; charset=utf-8", "request head too large");
            return true;
        }
        const auto head = parse_request_head(std::string_view(w.bytes).substr(0, *length));
        if (!head) {
            refuse(w, 400, "text/plain; charset=utf-8", "malformed request head");
            return true;
        }
        Verdict verdict = judge(*head);
        if (verdict.refused_status != 0) {
            refuse(w, verdict.refused_status, verdict.content_type, verdict.body);
            return true;
        }
        pass(w.fd, std::move(w.bytes), verdict.lane);
        w.fd = -1;
        return false;
    }

    void take_inbox(Clock::time_point now) {
        std::vector<Arrival> arrived;
        {
            std::lock_guard lock(inbox_mutex);
            arrived.swap(inbox);
        }
        for (auto& a : arrived) {
            Waiting w{a.fd, std::move(a.bytes), now + limits.head_time};
            if (!a.unsent.empty()) {
                w.unsent = std::move(a.unsent);
                w.close_after_send = a.close_after_send;
                w.taken_at = now;
                w.deadline = now + limits.send_time;
                unsent_held += w.unsent.size();
                waiting.push_back(std::move(w));
                continue;
            }
            if (!w.bytes.empty() && !examine(w)) continue;
            waiting.push_back(std::move(w));
        }
        give_up_unread_replies();
        // The ones that waited longest go first: a caller that opens connections without end
        // cannot take every descriptor the station has.
        if (waiting.size() > limits.waiting) {
            const auto surplus = waiting.size() - limits.waiting;
            for (std::size_t i = 0; i < surplus; ++i) close_connection(waiting[i]);
            waiting.erase(waiting.begin(), waiting.begin() + static_cast<long>(surplus));
        }
    }

    void run() {
        std::vector<pollfd> fds;
        for (;;) {
            take_inbox(Clock::now());
            {
                std::lock_guard lock(inbox_mutex);
                if (stopped) break;
            }
            fds.clear();
            fds.push_back({wake_fd, POLLIN, 0});
            auto next = Clock::time_point::max();
            for (const auto& w : waiting) {
                fds.push_back({w.fd, static_cast<short>(w.sending() ? POLLOUT : POLLIN), 0});
                next = std::min(next, w.deadline);
            }
            int timeout = -1;
            if (next != Clock::time_point::max()) {
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
                timeout = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
            }
            const int ready = ::poll(fds.data(), fds.size(), timeout);
            if (ready < 0 && errno != EINTR) break;
            if (ready > 0 && fds[0].revents != 0) {
                std::uint64_t count = 0;
                (void)!::read(wake_fd, &count, sizeof(count));
            }
            const auto now = Clock::now();
            std::size_t kept = 0;
            for (std::size_t i = 0; i < waiting.size(); ++i) {
                Waiting& w = waiting[i];
                bool stays = true;
                if (ready > 0 && fds[i + 1].revents != 0 && w.sending()) {
                    if (!send_available(w, now)) {
                        close_connection(w);
                        stays = false;
                    } else if (!w.sending()) {
                        stays = sent_whole(w, now);
                    }
                } else if (ready > 0 && fds[i + 1].revents != 0) {
                    // A head sent whole just before the caller closed its side is answered.
                    const bool open = read_available(w);
                    stays = examine(w);
                    if (stays && !open) {
                        close_connection(w);
                        stays = false;
                    }
                }
                if (stays && now >= w.deadline) {
                    close_connection(w);
                    stays = false;
                }
                if (stays) {
                    if (kept != i) waiting[kept] = std::move(w);
                    ++kept;
                }
            }
            waiting.resize(kept);
        }
        for (auto& w : waiting) close_connection(w);
        waiting.clear();
        std::lock_guard lock(inbox_mutex);
        for (auto& a : inbox) ::close(a.fd);
        inbox.clear();
    }
};

ConnectionGate::ConnectionGate(GateLimits limits, Judge judge, Pass pass)
    : impl_(std::make_unique<Impl>()) {
    // Half the descriptors the process may hold at most: the station needs the rest for its
    // database, its printers and its scale.
    if (rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        limits.waiting = std::min<std::size_t>(limits.waiting, files.rlim_cur / 2);
    }
    impl_->limits = limits;
    impl_->judge = std::move(judge);
    impl_->pass = std::move(pass);
    impl_->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

ConnectionGate::~ConnectionGate() {
    stop();
    if (impl_->wake_fd >= 0) ::close(impl_->wake_fd);
}

common::Status ConnectionGate::start() {
    if (impl_->wake_fd < 0) return common::fail("start connection gate: no event descriptor");
    auto thread = platform::thread::start_worker("morvenkast-shell-gate",
                                                 [this](const std::stop_token&) { impl_->run(); });
    if (!thread) return common::fail("start connection gate: " + thread.error());
    impl_->thread = std::move(*thread);
    return common::ok();
}

void ConnectionGate::adopt(int fd, std::string bytes) {
    adopt_sending(fd, {}, false, std::move(bytes));
}

void ConnectionGate::adopt_sending(int fd, std::string unsent, bool then_close, std::string bytes) {
    {
        std::lock_guard lock(impl_->inbox_mutex);
        if (!impl_->stopped && impl_->thread.joinable()) {
            impl_->inbox.push_back({fd, std::move(bytes), std::move(unsent), then_close});
            impl_->wake();
            return;
        }
    }
    ::close(fd);
}

void ConnectionGate::stop() {
    {
        std::lock_guard lock(impl_->inbox_mutex);
        if (impl_->stopped) return;
        impl_->stopped = true;
    }
    impl_->wake();
    if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace shell
