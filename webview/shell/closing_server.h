#pragma once
// An httplib server whose connections wait for their requests in a connection gate instead of
// on httplib's thread pool: httplib's accept thread hands each connection to the gate, the
// gate judges each whole head and passes an admitted request to a worker of its lane, and the
// worker answers that one request and hands the connection back to the gate. So a connection
// that sends nothing, a head sent a byte at a time, or a head without end never holds a
// worker, a refused caller costs no worker at all, and the page's calls have workers of their
// own beside the ones that serve its files. A file's worker never waits for its caller to take
// the reply: what the caller leaves is the gate's to send. The listen queue holds as many
// connections as the gate does. At stop the waiting connections close at once; a request being
// answered is still answered.
//
// Threads: httplib's accept thread, the gate's and the lanes' threads; stop_all() from any
// thread, once.

#include "webview/shell/connection_gate.h"
#include "webview/shell/worker_lane.h"

#include <httplib.h>

#include <atomic>
#include <memory>

namespace shell {

class ClosingServer : public httplib::Server {
  public:
    ClosingServer();
    ~ClosingServer() override;
    ClosingServer(const ClosingServer&) = delete;
    ClosingServer& operator=(const ClosingServer&) = delete;

    // Opens the gate before the server listens; the judge's lanes are 0 and 1.
    common::Status open_gate(GateLimits limits, ConnectionGate::Judge judge);
    // Closes the gate and its waiting connections, stops httplib (no new connections) and
    // waits for the requests being answered.
    void stop_all();

  private:
    bool process_and_close_socket(socket_t sock) override;
    // On a lane's thread: answers the request whose bytes the gate read; a file's reply
    // (`file`) never waits for its caller.
    void answer(int fd, std::string bytes, bool file);

    std::unique_ptr<ConnectionGate> gate_;
    WorkerLane lanes_[2];
    std::atomic<bool> stopping_{false};
};

}  // namespace shell
