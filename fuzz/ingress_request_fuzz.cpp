// One request as the listener reads it off a connection: the head up to the blank line, then
// as much body as Content-Length declares and the input holds, handed to the routes as if it
// came from this machine (the peer every route accepts), against a scratch data directory.
#include "core/ingress/request.h"
#include "core/ingress/routes.h"
#include "core/persisted/state.h"
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <memory>

namespace {

const ingress::IngressContext& context() {
    static const ingress::IngressContext value{
        .client_version = MORVENKAST_FUZZ_VERSION,
        .persisted = std::make_shared<const persisted::PersistedState>(fuzz::scratch_dir()),
        .events = nullptr,
        .on_sync = [] {},
    };
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto received = fuzz::as_text(data, size);
    auto head_end = received.find("\r\n\r\n");
    if (head_end == std::string_view::npos || head_end > ingress::kHeadLimit) return 0;
    auto head = ingress::parse_request_head(received.substr(0, head_end));
    if (!head || head->from_browser) return 0;

    ingress::IngressRequest request{head->method, head->path, {}, {}};
    request.peer = *ingress::PeerAddress::from_ip_text("127.0.0.1");
    if (auto limit = ingress::body_limit_for(head->method, head->path)) {
        if (head->content_length > *limit) return 0;
        auto body = received.substr(head_end + 4);
        request.body.assign(
            body.substr(0, std::min<std::uint64_t>(body.size(), head->content_length)));
    }
    auto reply = ingress::handle_ingress_request(context(), request);
    (void)ingress::reply_head(reply);
    return 0;
}
