/*
 * Runs the network worker against a loopback UDP socket and a fake HTTP server, and watches what
 * it sends and which events it emits. The fixture stores the station's identity and the server
 * address before a worker starts. Events go to a recording sink that saw_event polls, so waits end
 * as soon as the expected event is there and last 30 seconds at worst. Scheduled pings lie 60
 * seconds apart, beyond those waits.
 */
#include "core/network/network.h"
#include "core/persisted/identity.h"
#include "core/persisted/printer_config.h"
#include "tests/support/fake_station_server.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// A UDP socket on 127.0.0.1 playing the other side of discovery.
class UdpPeer {
  public:
    explicit UdpPeer(const char* ip = "127.0.0.1", std::uint16_t port = 0) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in in{};
        in.sin_family = AF_INET;
        in.sin_port = htons(port);
        ::inet_pton(AF_INET, ip, &in.sin_addr);
        // ASSERT_* cannot be used in a constructor, so a failed bind is recorded as a test failure
        // and the constructor runs on.
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&in), sizeof in), 0);
        // With port 0 the kernel picks a free port at bind, and only getsockname tells which one
        // it was.
        socklen_t length = sizeof in;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&in), &length);
        port_ = ntohs(in.sin_port);
    }
    ~UdpPeer() { ::close(fd_); }
    std::uint16_t port() const { return port_; }
    void send_to(std::uint16_t port, const std::string& datagram) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
                 sizeof to);
    }
    // Gives nullopt on a timeout, a poll or recv error, or an empty datagram. Text that is not
    // JSON makes parse throw, which fails the test.
    std::optional<json> receive(std::chrono::milliseconds timeout) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
        char buffer[4096];
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return std::nullopt;
        return json::parse(std::string(buffer, static_cast<std::size_t>(n)));
    }

  private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

TEST(DiscoveryDatagrams, ServerAnnouncementsAreReadByMode) {
    using network::DiscoveryMode;
    // event is nullopt where the datagram must be ignored. A station listens for servers and a
    // server for stations, and the type is compared with its case. A port that is missing,
    // negative, fractional or a string falls back to 8000, so 8080.5 gives 8000 and not 8080. The
    // ip is the sender's address passed in, as no datagram here names one.
    struct Case {
        std::string datagram;
        DiscoveryMode mode;
        std::optional<std::string> event;
    } cases[] = {
        {R"({"type":"MORVENKAST_SERVER","port":9100})", DiscoveryMode::Station,
         R"({"ip":"10.0.0.9","port":9100,"type":"server-found"})"},
        {R"({"type":"MORVENKAST_SERVER"})", DiscoveryMode::Station,
         R"({"ip":"10.0.0.9","port":8000,"type":"server-found"})"},
        {R"({"type":"MORVENKAST_SERVER","port":-1})", DiscoveryMode::Station,
         R"({"ip":"10.0.0.9","port":8000,"type":"server-found"})"},
        {R"({"type":"MORVENKAST_SERVER","port":8080.5})", DiscoveryMode::Station,
         R"({"ip":"10.0.0.9","port":8000,"type":"server-found"})"},
        {R"({"type":"MORVENKAST_SERVER","port":"8080"})", DiscoveryMode::Station,
         R"({"ip":"10.0.0.9","port":8000,"type":"server-found"})"},
        {R"({"type":"MORVENKAST_STATION","port":5556})", DiscoveryMode::Station, std::nullopt},
        {R"({"type":"MORVENKAST_SERVER"})", DiscoveryMode::Server, std::nullopt},
        {R"({"type":"MORVENKAST_STATION"})", DiscoveryMode::Server,
         R"({"ip":"10.0.0.9","type":"station-found"})"},
        {R"({"type":"morvenkast_server"})", DiscoveryMode::Station, std::nullopt},
        {R"({"type":1})", DiscoveryMode::Station, std::nullopt},
        {"MORVENKAST_SERVER", DiscoveryMode::Station, std::nullopt},
    };
    for (const Case& c : cases) {
        auto event = network::discovery_event_for(c.datagram, c.mode, "10.0.0.9");
        // Comparing dumped text works because the keys come out sorted, whatever order they were
        // set in.
        EXPECT_EQ(event ? std::optional<std::string>(event->dump()) : std::nullopt, c.event)
            << c.datagram;
    }
    EXPECT_EQ(
        network::build_announcement(DiscoveryMode::Station, "10.0.0.4", 5556, 1715666400000, "u-1"),
        R"({"ip":"10.0.0.4","port":5556,"timestamp":1715666400000,"type":"MORVENKAST_STATION","uuid":"u-1"})");
}

class NetworkWorker : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no worker starts without its
        // identity and server address.
        ASSERT_TRUE(persisted::write_identity_file(
            *persisted_, json{{"station_uuid", "station-7"}, {"station_number", "07"}}));
        ASSERT_TRUE(persisted::store_server_ip(*persisted_, server_.address()));
    }

    // Port 0 lets the worker take a free discovery port. Announcements go to peer_ alone, every
    // 100 ms, so a test soon sees the next one. The ping intervals of 60 s leave the first ping
    // and requested ones as the only pings within a 30 s wait.
    network::NetworkConfig quick_config(std::uint16_t discovery_port = 0) {
        network::NetworkConfig config;
        config.discovery_port = discovery_port;
        config.announce_targets = {{"127.0.0.1", peer_.port()}};
        config.announce_interval = 100ms;
        config.receive_timeout = 50ms;
        config.http_timeout = 1000ms;
        config.ping_connected_visible = 60s;
        config.ping_disconnected_visible = 60s;
        config.ping_hidden = 60s;
        return config;
    }

    void start(network::NetworkState& state) {
        network::NetworkHost host{persisted_, events_, "2.0.4",
                                  [] { return std::optional<bool>(true); }};
        ASSERT_TRUE(network::start_network_worker(state, std::move(host)));
    }

    // Waits (bounded) until an event with this name and payload has been emitted.
    bool saw_event(const std::string& name, const std::string& payload,
                   std::chrono::milliseconds within = 30s) {
        auto deadline = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < deadline) {
            // The search starts from the first recorded event, so one emitted before the call
            // counts too. To prove a change, wait for a payload that has not been emitted earlier
            // in the test.
            for (const auto& e : events_->events()) {
                if (e.name == name && e.payload && e.payload->dump() == payload) return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // Declared first so that the directory exists before persisted_ opens it and is removed after
    // persisted_ is gone. A test's local NetworkState is destroyed before all of these members.
    support::TempDir dir_;
    std::shared_ptr<persisted::PersistedState> persisted_ =
        std::make_shared<persisted::PersistedState>(dir_.path());
    std::shared_ptr<common::RecordingEventSink> events_ =
        std::make_shared<common::RecordingEventSink>();
    support::FakeStationServer server_;
    UdpPeer peer_;
};

TEST_F(NetworkWorker, AnnouncesItselfAndReportsServersAndStationsByMode) {
    network::NetworkState state(quick_config());
    start(state);
    auto announcement = peer_.receive(30s);
    ASSERT_TRUE(announcement);
    EXPECT_EQ((*announcement)["type"], "MORVENKAST_STATION");
    EXPECT_EQ((*announcement)["port"], 5556);
    EXPECT_EQ((*announcement)["uuid"], "station-7");
    // Proves the unit is milliseconds: a present-day time in seconds is about 1.7 billion, far
    // below this bound of 1.6 trillion.
    EXPECT_GT((*announcement)["timestamp"].get<std::uint64_t>(), 1'600'000'000'000u);

    // Read after an announcement has arrived, when the worker's socket must be open; until then
    // the port may still be 0.
    ASSERT_NE(state.discovery_port(), 0);
    peer_.send_to(state.discovery_port(), R"({"type":"MORVENKAST_SERVER","port":9100})");
    EXPECT_TRUE(
        saw_event("discovery-event", R"({"ip":"127.0.0.1","port":9100,"type":"server-found"})"));

    ASSERT_TRUE(network::set_discovery_mode(state, "server"));
    auto deadline = std::chrono::steady_clock::now() + 30s;
    std::string type;
    // Announcements sent before the switch may still wait in the peer's socket, so older ones are
    // read and passed over until the new type appears.
    while (type != "MORVENKAST_SERVER" && std::chrono::steady_clock::now() < deadline) {
        if (auto next = peer_.receive(200ms)) type = (*next)["type"];
    }
    EXPECT_EQ(type, "MORVENKAST_SERVER");
    peer_.send_to(state.discovery_port(), R"({"type":"MORVENKAST_STATION"})");
    EXPECT_TRUE(saw_event("discovery-event", R"({"ip":"127.0.0.1","type":"station-found"})"));
    // Mode names are compared with their case, and a refused name leaves the mode set before in
    // place.
    auto refused = network::set_discovery_mode(state, "Server");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "unsupported discovery mode: Server");
    EXPECT_EQ(network::network_summary(state).mode, "server");
}

TEST_F(NetworkWorker, PingsAtOnceAndOnRequestAndPublishesChanges) {
    network::NetworkState state(quick_config());
    // True means disconnected: the state starts that way and turns false once a ping succeeds.
    EXPECT_TRUE(network::server_status(state));
    start(state);
    EXPECT_TRUE(saw_event("server-status-updated", R"({"status":"connected"})"));
    EXPECT_TRUE(saw_event("discovery-event", R"({"status":"connected","type":"server-found"})"));
    // Checked without a further wait, so the worker has to store the new state before it publishes
    // the events.
    EXPECT_FALSE(network::server_status(state));
    EXPECT_EQ(server_.requests().front().station_uuid, "station-7");

    // The next scheduled ping is a minute away; only the request can bring the change within
    // half of that, however slow the machine.
    server_.set_ping_reply(503, "{}");
    state.request_ping();
    EXPECT_TRUE(saw_event("server-status-updated", R"({"status":"disconnected"})", 30s));

    auto summary = network::network_summary(state);
    EXPECT_EQ(summary.status, "disconnected");
    EXPECT_TRUE(summary.worker_running);
    EXPECT_EQ(summary.discovery_datagram_limit, 4096u);
    // Stopping does not wait for the ping a minute away.
    auto stopping = std::chrono::steady_clock::now();
    network::stop_network_worker(state);
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 30s);
    EXPECT_FALSE(network::network_summary(state).worker_running);
}

TEST_F(NetworkWorker, TakenDiscoveryPortFallsBackToAFreeOne) {
    // Bound to all local IPv4 addresses on a port the kernel picks, so the worker cannot have that
    // port on any of them.
    UdpPeer squatter("0.0.0.0");
    network::NetworkState state(quick_config(squatter.port()));
    start(state);
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (state.discovery_port() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_NE(state.discovery_port(), 0);
    EXPECT_NE(state.discovery_port(), squatter.port());
    // Announcements still go out, from the fallback port.
    EXPECT_TRUE(peer_.receive(30s));
}

TEST(ServerStatus, PublishesBothEventsInOrder) {
    common::RecordingEventSink events;
    // The flag is true for disconnected, as in server_status.
    ASSERT_TRUE(network::publish_server_status(events, true));
    auto emitted = events.events();
    ASSERT_EQ(emitted.size(), 2u);
    EXPECT_EQ(emitted[0].name, "discovery-event");
    EXPECT_EQ(emitted[0].payload->dump(), R"({"status":"disconnected","type":"server-found"})");
    EXPECT_EQ(emitted[1].name, "server-status-updated");
}

}  // namespace
