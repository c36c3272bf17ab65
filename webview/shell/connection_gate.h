#pragma once
// Where every connection of the shell's server waits until its next request head is whole:
// one thread polls them all, so a connection that sends nothing, or its head a byte at a time,
// costs a socket and the few bytes it sent, never a thread that a request needs. A head must
// be whole within the head time (counted from the connection's arrival or its last reply,
// not from its last byte) and within the head limit: past the time the connection is closed,
// past the limit it is answered 431 and closed, and its bytes are let go either way. A whole
// head is judged here, before any worker sees it: a refused one is answered and closed on
// this thread, an admitted one is passed on with the bytes read so far. A worker that answered
// a request may hand the connection back with the part of its reply the caller has not taken
// yet: the gate sends it as the caller takes it, so a caller that does not read what it asked
// for holds only its own connection, never a worker.
//
// Threads: the gate's own ("morvenkast-shell-gate"); adopt() from any thread.

#include "core/common/result.h"
#include "webview/shell/request_head.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace shell {

struct GateLimits {
    std::size_t head_bytes = 16 * 1024;
    std::chrono::milliseconds head_time{5000};
    // Connections waiting for a head at most; past it the one that waited longest is closed,
    // so callers that open connections without end cannot take every descriptor.
    std::size_t waiting = 1024;
    // A reply handed back unsent: its caller must take some of it within this time from the
    // hand-over or its last bytes taken, or the connection is closed.
    std::chrono::milliseconds send_time{5000};
    // Bytes of replies handed back unsent, held at most; past it the connections whose callers
    // took nothing for the longest are closed, so callers that ask and never read cannot take
    // the station's memory.
    std::size_t unsent_bytes = std::size_t{64} << 20;
};

// What the gate does with a whole head.
struct Verdict {
    int refused_status = 0;  // 0: admitted
    std::string content_type;
    std::string body;  // of the refusal
    int lane = 0;      // of an admitted request, for the pass function
};

class ConnectionGate {
  public:
    // Judges a whole head on the gate's thread; must not block.
    using Judge = std::function<Verdict(const RequestHead&)>;
    // Takes an admitted connection with the bytes read from it; must not block.
    using Pass = std::function<void(int fd, std::string bytes, int lane)>;

    ConnectionGate(GateLimits limits, Judge judge, Pass pass);
    ~ConnectionGate();  // stop()
    ConnectionGate(const ConnectionGate&) = delete;
    ConnectionGate& operator=(const ConnectionGate&) = delete;

    common::Status start();
    // Hands a connection to the gate, with bytes of its next request already read; after
    // stop() the connection is closed.
    void adopt(int fd, std::string bytes = {});
    // Hands back a connection whose reply the caller has not taken whole: the gate sends
    // `unsent` as the caller takes it, then closes the connection (`then_close`) or waits for
    // its next request, of which `bytes` are already read. After stop() it is closed.
    void adopt_sending(int fd, std::string unsent, bool then_close, std::string bytes = {});
    // Closes every waiting connection and ends the thread.
    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace shell
