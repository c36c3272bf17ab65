#pragma once
// The station's HTTP ingress listener on TCP port 5556: the station server pushes full
// synchronisation data (POST "/api/full_sync", "/api/sync_db") and single print jobs
// (POST "/api/print_job"); programs on this machine read the data snapshot
// (GET "/api/full_sync").
//
// One thread, "morvenkast-ingress", serves every connection, one request per connection. A
// sender is judged when it connects, before a byte of it is read (senders.h): a refused one is
// answered 403, and its connection lingers a moment so that a sender still sending reads the
// answer; only a few do at once (kMostRefusedLingering), the others are closed at once, so a
// refused sender holds next to nothing however fast it comes back. The thread
// reads all open connections side by side as their bytes come and answers each request read
// whole at once, one at a time, so a slow, silent or refused sender holds no other. A reply goes
// out a piece at a time as its reader takes it, within the write time-out for the whole reply,
// so a reader that does not read what it asked for holds only its own connection; replies left
// unread are held up to a bound in bytes and in number (kMostUnreadReplies), past which a
// request for the snapshot is answered 503 until readers have taken theirs. Every read waits at
// most the header or request time-out, and the head and the body each have an overall deadline (the
// body's grows with its declared length), so a slow or silent client is cut off. Requests from web
// browsers (an "Origin" header, or a "Sec-Fetch-Site" other than "none") are refused with 403: no
// page opened on the station may push data or read the snapshot. Replies are written, the write
// side shut and the input drained briefly before the socket closes, so the client receives even an
// error reply sent before its body was read.
//
// Every connection the listener keeps, whatever it is doing (waiting for its sender's name,
// reading its head or body, being answered, lingering after its reply), counts against
// kMostConnections, far below the descriptors a station has: a neighbour that opens connections
// without end never takes the descriptors of the station's printers, scale, database and page.
// At the bound a new connection takes the place of the oldest one lingering after its reply,
// else of the oldest still waiting for its head (cut off with a 400), else of the oldest whose
// reader has not taken its reply; a connection whose body is being read is never let go, and
// when every kept one is such the new one is answered 503 and closed at once.
//
// IngressState is owned by the host (one per process) and outlives the worker: its
// destructor stops the worker. Threads: start and stop from the host's set-up and shutdown,
// summary from any thread, everything else on the worker.

#include "core/common/event_sink.h"
#include "core/common/result.h"
#include "core/ingress/peer.h"
#include "core/persisted/state.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ingress {

// Connections the listener keeps at once, whatever each is doing: an eighth of the 1,024
// descriptors a desktop session gives a program.
inline constexpr std::size_t kMostConnections = 128;
// Replies their readers have not taken whole, held at most among them; past it a request for
// the snapshot is answered 503, as past the bytes held (IngressConfig::most_reply_bytes_held).
inline constexpr std::size_t kMostUnreadReplies = 16;
// Refused senders whose connections linger after their 403 at one time; past it a refused
// sender is closed at once. A sender still sending its body gets its reply only if the close waits
// for its input a moment (a close with unread input resets the connection before the reply is
// read), and a few such at a time are all a misconfigured server needs; a flood of them holds no
// more.
inline constexpr std::size_t kMostRefusedLingering = 8;

// What the host hands to the listener; the worker keeps a copy for its whole life.
struct IngressContext {
    std::string client_version;                                  // the program's version
    std::shared_ptr<const persisted::PersistedState> persisted;  // data directory, settings
    std::shared_ptr<common::RuntimeEventSink> events;            // log target "ingress"
    std::function<void()> on_sync;  // after every successful synchronisation import
    // Peers that count as this machine (the snapshot route; senders always permitted).
    std::function<bool(const PeerAddress&)> is_local_peer = [](const PeerAddress& p) {
        return p.is_loopback();
    };
};

// The listener's fixed values. Tests shorten the waits and pick a free port.
struct IngressConfig {
    std::string bind_host = "0.0.0.0";
    std::uint16_t port = 5556;  // 0: any free port (see IngressState::bound_port)
    std::chrono::milliseconds header_timeout{30'000};   // each read of the head
    std::chrono::milliseconds request_timeout{60'000};  // each read of the body, each reply
    std::chrono::milliseconds head_deadline{30'000};    // the whole head
    // The whole body may take request_timeout plus its length at this rate.
    std::uint64_t min_body_bytes_per_second = 65'536;
    std::chrono::milliseconds drain_timeout{2'000};  // before a 413
    std::chrono::milliseconds linger{1'000};         // input drained after a reply
    // Bytes of replies their readers have not taken yet, held at most; past it a request for
    // the snapshot is answered 503 (a snapshot is some megabytes).
    std::size_t most_reply_bytes_held = std::size_t{64} << 20;
    // Refused-sender and read-failure warnings: at most this many per window and kind.
    std::chrono::milliseconds warning_window{60'000};
    unsigned warnings_per_window = 5;
    // Resolves the station server's host name (on a thread of its own, never the listener's).
    std::function<std::vector<PeerAddress>(const std::string&)> resolve = resolve_host;
};

struct IngressSummary {
    std::string bind_address;
    bool worker_running = false;
    std::uint64_t header_timeout_ms = 0;
    std::uint64_t request_timeout_ms = 0;
    std::uint64_t sync_body_limit = 0;
    std::uint64_t print_job_body_limit = 0;
    std::uint64_t accepted_requests = 0;
    std::uint64_t completed_requests = 0;
    std::uint64_t rejected_requests = 0;
};

class IngressState {
  public:
    explicit IngressState(IngressConfig config = {});
    ~IngressState();  // stops the worker
    IngressState(const IngressState&) = delete;
    IngressState& operator=(const IngressState&) = delete;

    const IngressConfig& config() const { return config_; }
    // The port actually bound (the configured one, or the one the system chose for 0).
    std::uint16_t bound_port() const { return bound_port_.load(); }

    std::atomic<std::uint64_t> accepted_requests{0};
    std::atomic<std::uint64_t> completed_requests{0};
    std::atomic<std::uint64_t> rejected_requests{0};

  private:
    friend common::Status start_ingress_worker(IngressState&, IngressContext);
    friend void wake_listener(IngressState&);
    friend IngressSummary ingress_summary(const IngressState&);

    IngressConfig config_;
    std::atomic<std::uint16_t> bound_port_{0};
    mutable std::mutex worker_mutex_;  // guards worker_ and worker_done_
    std::jthread worker_;
    std::shared_ptr<std::atomic<bool>> worker_done_;
};

// Binds the listener and starts the worker; a second start while one runs does nothing.
// Errors: "failed to bind sync ingress <address>: ...", "failed to configure sync ingress:
// ...", "failed to start sync ingress worker: ...".
// The state must outlive the worker; its destructor makes sure of that.
common::Status start_ingress_worker(IngressState& state, IngressContext context);

// Asks the worker to stop, nudges the accept loop with a connection of its own and waits for the
// worker to end. A request read whole is answered first; connections still sending theirs, and
// readers that have not yet taken their replies, are closed.
void wake_listener(IngressState& state);

IngressSummary ingress_summary(const IngressState& state);

}  // namespace ingress
