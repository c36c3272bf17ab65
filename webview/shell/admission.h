#pragma once
// Which requests the shell's server lets through to a worker, judged on the head alone before
// anything is read past it or run: a call (a path under "/ipc/") needs the launch token (in
// the X-Morvenkast-Token header, or the "token" query value of the event stream) and no
// Origin but the server's own; anything else is a request for the page's files and carries no
// body. Refusals are the answers the page's calls get: 403 with the reply envelope; a refused
// token's answer also names the station's language ("language"), so that a page opened with
// an earlier start's token can say so in it.

#include "webview/shell/connection_gate.h"
#include "webview/shell/request_head.h"

#include <functional>
#include <string>
#include <string_view>

namespace shell {

// The lanes of admitted requests: the page's files, and the page's calls and event stream.
inline constexpr int kAssetLane = 0;
inline constexpr int kCallLane = 1;

// "forbidden: foreign origin", "forbidden: missing or wrong IPC token" (403, JSON envelope);
// a request for a file that carries a body: 400.
// `language`: the station's language code, asked only for a refused token; may be empty.
Verdict admit_request(const RequestHead& head, std::string_view token, std::string_view origin,
                      const std::function<std::string()>& language = {});

}  // namespace shell
