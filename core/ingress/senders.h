#pragma once
// Who may send to the listener, decided when a sender connects, before a byte of it is read:
// this machine always; otherwise only the station server, whose address is "serverIp" of the
// printer settings (its host part), read afresh at every connection so that a changed address
// counts at once. An IP literal stands for itself. A host name stands for the addresses it
// resolved to: the names are resolved on a thread of their own, never on the listener's, once
// per name and again after a while (sooner after a failure), the last answer standing
// meanwhile; a sender that arrives while a name is asked for the first time waits for the
// answer without holding the listener.
//
// Threads: check_sender() on the listener's thread; the resolver's own ("morvenkast-ingress-dns").

#include "core/ingress/ingress.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ingress {

class ServerAddresses {
  public:
    using Resolve = std::function<std::vector<PeerAddress>(const std::string& host)>;

    explicit ServerAddresses(Resolve resolve = resolve_host,
                             std::chrono::seconds refresh = std::chrono::minutes(5),
                             std::chrono::seconds retry = std::chrono::seconds(30));
    ~ServerAddresses();
    ServerAddresses(const ServerAddresses&) = delete;
    ServerAddresses& operator=(const ServerAddresses&) = delete;

    // The addresses `host` last resolved to; none while it is asked for the first time. Asks
    // anew for a name not seen yet or whose answer is old, and never waits.
    std::optional<std::vector<PeerAddress>> addresses(const std::string& host);

  private:
    struct Answer {
        std::optional<std::vector<PeerAddress>> addresses;
        std::chrono::steady_clock::time_point at;
        bool asked = false;
    };
    void resolve_asked(const std::stop_token& stop);

    Resolve resolve_;
    std::chrono::seconds refresh_, retry_;
    std::mutex mutex_;  // guards answers_, queue_
    std::condition_variable_any asked_;
    std::map<std::string, Answer> answers_;
    std::vector<std::string> queue_;
    std::jthread thread_;
};

enum class SenderCheck { permitted, refused, pending };

// `pending`: the server's host name is being resolved for the first time; ask again.
SenderCheck check_sender(const IngressContext& context, ServerAddresses& names,
                         const PeerAddress& peer);

}  // namespace ingress
