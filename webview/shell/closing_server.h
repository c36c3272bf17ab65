#pragma once
// An httplib server whose stop also ends the connections that wait idle for their next
// request. httplib keeps such a kept-alive connection open for its whole keep-alive time and
// its stop() waits for it, so a station with its page open took seconds to end. Here every
// connection waits for its next request on the socket and on one stop signal together: at
// stop the idle ones close at once, a request being answered is still answered.
//
// Threads: httplib's accept thread and its pool; stop_all() from any thread, once.

#include <httplib.h>

namespace shell {

class ClosingServer : public httplib::Server {
  public:
    ClosingServer();
    ~ClosingServer() override;
    ClosingServer(const ClosingServer&) = delete;
    ClosingServer& operator=(const ClosingServer&) = delete;

    // Wakes every idle connection to close, then stops httplib (no new connections; waits
    // for the ones being answered).
    void stop_all();

  private:
    bool process_and_close_socket(socket_t sock) override;
    // True when a request starts on `sock` within the keep-alive time and before stop.
    bool next_request_arrives(socket_t sock) const;

    int stop_fd_ = -1;  // an eventfd, readable once stop_all() ran
};

}  // namespace shell
