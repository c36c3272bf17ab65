#include "core/ingress/senders.h"

#include "core/persisted/printer_config.h"
#include "core/processor/json_value.h"
#include "core/processor/unified_format.h"
#include "platform/thread/worker.h"

#include <algorithm>

namespace ingress {

namespace {

// Names kept at most: serverIp changes now and then, never without end.
constexpr std::size_t kMostNames = 16;

}  // namespace

ServerAddresses::ServerAddresses(Resolve resolve, std::chrono::seconds refresh,
                                 std::chrono::seconds retry)
    : resolve_(std::move(resolve)), refresh_(refresh), retry_(retry) {}

ServerAddresses::~ServerAddresses() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

std::optional<std::vector<PeerAddress>> ServerAddresses::addresses(const std::string& host) {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (answers_.size() >= kMostNames && !answers_.contains(host)) answers_.clear();
    Answer& answer = answers_[host];
    const auto age = answer.addresses && !answer.addresses->empty() ? refresh_ : retry_;
    if (!answer.asked && (!answer.addresses || now - answer.at >= age)) {
        answer.asked = true;
        queue_.push_back(host);
        if (!thread_.joinable()) {
            auto thread = platform::thread::start_worker(
                "morvenkast-ingress-dns",
                [this](const std::stop_token& stop) { resolve_asked(stop); });
            // Without a thread the name is not resolved and its senders are refused.
            if (!thread) {
                answer.addresses.emplace();
                answer.at = now;
                answer.asked = false;
                queue_.clear();
                return answer.addresses;
            }
            thread_ = std::move(*thread);
        }
        asked_.notify_one();
    }
    return answer.addresses;
}

void ServerAddresses::resolve_asked(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (asked_.wait(lock, stop, [&] { return !queue_.empty(); })) {
        const std::string host = queue_.front();
        queue_.erase(queue_.begin());
        lock.unlock();
        // The name server may take seconds (or not answer); only this thread waits for it.
        std::vector<PeerAddress> resolved = resolve_(host);
        lock.lock();
        Answer& answer = answers_[host];
        answer.addresses = std::move(resolved);
        answer.at = std::chrono::steady_clock::now();
        answer.asked = false;
    }
}

SenderCheck check_sender(const IngressContext& context, ServerAddresses& names,
                         const PeerAddress& peer) {
    if (context.is_local_peer(peer)) return SenderCheck::permitted;
    json::Json settings = persisted::load_printer_config(*context.persisted);
    auto server = settings.find("serverIp");
    if (server == settings.end() || !server->is_string()) return SenderCheck::refused;
    std::string host = processor::host_from_server_url(
        processor::trim_ascii(server->get_ref<const std::string&>()));
    if (host.empty()) return SenderCheck::refused;
    if (auto literal = PeerAddress::from_ip_text(host)) {
        return literal->same_ip(peer) ? SenderCheck::permitted : SenderCheck::refused;
    }
    auto addresses = names.addresses(host);
    if (!addresses) return SenderCheck::pending;
    return std::ranges::any_of(*addresses, [&](const PeerAddress& a) { return a.same_ip(peer); })
               ? SenderCheck::permitted
               : SenderCheck::refused;
}

}  // namespace ingress
