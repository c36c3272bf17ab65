#pragma once
// The network worker "morvenkast-network" of the web-view station: it announces the station
// by UDP every 3 s, listens on UDP port 5555 for the other side's announcements (servers in
// station mode, stations in server mode) and pings the configured station server on a
// schedule (every 15 s while connected and 5 s while not when the main window is visible,
// 60 s otherwise, at once when asked), publishing "discovery-event" and
// "server-status-updated" to the front end.
//
// Datagram (compact JSON, keys ascending):
//   {"ip": "<this station's IPv4>", "port": 5556, "timestamp": <ms since 1970>,
//    "type": "MORVENKAST_STATION" | "MORVENKAST_SERVER", "uuid": "<station_uuid or empty>"}
//
// NetworkState is created once by the host and outlives the worker; its destructor stops
// the worker. The worker slot, the server status and the discovery mode each have their own
// mutex and no code holds two of them; the ping-now flag is an atomic, and the worker ends on
// its thread's stop request. Start and
// stop from the host's set-up and shutdown; status, mode and summary from any thread.

#include "core/common/event_sink.h"
#include "core/common/result.h"
#include "core/network/http_client.h"
#include "core/persisted/state.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace network {

enum class DiscoveryMode { Station, Server };

struct UdpTarget {
    std::string ip;
    std::uint16_t port = 0;
};

// The worker's fixed values. Tests use free ports and loopback targets only.
struct NetworkConfig {
    std::uint16_t discovery_port = 5555;  // 0: any free port
    std::vector<UdpTarget> announce_targets = {{"255.255.255.255", 5555}, {"127.0.0.1", 5555}};
    std::uint16_t ingress_port = 5556;  // announced to the other side
    std::chrono::milliseconds announce_interval{3'000};
    std::chrono::milliseconds receive_timeout{250};
    std::chrono::milliseconds http_timeout{3'000};
    std::chrono::milliseconds ping_connected_visible{15'000};
    std::chrono::milliseconds ping_disconnected_visible{5'000};
    std::chrono::milliseconds ping_hidden{60'000};
};

// What the host gives the worker.
struct NetworkHost {
    std::shared_ptr<const persisted::PersistedState> persisted;  // "serverIp", identity
    std::shared_ptr<common::RuntimeEventSink> events;
    std::string program_version;
    // Whether the main window is visible; none when there is no such window. May be empty.
    std::function<std::optional<bool>()> main_window_visible;
};

struct NetworkSummary {
    std::string status;  // "connected" or "disconnected"
    std::string mode;    // "station" or "server"
    bool worker_running = false;
    std::uint64_t http_timeout_ms = 0;
    std::uint64_t discovery_interval_ms = 0;
    std::uint64_t discovery_datagram_limit = 0;
};

inline constexpr std::size_t kDatagramLimit = 4096;

class NetworkState {
  public:
    explicit NetworkState(NetworkConfig config = {});
    ~NetworkState();  // stops the worker
    NetworkState(const NetworkState&) = delete;
    NetworkState& operator=(const NetworkState&) = delete;

    const NetworkConfig& config() const { return config_; }
    const HttpClient& http_client() const { return http_client_; }
    // Asks the worker for a ping in its next pass (the ingress listener's sync hook).
    void request_ping() { ping_now_.store(true); }
    // The UDP port the worker bound (0 before it has, or without a discovery socket).
    std::uint16_t discovery_port() const { return discovery_port_.load(); }

  private:
    friend common::Status start_network_worker(NetworkState&, NetworkHost);
    friend void stop_network_worker(NetworkState&);
    friend bool server_status(const NetworkState&);
    friend common::Status set_discovery_mode(NetworkState&, std::string_view);
    friend DiscoveryMode current_discovery_mode(const NetworkState&);
    friend NetworkSummary network_summary(const NetworkState&);
    friend class DiscoveryWorker;

    NetworkConfig config_;
    HttpClient http_client_;
    std::atomic<std::uint16_t> discovery_port_{0};
    std::atomic<bool> ping_now_{true};  // set at creation: the first ping comes at once
    mutable std::mutex worker_mutex_;
    std::jthread worker_;
    mutable std::mutex status_mutex_;
    bool disconnected_ = true;
    mutable std::mutex mode_mutex_;
    DiscoveryMode mode_ = DiscoveryMode::Station;
};

// Starts the worker; a second start while one runs does nothing.
// Error: "failed to start network worker: ...".
common::Status start_network_worker(NetworkState& state, NetworkHost host);

// Sets the stop flag and waits for the worker (at most one receive wait plus a running ping).
void stop_network_worker(NetworkState& state);

// true while the server is disconnected (the result of the last ping).
bool server_status(const NetworkState& state);

// "station" or "server" exactly; else "unsupported discovery mode: <text>".
common::Status set_discovery_mode(NetworkState& state, std::string_view mode);
DiscoveryMode current_discovery_mode(const NetworkState& state);

// "discovery-event" {"status", "type": "server-found"}, then "server-status-updated"
// {"status"}, the status being "connected" or "disconnected".
common::Status publish_server_status(common::RuntimeEventSink& events, bool disconnected);

NetworkSummary network_summary(const NetworkState& state);

// Discovery datagrams, exposed for the worker's tests.
std::string build_announcement(DiscoveryMode mode, const std::string& ip, std::uint16_t port,
                               std::uint64_t timestamp_ms, const std::string& uuid);
// The "discovery-event" payload for a received datagram, or none when it is ignored.
std::optional<nlohmann::json> discovery_event_for(std::string_view datagram, DiscoveryMode mode,
                                                  const std::string& sender_ip);

}  // namespace network
