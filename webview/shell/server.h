#pragma once
// The shell's loopback HTTP server: the window's page, its assets and the IPC.
//  - GET  /<path>             the embedded front end (no token: the page itself is not secret)
//  - POST /ipc/<command>      body: the JSON argument object (empty body: {}); header
//                             X-Morvenkast-Token, and from a page X-Morvenkast-Page (its id,
//                             which the work grant asks for). Reply 200
//                             {"ok":true,"value":<answer>} or
//                             {"ok":false,"error":"<text>"}; unknown command answers
//                             "Command <name> not found" the same way.
//  - GET  /ipc/events?token=&page=&visit=  Server-Sent Events (page: the page's id; visit: this
//                             load of it); each message's data is
//                             {"event":"<name>","payload":<json>}.
// IPC requests without the token, or with an Origin other than the server's own, are refused
// with 403 before anything is read or run. The server binds 127.0.0.1 only. Connections wait
// for their requests in a gate that holds no worker (closing_server.h), so whatever other
// processes of this machine open or send, or ask for and leave unread, the page's calls and
// files find their workers free.

#include "core/common/result.h"
#include "webview/shell/app.h"
#include "webview/shell/assets.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace shell {

struct ServerOptions {
    int port = 0;  // 0: any free port
    std::string token;
    AssetLookup assets;
    // How long a connection may take to send a whole request head, from its arrival or its
    // last reply; one that takes longer is closed. stop() does not wait for it.
    std::chrono::milliseconds keep_alive{5000};
    // The station's language code ("ru"), named in the answer to a page whose token is
    // refused; asked on the server's own thread, so it must answer at once. None: not named.
    std::function<std::string()> language;
};

class IpcServer {
  public:
    IpcServer(App& app, ServerOptions options);
    ~IpcServer();
    IpcServer(const IpcServer&) = delete;
    IpcServer& operator=(const IpcServer&) = delete;

    // Binds and starts serving on its own thread; answers the port. Fails with
    // "failed to listen on 127.0.0.1:<port>".
    common::Result<int> start();
    // Ends the event streams and the idle connections, stops accepting and waits for the
    // requests being answered.
    void stop();

    int port() const;
    // "http://127.0.0.1:<port>"
    std::string origin() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace shell
