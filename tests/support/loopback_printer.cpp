/*
 * Plays a printer behind a loopback port: one thread accepts, reads, records and answers, while
 * the test's thread changes settings and waits for results. Settings are stored under
 * state_mutex_, and run() looks at them again on each turn. Received bytes go into one total and
 * into a record per accepted connection, which outlives the connection and is found by its index.
 * Changes to these records wake changed_, on which the wait calls sleep; refuse() and
 * close_connections() sleep on it too, until the printer thread has done their work.
 */
#include "tests/support/loopback_printer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <stop_token>
#include <string_view>

namespace support {

// Binds to port 0, so the kernel picks a free port, and reads the choice back into addr for the
// reserving socket to bind to as well. Both sockets need SO_REUSEPORT before their bind, or the
// second bind would fail. When the listener cannot be set up, port_ stays 0 and no thread starts.
LoopbackPrinter::LoopbackPrinter(int receive_buffer) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    if (receive_buffer > 0)
        ::setsockopt(listen_fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, 64) != 0) {
        ADD_FAILURE() << "loopback printer cannot listen";
        return;
    }
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // A second, never-listening socket on the same port: connects are refused once the
    // listener closes, and no other test can take the port over in the meantime.
    reserve_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::setsockopt(reserve_fd_, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    if (::bind(reserve_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        ADD_FAILURE() << "loopback printer cannot reserve its port";
    thread_ = std::jthread([this](std::stop_token st) { run(st); });
}

// The thread is joined before a descriptor is closed, so nothing polls or reads them any more and
// open_ needs no lock. After a constructor that gave up early there is no thread to join.
LoopbackPrinter::~LoopbackPrinter() {
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
    for (auto& c : open_) ::close(c.fd);
    if (listen_fd_ >= 0) ::close(listen_fd_);
    if (reserve_fd_ >= 0) ::close(reserve_fd_);
}

void LoopbackPrinter::stall(bool on) {
    std::lock_guard lock(state_mutex_);
    stalled_ = on;
}

// A connection takes its mode when it is accepted, so those already open read on. With
// `smallest_window` false the listener's receive buffer is left as it is.
void LoopbackPrinter::never_read(bool smallest_window) {
    if (smallest_window) {
        set_mode(Mode::never_read);
        return;
    }
    std::lock_guard lock(state_mutex_);
    mode_ = Mode::never_read;
}

// The limit is compared with each connection's own record on every read, so it also holds for
// connections that are already open.
void LoopbackPrinter::stall_after(std::size_t bytes) {
    std::lock_guard lock(state_mutex_);
    stall_after_ = bytes;
}

void LoopbackPrinter::pause_after(std::size_t bytes, std::chrono::milliseconds pause) {
    std::lock_guard lock(state_mutex_);
    pause_after_ = {bytes, pause};
}

void LoopbackPrinter::read_one_byte_and_close() {
    set_mode(Mode::one_byte);
}

// The small buffer lasts as long as this listener, since nothing here raises it again. The socket
// that accept_again() puts in its place has a buffer size of its own.
void LoopbackPrinter::set_mode(Mode mode) {
    std::lock_guard lock(state_mutex_);
    // Accepted sockets take their receive buffer from the listener; 1 is raised to the
    // kernel's minimum.
    int smallest = 1;
    if (listen_fd_ >= 0)
        ::setsockopt(listen_fd_, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
    mode_ = mode;
}

void LoopbackPrinter::hold_open_at_end() {
    std::lock_guard lock(state_mutex_);
    hold_open_ = true;
}

// Counted against all_, the sum over all connections, while reset_next_after() counts within one
// connection. Both are cleared once they have fired.
void LoopbackPrinter::close_after(std::size_t bytes) {
    std::lock_guard lock(state_mutex_);
    close_after_ = bytes;
}

void LoopbackPrinter::reset_next_after(std::size_t bytes) {
    std::lock_guard lock(state_mutex_);
    reset_next_after_ = bytes;
}

// Waiting releases the lock, which lets the printer thread in to close the connections and clear
// the flag.
void LoopbackPrinter::close_connections() {
    std::unique_lock lock(state_mutex_);
    close_all_ = true;
    // The printer thread acts on it at its next turn, however late a busy machine gives it.
    changed_.wait_for(lock, std::chrono::seconds(60), [&] { return !close_all_; });
}

void LoopbackPrinter::refuse() {
    // The printer thread closes the listener itself: a socket closed while another thread
    // polls it lives on until the poll returns and would still complete connects.
    std::unique_lock lock(state_mutex_);
    refuse_ = true;
    changed_.wait_for(lock, std::chrono::seconds(60), [&] { return listen_fd_ < 0; });
}

// Turns the reserving socket into the listener, so the port stays held throughout. There is one
// such socket, so a second round of refuse() and accept_again() fails the test, as does a call
// while the printer still listens.
void LoopbackPrinter::accept_again() {
    std::lock_guard lock(state_mutex_);
    if (listen_fd_ >= 0 || reserve_fd_ < 0 || ::listen(reserve_fd_, 64) != 0) {
        ADD_FAILURE() << "loopback printer cannot listen again";
        return;
    }
    listen_fd_ = std::exchange(reserve_fd_, -1);
    // Left set, this would make run() close the new listener on its next turn.
    refuse_ = false;
}

void LoopbackPrinter::answer_status(std::string reply, std::chrono::milliseconds delay) {
    std::lock_guard lock(state_mutex_);
    status_reply_ = std::move(reply);
    status_delay_ = delay;
}

// The rest is queued only where replies go out at once: with status_delay_ at zero and a rhythm
// other than bytewise.
void LoopbackPrinter::answer_status_split(std::string first, std::string rest,
                                          std::chrono::milliseconds delay) {
    std::lock_guard lock(state_mutex_);
    status_reply_ = std::move(first);
    status_rest_ = {std::move(rest), delay};
}

void LoopbackPrinter::answer_rhythm(Rhythm rhythm) {
    std::lock_guard lock(state_mutex_);
    rhythm_ = rhythm;
}

void LoopbackPrinter::greet_on_connect(std::string bytes) {
    std::lock_guard lock(state_mutex_);
    greeting_ = std::move(bytes);
}

// Copied into a connection as it is accepted, so a change here leaves the open ones alone.
void LoopbackPrinter::greet_behind_query(std::optional<std::string> bytes) {
    std::lock_guard lock(state_mutex_);
    greeting_behind_query_ = std::move(bytes);
}

// Reaches only the connections open now, and replaces a text from greet_behind_query() that one of
// them has still to send.
void LoopbackPrinter::send_behind_next_query(std::string bytes) {
    std::lock_guard lock(state_mutex_);
    for (auto& c : open_) c.behind_query = bytes;
}

void LoopbackPrinter::send_after(std::size_t received, std::string bytes) {
    std::lock_guard lock(state_mutex_);
    send_after_ = {received, std::move(bytes)};
}

void LoopbackPrinter::reply_and_close_after(std::size_t job_bytes, std::string reply) {
    std::lock_guard lock(state_mutex_);
    reply_and_close_ = {job_bytes, std::move(reply)};
}

std::string LoopbackPrinter::received() const {
    std::lock_guard lock(state_mutex_);
    return all_;
}

std::vector<std::string> LoopbackPrinter::connections() const {
    std::lock_guard lock(state_mutex_);
    return per_connection_;
}

namespace {

// Drops the connections that hold one status query, whole and repeated, or just the start of one.
// Two or more "~HS\r\n" in a row are dropped, and so is a lone "~H"; "~HS\r\n" followed by
// anything else, even by part of another query, is kept as a job.
std::vector<std::string> without_status_queries(std::vector<std::string> connections) {
    std::vector<std::string> jobs;
    // The station asks its queries two at once; a printer that reads one byte and closes read
    // only the start of them.
    auto status_query = [](std::string_view c) {
        // A connection that sent nothing is no query and stays in the list as an empty string.
        if (c.empty()) return false;
        for (std::string_view query : {std::string_view("~HS\r\n"), std::string_view("\x1b!?")}) {
            std::string_view rest = c;
            while (rest.size() >= query.size() && rest.starts_with(query))
                rest.remove_prefix(query.size());
            // The start of a query counts only when no whole query came before it, that is when
            // nothing was stripped from c.
            if (rest.empty() || (rest.size() < c.size() ? false : query.starts_with(rest)))
                return true;
        }
        return false;
    };
    for (auto& c : connections)
        if (!status_query(c)) jobs.push_back(std::move(c));
    return jobs;
}

}  // namespace

std::vector<std::string> LoopbackPrinter::job_connections() const {
    return without_status_queries(connections());
}

bool LoopbackPrinter::wait_for_print_data(std::size_t count,
                                          std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_mutex_);
    // Filters per_connection_ directly: job_connections() would lock state_mutex_ a second time in
    // this thread, and the mutex is not recursive.
    return changed_.wait_for(lock, timeout, [&] {
        std::size_t size = 0;
        for (const auto& c : without_status_queries(per_connection_)) size += c.size();
        return size >= count;
    });
}

// Joined in accept order, so bytes of connections that overlapped in time can stand in another
// order than in received().
std::string LoopbackPrinter::print_data() const {
    std::string all;
    for (const auto& c : job_connections()) all += c;
    return all;
}

bool LoopbackPrinter::wait_for_bytes(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_mutex_);
    return changed_.wait_for(lock, timeout, [&] { return all_.size() >= count; });
}

bool LoopbackPrinter::wait_for_connections(std::size_t count,
                                           std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_mutex_);
    // Records of ended connections stay, so this count does not fall again.
    return changed_.wait_for(lock, timeout, [&] { return per_connection_.size() >= count; });
}

bool LoopbackPrinter::wait_for_closed(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_mutex_);
    return changed_.wait_for(lock, timeout, [&] { return closed_ >= count; });
}

// Expects state_mutex_ to be held. The entry stays in open_ with fd -1, and the caller has to
// remove it.
void LoopbackPrinter::close_conn(Conn& c) {
    ::shutdown(c.fd, SHUT_RDWR);
    ::close(c.fd);
    c.fd = -1;
    ++closed_;
    changed_.notify_all();
}

// Each turn has three steps: under the lock it carries out requested closes, sends delayed replies
// and gathers the descriptors to watch; it polls without the lock, so the test's thread can get
// in; then it locks again to send queued pieces, accept, read and answer. Only this thread adds or
// removes connections while it runs, so the gathered descriptors stay valid across the poll.
void LoopbackPrinter::run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        std::vector<pollfd> fds;
        // The longest sleep in poll, and so about how late a new setting or a due piece in
        // delayed_ is noticed on an idle printer.
        int timeout_ms = 5;
        {
            std::lock_guard lock(state_mutex_);
            if (close_all_) {
                for (auto& c : open_) close_conn(c);
                open_.clear();
                close_all_ = false;
                changed_.notify_all();
            }
            if (refuse_ && listen_fd_ >= 0) {
                ::close(listen_fd_);
                listen_fd_ = -1;
                changed_.notify_all();
            }
            if (listen_fd_ >= 0) fds.push_back({listen_fd_, POLLIN, 0});
            const auto now = std::chrono::steady_clock::now();
            for (auto& c : open_) {
                if (!c.answer_at) continue;
                if (*c.answer_at <= now) {
                    if (status_reply_)
                        for (; c.answers_due > 0; --c.answers_due)
                            (void)::send(c.fd, status_reply_->data(), status_reply_->size(),
                                         MSG_NOSIGNAL);
                    c.answers_due = 0;
                    c.answer_at.reset();
                } else {
                    // Rounded up: 0.4 ms left becomes a timeout of 1, where cutting it to 0 would
                    // make poll spin until the moment came.
                    const auto left =
                        std::chrono::ceil<std::chrono::milliseconds>(*c.answer_at - now);
                    timeout_ms = std::min(timeout_ms, static_cast<int>(left.count()));
                }
            }
            for (auto& c : open_) {
                // One that is to speak once a query waits is looked at even while it reads
                // nothing, but not in a busy loop while what waits holds no query yet.
                const bool to_speak = c.behind_query && !(c.peek_at && *c.peek_at > now);
                // A connection left out here is not read, so its receive window fills and the
                // sender's writes back up. Its end goes unnoticed too until it is watched again.
                if (to_speak || (!stalled_ && c.mode != Mode::never_read &&
                                 !(c.resume_at && *c.resume_at > now)))
                    fds.push_back({c.fd, POLLIN, 0});
            }
        }
        ::poll(fds.data(), fds.size(), timeout_ms);
        std::lock_guard lock(state_mutex_);
        const auto now = std::chrono::steady_clock::now();
        // Looked up by index, because the kernel hands a closed descriptor's number out again
        // while an index is used once. Pieces for a connection that has gone are dropped.
        std::erase_if(delayed_, [&](const Delayed& d) {
            if (d.due > now) return false;
            const auto c = std::find_if(open_.begin(), open_.end(),
                                        [&](const Conn& o) { return o.index == d.connection; });
            if (c != open_.end() && c->fd >= 0)
                (void)::send(c->fd, d.bytes.data(), d.bytes.size(), MSG_NOSIGNAL);
            return true;
        });
        for (const auto& p : fds) {
            if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            if (p.fd == listen_fd_) {
                const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    if (greeting_)
                        (void)::send(fd, greeting_->data(), greeting_->size(), MSG_NOSIGNAL);
                    // The index is the size of per_connection_ before its record is added below:
                    // the third connection gets 2.
                    open_.push_back({fd, per_connection_.size(), {}, mode_});
                    open_.back().behind_query = greeting_behind_query_;
                    open_.back().after = send_after_;
                    per_connection_.emplace_back();
                    changed_.notify_all();
                }
                continue;
            }
            auto it = std::find_if(open_.begin(), open_.end(),
                                   [&](const Conn& c) { return c.fd == p.fd; });
            if (it == open_.end()) continue;
            char buf[65536];
            if (it->behind_query) {
                // Peeking leaves the bytes in the socket, so the query is still there to be read
                // and recorded later. Each look starts at the front again, so a query that arrived
                // in two parts is found once it is whole.
                const ssize_t waiting = ::recv(it->fd, buf, sizeof buf, MSG_PEEK | MSG_DONTWAIT);
                const std::string_view unread(
                    buf, static_cast<std::size_t>(std::max<ssize_t>(waiting, 0)));
                if (unread.find("~HS\r\n") == std::string_view::npos &&
                    unread.find("\x1b!?") == std::string_view::npos) {
                    it->peek_at = now + std::chrono::milliseconds(1);
                    continue;
                }
                (void)::send(it->fd, it->behind_query->data(), it->behind_query->size(),
                             MSG_NOSIGNAL);
                it->behind_query.reset();
                // Such a connection was watched only for this text and must not go on to the read
                // below.
                if (stalled_ || it->mode == Mode::never_read) continue;
            }
            const bool one_byte = it->mode == Mode::one_byte;
            std::size_t want = one_byte ? 1 : sizeof buf;
            // Read no further than where this connection is to stall, pause or speak.
            const std::size_t had = per_connection_[it->index].size();
            // Each limit below cuts `want` so that the record stops exactly on it: with a limit of
            // 100 and 60 bytes had, 40 are asked for. As `had` is below the limit there, `want`
            // stays above 0, and a recv result of 0 still means the end of the stream. This check
            // stands before the stall, so at equal counts the text goes out first.
            if (it->after) {
                if (had >= it->after->first) {
                    (void)::send(it->fd, it->after->second.data(), it->after->second.size(),
                                 MSG_NOSIGNAL);
                    it->after.reset();
                    changed_.notify_all();
                    continue;
                }
                want = std::min(want, it->after->first - had);
            }
            if (stall_after_) {
                if (had >= *stall_after_) {
                    // Nothing sets the mode back, so this connection is not read again.
                    it->mode = Mode::never_read;
                    continue;
                }
                want = std::min(want, *stall_after_ - had);
            }
            if (pause_after_ && !it->paused) {
                if (had >= pause_after_->first) {
                    // Set as the pause begins: the count is still reached afterwards and would
                    // otherwise start another pause.
                    it->paused = true;
                    it->resume_at = std::chrono::steady_clock::now() + pause_after_->second;
                    continue;
                }
                want = std::min(want, pause_after_->first - had);
            }
            const ssize_t n = ::recv(it->fd, buf, want, MSG_DONTWAIT);
            if (n <= 0) {
                // Nothing to read after all; the connection stays open for the next turn.
                if (n < 0 && errno == EAGAIN) continue;
                if (n == 0 && hold_open_) {
                    it->mode = Mode::never_read;  // no longer polled, never closed
                    continue;
                }
                close_conn(*it);
                open_.erase(it);
                continue;
            }
            std::string chunk(buf, static_cast<std::size_t>(n));
            // Ends before the search for queries, so a printer in this mode sends no status reply.
            if (one_byte) {
                all_ += chunk;
                per_connection_[it->index] += chunk;
                // A plain close: the unread rest makes the kernel send a reset.
                ::close(it->fd);
                ++closed_;
                open_.erase(it);
                changed_.notify_all();
                continue;
            }
            // Strictly more than the limit is needed here, while close_after_ fires on reaching
            // its own. With a limit of 100, 60 bytes had and a chunk of 50, the chunk is cut to 40
            // and the record ends at 100; a connection that sends exactly 100 is left alone. When
            // both limits are met, the reset goes first and close_after_ stays set.
            const bool reset_here = reset_next_after_ && had + chunk.size() > *reset_next_after_;
            if (reset_here || (close_after_ && all_.size() + chunk.size() >= *close_after_)) {
                if (reset_here)
                    chunk.resize(*reset_next_after_ - std::min(*reset_next_after_, had));
                else
                    chunk.resize(*close_after_ - std::min(*close_after_, all_.size()));
                // Only the part up to the limit is recorded; the rest was read but counts as lost.
                all_ += chunk;
                per_connection_[it->index] += chunk;
                if (reset_here)
                    reset_next_after_.reset();
                else
                    close_after_.reset();
                // Reset rather than a clean close: the peer learns at once that the rest was lost.
                linger hard{1, 0};
                ::setsockopt(it->fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                ::close(it->fd);
                open_.erase(it);
                changed_.notify_all();
                continue;
            }
            all_ += chunk;
            per_connection_[it->index] += chunk;
            // Queries are looked for in what is still unanswered plus the new chunk, so one split
            // between two reads is found too.
            it->pending += chunk;
            // Each query is answered, in one write for all the chunk brought.
            std::size_t queries = 0;
            std::size_t answered_to = 0;
            for (std::string_view query : {std::string_view("~HS\r\n"), std::string_view("\x1b!?")})
                for (auto at = it->pending.find(query); at != std::string::npos;
                     at = it->pending.find(query, at + query.size())) {
                    ++queries;
                    // The end of the last query found, of either kind. Everything before it is
                    // erased below, so no query is counted twice.
                    answered_to = std::max(answered_to, at + query.size());
                }
            if (status_reply_ && queries > 0) {
                // From here `queries` is the number of replies to send. Three queries in one chunk
                // give 1 for per_chunk, 1 or 0 for first_only, 6 for the two twice rhythms and 3
                // otherwise.
                if (rhythm_ == Rhythm::per_chunk) queries = 1;
                if (rhythm_ == Rhythm::first_only) queries = it->answered ? 0 : 1;
                if (rhythm_ == Rhythm::twice || rhythm_ == Rhythm::twice_split) queries *= 2;
                it->answered = true;
            }
            if (status_reply_ && queries > 0 && rhythm_ == Rhythm::bytewise) {
                // The moment runs on through all the replies, so the second one's first byte is
                // due a millisecond after the first one's last.
                auto due = std::chrono::steady_clock::now();
                for (std::size_t q = 0; q < queries; ++q)
                    for (const char b : *status_reply_)
                        delayed_.push_back(
                            {it->index, due += std::chrono::milliseconds(1), std::string(1, b)});
            } else if (status_reply_ && queries > 0) {
                if (status_delay_.count() > 0) {
                    // A further query before this moment pushes it back and adds to the count, and
                    // then all the replies go out together.
                    it->answer_at = std::chrono::steady_clock::now() + status_delay_;
                    it->answers_due += queries;
                } else {
                    std::string replies;
                    for (std::size_t q = 0; q < queries; ++q) replies += *status_reply_;
                    if (rhythm_ == Rhythm::twice_split) {
                        // Half of one reply, rounded down, is held back from the end of them all.
                        // One query and a reply of 11 bytes make 22, of which 17 go now and 5 a
                        // second later.
                        const std::size_t late = status_reply_->size() / 2;
                        delayed_.push_back(
                            {it->index, std::chrono::steady_clock::now() + std::chrono::seconds(1),
                             replies.substr(replies.size() - late)});
                        replies.resize(replies.size() - late);
                    }
                    (void)::send(it->fd, replies.data(), replies.size(), MSG_NOSIGNAL);
                    // One rest for each reply, queued after the first parts went out together;
                    // they share nearly the same due time.
                    for (std::size_t q = 0; status_rest_ && q < queries; ++q)
                        delayed_.push_back({it->index,
                                            std::chrono::steady_clock::now() + status_rest_->second,
                                            status_rest_->first});
                }
            }
            it->pending.erase(0, answered_to);
            // Keeps a tail in which the start of a query may wait for its remainder, such as "~H"
            // before "S\r\n". The longest query has 5 bytes, so 16 are ample, and `pending` does
            // not grow with the label.
            if (it->pending.size() > 16) it->pending.erase(0, it->pending.size() - 16);
            // Comes after the status replies, so a query in the same chunk is answered before the
            // close. The count includes the bytes of queries, and the setting stays for later
            // connections.
            if (reply_and_close_ && per_connection_[it->index].size() >= reply_and_close_->first) {
                const auto& reply = reply_and_close_->second;
                (void)::send(it->fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                close_conn(*it);
                open_.erase(it);
            }
            changed_.notify_all();
        }
    }
}

}  // namespace support
