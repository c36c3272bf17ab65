// The server address rules and the server check against a real HTTP station server.

#include "native/native_ui/server_check.h"
#include "core/persisted/printer_config.h"
#include "tests/native/device_settings/services_fixture.h"
#include "tests/support/fake_station_server.h"

#include <gtest/gtest.h>

namespace native_ui {
namespace {

// The accepted rows show what is dropped, outer blanks, trailing slashes and the API path, and
// what is kept as typed, the scheme, the port and IPv6 brackets. No scheme is added:
// "srv.local:8000" comes back unchanged.
TEST(ServerAddress, NormalisedOrRefused) {
    const struct {
        std::string typed;
        // Empty means the address is refused: for blanks inside it, a port above 65535, IPv6
        // without brackets, another path, a query, a fragment, user data or a scheme such as ftp.
        std::optional<std::string> expected;
    } cases[] = {
        {"  192.168.1.5  ", "192.168.1.5"},
        {"192.168.1.5:9000/", "192.168.1.5:9000"},
        {"https://srv.example/api/v1/", "https://srv.example"},
        {"http://srv.example//api/v1//", "http://srv.example"},
        {"srv.local:8000", "srv.local:8000"},
        {"[fe80::1]:8000", "[fe80::1]:8000"},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"srv example", std::nullopt},
        {"srv\texample", std::nullopt},
        {"host:99999", std::nullopt},
        {"fe80::1", std::nullopt},
        {"srv.local/other", std::nullopt},
        {"srv.local/?a=1", std::nullopt},
        {"srv.local#top", std::nullopt},
        {"user:pw@srv.local", std::nullopt},
        {"ftp://srv.local", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(server_url_normalize(c.typed), c.expected) << c.typed;
    // Only the first 512 characters count: a blank beyond them no longer refuses the address.
    const std::string long_host(512, 'a');
    // The typed text has 517 characters. Cut to 512 it is all letters; uncut, its blank would
    // refuse it as in "srv example".
    EXPECT_EQ(server_url_normalize(long_host + " tail"), long_host);
}

TEST(ServerAddress, VersionsCompareByTheirFirstThreeNumbers) {
    const struct {
        const char* minimum;
        VersionOrder expected;
    } cases[] = {
        {"v2.1.0-beta", VersionOrder::below},     {"2.0.5", VersionOrder::below},
        {"2.0.4", VersionOrder::not_below},       {"vv1.9.9+build", VersionOrder::not_below},
        {"2.0", VersionOrder::not_comparable},    {"2.x.1", VersionOrder::not_comparable},
        {"V2.1.0", VersionOrder::not_comparable}, {"2.0.4.9", VersionOrder::not_below},
    };
    for (const auto& c : cases) EXPECT_EQ(client_version_below(c.minimum), c.expected) << c.minimum;
    EXPECT_EQ(parse_version(" v10.20.30 "), (std::array<std::uint64_t, 3>{10, 20, 30}));
    // The last number is larger than 64 bits can hold and is refused, not wrapped.
    EXPECT_FALSE(parse_version("1.2.99999999999999999999"));
}

class ServerCheckTest : public testing::Test {
  protected:
    // A failed assertion here returns from this helper alone: the test is marked failed but goes
    // on.
    void set_address(const std::string& address) {
        auto stored = persisted::store_server_ip(back_end.persisted(), address);
        ASSERT_TRUE(stored) << stored.error().text;
    }
    device_settings_test::Services back_end;
    support::FakeStationServer server;
};

TEST_F(ServerCheckTest, OnlineServerBelowTheClientsMinimumIsIncompatible) {
    back_end.set_identity("uuid-7", "7");
    set_address("  http://" + server.address() + "/api/v1/ ");
    server.set_ping_reply(
        200, R"({"status":"online","server_version":3,"min_client_version":"v2.1.0-beta"})");
    auto check = sync_with_server(back_end.services);
    ASSERT_TRUE(check) << check.error().text;
    EXPECT_EQ(check->server_address, "http://" + server.address());
    EXPECT_TRUE(check->address_valid);
    EXPECT_TRUE(check->online);
    // Online and compatible are judged apart: the ping succeeds while the minimum 2.1.0 is above
    // the client's 2.0.4.
    EXPECT_FALSE(check->compatible);
    EXPECT_EQ(check->server_version, "3");
    EXPECT_EQ(check->message, "Клиент 2.0.4 ниже минимальной версии v2.1.0-beta");
    EXPECT_EQ(check->station.station_number, "7");
    EXPECT_GT(check->checked_at_ms, 0u);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].station_uuid, "uuid-7");
}

TEST_F(ServerCheckTest, AnswersThatAreNotOnlineLeaveTheServerOffline) {
    back_end.set_identity("uuid-7", "7");
    set_address(server.address());
    for (const auto& [status, body] : std::vector<std::pair<int, std::string>>{
             {200, R"({"status":"Online"})"}, {500, R"({"status":"online"})"}, {200, "not json"}}) {
        server.set_ping_reply(status, body);
        auto check = sync_with_server(back_end.services);
        ASSERT_TRUE(check);
        EXPECT_FALSE(check->online) << body;
        // An answer that does not count as online does not make the client incompatible.
        EXPECT_TRUE(check->compatible);
    }
    server.set_ping_reply(200, R"({"status":"online","min_client_version":"2.0"})");
    auto check = sync_with_server(back_end.services);
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->online);
    EXPECT_TRUE(check->compatible);  // "2.0" cannot be compared
}

TEST_F(ServerCheckTest, RefusedAddressOrMissingUuidSendsNothing) {
    set_address(server.address());  // no identity: no station uuid
    auto no_uuid = sync_with_server(back_end.services);
    ASSERT_TRUE(no_uuid);
    EXPECT_TRUE(no_uuid->address_valid);
    EXPECT_FALSE(no_uuid->online);

    back_end.set_identity("uuid-7", "7");
    set_address("host:99999");
    auto refused = sync_with_server(back_end.services);
    ASSERT_TRUE(refused);
    // A refused address has no normalised form and is reported as it was stored.
    EXPECT_EQ(refused->server_address, "host:99999");
    EXPECT_FALSE(refused->address_valid);
    EXPECT_FALSE(refused->online);
    // Counts over both checks, the one without a uuid and the one with the bad port.
    EXPECT_TRUE(server.requests().empty());
}

TEST(ServerCheckWithoutBackEnd, NeedsThePersistedState) {
    // Default services hold no persisted state; the check reports this as an error value instead
    // of reading through it.
    auto check = sync_with_server(ProductionServices{});
    ASSERT_FALSE(check);
    EXPECT_EQ(check.error().text, "production persisted state is not configured");
}

}  // namespace
}  // namespace native_ui
