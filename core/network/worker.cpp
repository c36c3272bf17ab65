#include "core/network/network.h"

#include "core/json/strict.h"
#include "core/network/server_api.h"
#include "core/persisted/identity.h"
#include "core/persisted/printer_config.h"
#include "platform/thread/worker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <system_error>

namespace network {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::string_view kStationToken = "MORVENKAST_STATION";
constexpr std::string_view kServerToken = "MORVENKAST_SERVER";

class UdpSocket {
  public:
    UdpSocket() = default;
    explicit UdpSocket(int fd) : fd_(fd) {}
    UdpSocket(UdpSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UdpSocket& operator=(UdpSocket&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~UdpSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

sockaddr_in ipv4_address(const std::string& ip, std::uint16_t port, bool& ok) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    ok = ::inet_pton(AF_INET, ip.c_str(), &in.sin_addr) == 1;
    return in;
}

bool bind_any(int fd, std::uint16_t port) {
    bool ok = false;
    sockaddr_in in = ipv4_address("0.0.0.0", port, ok);
    return ::bind(fd, reinterpret_cast<sockaddr*>(&in), sizeof in) == 0;
}

// The discovery socket, or none: discovery then stays off while pings go on.
UdpSocket open_discovery_socket(std::uint16_t port, std::uint16_t& bound) {
    UdpSocket socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket) return {};
    if (!bind_any(socket.fd(), port) && !bind_any(socket.fd(), 0)) return {};
    int one = 1;
    if (::setsockopt(socket.fd(), SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) return {};
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&local), &length) == 0) {
        bound = ntohs(local.sin_port);
    }
    return socket;
}

// The address other machines reach this one at: the source address the system would use
// for an outside destination (connecting a UDP socket sends nothing).
std::string local_ipv4_address() {
    UdpSocket socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket) return "127.0.0.1";
    bool ok = false;
    sockaddr_in remote = ipv4_address("192.0.2.1", 9, ok);
    if (::connect(socket.fd(), reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        return "127.0.0.1";
    }
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        local.sin_family != AF_INET || local.sin_addr.s_addr == INADDR_ANY) {
        return "127.0.0.1";
    }
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
    return text;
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
    return out.dump(-1, ' ', false, json::Json::error_handler_t::replace);
}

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
        if (p != parsed->end() && p->is_number_integer() &&
            (p->is_number_unsigned() || p->get<std::int64_t>() >= 0)) {
            port = p->get<std::uint64_t>();
        }
        return nlohmann::json{{"ip", sender_ip}, {"port", port}, {"type", "server-found"}};
    }
    if (token != kStationToken) return std::nullopt;
    return nlohmann::json{{"ip", sender_ip}, {"type", "station-found"}};
}

class DiscoveryWorker {
  public:
    DiscoveryWorker(NetworkState& state, NetworkHost host)
        : state_(state), config_(state.config_), host_(std::move(host)) {}

    void run(const std::stop_token& stop) {
        std::uint16_t bound = 0;
        UdpSocket socket = open_discovery_socket(config_.discovery_port, bound);
        state_.discovery_port_.store(socket ? bound : 0);
        auto next_announcement = Clock::now() + config_.announce_interval;
        auto next_ping = Clock::now();
        std::string buffer(kDatagramLimit, '\0');
        std::mutex idle_mutex;
        std::condition_variable_any idle;
        while (!stop.stop_requested()) {
            if (socket) {
                receive(socket, buffer);
            } else {
                std::unique_lock lock(idle_mutex);
                idle.wait_for(lock, stop, config_.receive_timeout, [] { return false; });
            }
            if (Clock::now() >= next_announcement) {
                if (socket) announce(socket);
                next_announcement = Clock::now() + config_.announce_interval;
            }
            bool asked = state_.ping_now_.exchange(false);
            if (!asked && Clock::now() < next_ping) continue;
            bool disconnected = ping_and_update();
            next_ping = Clock::now() + next_ping_delay(disconnected);
        }
    }

  private:
    void receive(const UdpSocket& socket, std::string& buffer) {
        pollfd p{socket.fd(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(config_.receive_timeout.count())) <= 0) return;
        sockaddr_storage sender{};
        socklen_t length = sizeof sender;
        ssize_t n = ::recvfrom(socket.fd(), buffer.data(), buffer.size(), 0,
                               reinterpret_cast<sockaddr*>(&sender), &length);
        if (n < 0) return;
        char ip[INET6_ADDRSTRLEN] = {};
        if (sender.ss_family == AF_INET) {
            ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&sender)->sin_addr, ip, sizeof ip);
        } else if (sender.ss_family == AF_INET6) {
            ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&sender)->sin6_addr, ip,
                        sizeof ip);
        }
        auto payload =
            discovery_event_for(std::string_view(buffer.data(), static_cast<std::size_t>(n)),
                                current_discovery_mode(state_), ip);
        if (payload && host_.events) host_.events->emit({"discovery-event", std::move(*payload)});
    }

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
            build_announcement(current_discovery_mode(state_), local_ipv4_address(),
                               config_.ingress_port, unix_millis(), station_uuid().value_or(""));
        for (const UdpTarget& target : config_.announce_targets) {
            bool ok = false;
            sockaddr_in to = ipv4_address(target.ip, target.port, ok);
            if (!ok) continue;
            ::sendto(socket.fd(), datagram.data(), datagram.size(), MSG_NOSIGNAL,
                     reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
    }

    bool ping_and_update() {
        std::string server;
        if (host_.persisted) {
            json::Json settings = persisted::load_printer_config(*host_.persisted);
            auto ip = settings.find("serverIp");
            if (ip != settings.end() && ip->is_string()) server = ip->get<std::string>();
        }
        ServerPing ping =
            ping_server(state_.http_client_, server, station_uuid(), host_.program_version);
        bool disconnected = !ping.connected;
        bool changed = false;
        {
            std::lock_guard lock(state_.status_mutex_);
            changed = state_.disconnected_ != disconnected;
            state_.disconnected_ = disconnected;
        }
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

NetworkState::NetworkState(NetworkConfig config)
    : config_(std::move(config)), http_client_(config_.http_timeout) {}

NetworkState::~NetworkState() {
    stop_network_worker(*this);
}

common::Status start_network_worker(NetworkState& state, NetworkHost host) {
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
