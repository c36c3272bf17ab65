/*
 * Runs one background thread that listens for discovery datagrams, announces this program and
 * pings the configured server, in a single loop paced by the receive wait. A received datagram
 * passes through discovery_event_for to the event sink; a ping result goes into the shared
 * NetworkState and is published when it differs from the last one. Other threads steer the loop
 * through the mode, the ping-now flag and the stop request. The state must outlive the thread,
 * which works on a reference to it.
 */
#include "core/network/network.h"

#include "core/json/strict.h"
#include "core/network/server_api.h"
#include "core/persisted/identity.h"
#include "core/persisted/printer_config.h"
#include "platform/net/udp.h"
#include "platform/thread/worker.h"

#include <condition_variable>
#include <optional>

namespace network {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::string_view kStationToken = "MORVENKAST_STATION";
constexpr std::string_view kServerToken = "MORVENKAST_SERVER";

using platform::net::UdpSocket;

// The discovery socket, or none: discovery then stays off while pings go on. The configured
// port when it is free, else any port.
std::optional<UdpSocket> open_discovery_socket(std::uint16_t port) {
    auto socket = UdpSocket::bind_broadcast(port);
    if (!socket) socket = UdpSocket::bind_broadcast(0);
    if (!socket) return std::nullopt;
    return std::move(*socket);
}

std::uint64_t unix_millis() {
    auto ms = std::chrono::duration_cast<milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

std::string_view status_text(bool disconnected) {
    return disconnected ? "disconnected" : "connected";
}

}  // namespace

std::string build_announcement(DiscoveryMode mode, const std::string& ip, std::uint16_t port,
                               std::uint64_t timestamp_ms, const std::string& uuid) {
    json::Json out = {{"ip", ip},
                      {"port", port},
                      {"timestamp", timestamp_ms},
                      {"type", mode == DiscoveryMode::Station ? kStationToken : kServerToken},
                      {"uuid", uuid}};
    // The replace handler swaps invalid UTF-8, for instance in the identifier, for U+FFFD; the
    // default handler would throw on the worker thread.
    return out.dump(-1, ' ', false, json::Json::error_handler_t::replace);
}

// Ignores what is not a JSON object with the other side's token, so a worker drops its own
// loopback announcement as long as its mode stays the same. The reported address is the datagram's
// sender, not the "ip" written inside it.
std::optional<nlohmann::json> discovery_event_for(std::string_view datagram, DiscoveryMode mode,
                                                  const std::string& sender_ip) {
    auto parsed = json::parse(datagram);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    auto type = parsed->find("type");
    if (type == parsed->end() || !type->is_string()) return std::nullopt;
    const std::string& token = type->get_ref<const std::string&>();
    if (mode == DiscoveryMode::Station) {
        if (token != kServerToken) return std::nullopt;
        std::uint64_t port = kDefaultServerPort;
        auto p = parsed->find("port");
        // A missing, negative or non-integer port falls back to 8000. The sign test is needed
        // because a negative number would turn into a huge one when read as unsigned.
        if (p != parsed->end() && p->is_number_integer() &&
            (p->is_number_unsigned() || p->get<std::int64_t>() >= 0)) {
            port = p->get<std::uint64_t>();
        }
        return nlohmann::json{{"ip", sender_ip}, {"port", port}, {"type", "server-found"}};
    }
    if (token != kStationToken) return std::nullopt;
    return nlohmann::json{{"ip", sender_ip}, {"type", "station-found"}};
}

// The body of the worker thread. It owns its NetworkHost but only refers to the state and its
// config. The event sink and main_window_visible are called on this thread, so neither may call
// stop_network_worker: the thread would then join itself.
class DiscoveryWorker {
  public:
    DiscoveryWorker(NetworkState& state, NetworkHost host)
        : state_(state), config_(state.config_), host_(std::move(host)) {}

    void run(const std::stop_token& stop) {
        auto socket = open_discovery_socket(config_.discovery_port);
        state_.discovery_port_.store(socket ? socket->local_port() : 0);
        auto next_announcement = Clock::now() + config_.announce_interval;
        auto next_ping = Clock::now();
        std::string buffer(kDatagramLimit, '\0');
        std::mutex idle_mutex;
        std::condition_variable_any idle;
        while (!stop.stop_requested()) {
            if (socket) {
                receive(*socket, buffer);
            } else {
                std::unique_lock lock(idle_mutex);
                // Nothing notifies this condition and its predicate is never true, so the wait
                // ends by time-out or by the stop request. It paces the loop as the receive wait
                // does when there is a socket.
                idle.wait_for(lock, stop, config_.receive_timeout, [] { return false; });
            }
            if (Clock::now() >= next_announcement) {
                if (socket) announce(*socket);
                next_announcement = Clock::now() + config_.announce_interval;
            }
            // Reading and clearing the flag in one step, before the ping, keeps a request that
            // arrives while the ping runs: it leads to another ping in the next pass.
            bool asked = state_.ping_now_.exchange(false);
            if (!asked && Clock::now() < next_ping) continue;
            bool disconnected = ping_and_update();
            // Counted from the end of the ping and fixed until the next one: a window shown during
            // a 60 s wait does not shorten it, but request_ping does.
            next_ping = Clock::now() + next_ping_delay(disconnected);
        }
    }

  private:
    void receive(const UdpSocket& socket, std::string& buffer) {
        auto datagram = socket.receive(buffer, config_.receive_timeout);
        if (!datagram) return;
        auto payload = discovery_event_for(std::string_view(buffer.data(), datagram->size),
                                           current_discovery_mode(state_), datagram->sender_ip);
        if (payload && host_.events) host_.events->emit({"discovery-event", std::move(*payload)});
    }

    // Looked up for each announcement and each ping. Without an identifier the announcement
    // carries an empty "uuid", while the ping sends no request and counts as disconnected.
    std::optional<std::string> station_uuid() const {
        if (!host_.persisted) return std::nullopt;
        auto identity = persisted::load_identity(*host_.persisted);
        if (!identity) return std::nullopt;
        auto uuid = identity->find("station_uuid");
        if (uuid == identity->end() || !uuid->is_string()) return std::nullopt;
        return uuid->get<std::string>();
    }

    void announce(const UdpSocket& socket) {
        std::string datagram =
            build_announcement(current_discovery_mode(state_), platform::net::local_ipv4_address(),
                               config_.ingress_port, unix_millis(), station_uuid().value_or(""));
        // A failed send is passed over, so the remaining targets still get the datagram.
        for (const UdpTarget& target : config_.announce_targets) {
            (void)socket.send_to(target.ip, target.port, datagram);
        }
    }

    bool ping_and_update() {
        std::string server;
        if (host_.persisted) {
            json::Json settings = persisted::load_printer_config(*host_.persisted);
            auto ip = settings.find("serverIp");
            if (ip != settings.end() && ip->is_string()) server = ip->get<std::string>();
        }
        // The request runs before the status lock is taken, so server_status does not wait for the
        // network. An empty `server` ends as disconnected without a request.
        ServerPing ping =
            ping_server(state_.http_client_, server, station_uuid(), host_.program_version);
        bool disconnected = !ping.connected;
        bool changed = false;
        {
            std::lock_guard lock(state_.status_mutex_);
            changed = state_.disconnected_ != disconnected;
            state_.disconnected_ = disconnected;
        }
        // Published outside the lock and only on a change. The state starts as disconnected, so a
        // first ping that fails publishes nothing.
        if (changed && host_.events) (void)publish_server_status(*host_.events, disconnected);
        return disconnected;
    }

    milliseconds next_ping_delay(bool disconnected) const {
        std::optional<bool> visible;
        if (host_.main_window_visible) visible = host_.main_window_visible();
        if (!visible || !*visible) return config_.ping_hidden;
        return disconnected ? config_.ping_disconnected_visible : config_.ping_connected_visible;
    }

    NetworkState& state_;
    const NetworkConfig& config_;
    NetworkHost host_;
};

// http_client_ reads the member config_, which is declared before it and so already filled; the
// parameter has been moved from by then.
NetworkState::NetworkState(NetworkConfig config)
    : config_(std::move(config)), http_client_(config_.http_timeout) {}

// The worker has to end before the members go: status_mutex_ and mode_mutex_ are declared after
// worker_, so they would be destroyed before its jthread joined, while the loop still locks them.
NetworkState::~NetworkState() {
    stop_network_worker(*this);
}

common::Status start_network_worker(NetworkState& state, NetworkHost host) {
    // Held over both the check and the start, so that two callers at once cannot start two
    // workers.
    std::lock_guard lock(state.worker_mutex_);
    if (state.worker_.joinable()) return common::ok();
    auto worker = platform::thread::start_worker(
        "morvenkast-network", [&state, host = std::move(host)](std::stop_token stop) mutable {
            DiscoveryWorker(state, std::move(host)).run(stop);
        });
    if (!worker) return common::fail("failed to start network worker", worker.error());
    state.worker_ = std::move(*worker);
    return common::ok();
}

// The thread is moved out under the lock but joined after its release, so network_summary does not
// wait for a running ping. With no worker the call does nothing.
void stop_network_worker(NetworkState& state) {
    std::jthread worker;
    {
        std::lock_guard lock(state.worker_mutex_);
        worker = std::move(state.worker_);
    }
    // The jthread's destructor asks it to stop and waits.
}

bool server_status(const NetworkState& state) {
    std::lock_guard lock(state.status_mutex_);
    return state.disconnected_;
}

// The loop reads the mode anew for each datagram and announcement, so a change needs no restart.
// Unknown text leaves the mode as it was.
common::Status set_discovery_mode(NetworkState& state, std::string_view mode) {
    DiscoveryMode next;
    if (mode == "station") {
        next = DiscoveryMode::Station;
    } else if (mode == "server") {
        next = DiscoveryMode::Server;
    } else {
        return common::fail("unsupported discovery mode: " + std::string(mode));
    }
    std::lock_guard lock(state.mode_mutex_);
    state.mode_ = next;
    return common::ok();
}

DiscoveryMode current_discovery_mode(const NetworkState& state) {
    std::lock_guard lock(state.mode_mutex_);
    return state.mode_;
}

common::Status publish_server_status(common::RuntimeEventSink& events, bool disconnected) {
    std::string status(status_text(disconnected));
    events.emit({"discovery-event", nlohmann::json{{"status", status}, {"type", "server-found"}}});
    events.emit({"server-status-updated", nlohmann::json{{"status", status}}});
    return common::ok();
}

// Takes the mode, status and worker locks one after the other, so the fields may stem from
// slightly different moments.
NetworkSummary network_summary(const NetworkState& state) {
    NetworkSummary s;
    s.mode = current_discovery_mode(state) == DiscoveryMode::Station ? "station" : "server";
    s.status = std::string(status_text(server_status(state)));
    {
        std::lock_guard lock(state.worker_mutex_);
        s.worker_running = state.worker_.joinable();
    }
    s.http_timeout_ms = static_cast<std::uint64_t>(state.config().http_timeout.count());
    s.discovery_interval_ms = static_cast<std::uint64_t>(state.config().announce_interval.count());
    s.discovery_datagram_limit = kDatagramLimit;
    return s;
}

}  // namespace network
