/*
 * Checks how a configured server address becomes request URLs, how versions are compared, and how
 * pings and report uploads read the server's answer. The address, version and classification rules
 * are plain functions driven by tables. Pings and uploads go through a real HTTP client to a fake
 * server, which is given its ping reply first and afterwards shows the requests it received.
 */
#include "core/network/server_api.h"
#include "tests/support/fake_station_server.h"
#include "tests/support/high_descriptors.h"
#include "tests/support/refusing_port.h"

#include <gtest/gtest.h>

#include <sys/select.h>

namespace {

using network::CompatibilityCheck;
using std::nullopt;
using std::optional;
using std::string;

TEST(ServerApi, BaseAddressFromTheConfiguredServer) {
    struct Case {
        const char* address;
        optional<string> base;
    } cases[] = {
        {"10.0.0.5", "http://10.0.0.5:8000/api/v1"},
        {"10.0.0.5:9000/", "http://10.0.0.5:9000/api/v1"},
        {"https://srv.example:8443//", "https://srv.example:8443/api/v1"},
        {"http://srv.example", "http://srv.example/api/v1"},
        {"[fe80::1]:9000", "http://[fe80::1]:9000/api/v1"},
        {"[fe80::1]", "http://[fe80::1]:8000/api/v1"},
        {"10.0.0.5:99999", nullopt},
        {"10.0.0.5 :9000", nullopt},
        {"", nullopt},
        {"http://", nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(network::server_api_base(c.address), c.base) << c.address;
    EXPECT_EQ(network::report_upload_url("10.0.0.5"),
              "http://10.0.0.5:8000/api/v1/stations/upload_report/");
}

TEST(ServerApi, VersionParsing) {
    using Triple = std::array<std::uint64_t, 3>;
    // The strict form takes a leading v and ignores a fourth part, so "2.0.+4.7" gives 2, 0, 4. It
    // refuses a missing part, a suffix, or a number too large for 64 bits.
    EXPECT_EQ(network::parse_version_strict("v2.1.0"), (Triple{2, 1, 0}));
    EXPECT_EQ(network::parse_version_strict("2.0.+4.7"), (Triple{2, 0, 4}));
    EXPECT_EQ(network::parse_version_strict("2.1"), nullopt);
    EXPECT_EQ(network::parse_version_strict("2.1.0-beta"), nullopt);
    EXPECT_EQ(network::parse_version_strict("2.1.99999999999999999999"), nullopt);
    // The lenient form yields a triple even for unreadable text: a suffix is cut off, and missing
    // or unreadable parts count as 0.
    EXPECT_EQ(network::parse_version_lenient("1.1.23-beta"), (Triple{1, 1, 23}));
    EXPECT_EQ(network::parse_version_lenient("vv1"), (Triple{1, 0, 0}));
    EXPECT_EQ(network::parse_version_lenient("x.y"), (Triple{0, 0, 0}));
    EXPECT_EQ(network::parse_version_lenient(""), (Triple{0, 0, 0}));
}

TEST(ServerApi, VersionRules) {
    const string too_old =
        "Версия клиента 2.0.4 устарела. Минимальная совместимая версия: 2.1.0. Обновите Morvenkast "
        "перед синхронизацией.";
    // The client is 2.0.4 throughout. An equal minimum passes, and an absent or empty one sets no
    // limit. Neither does "2.1": it has no third part, so it passes although 2.1 is above 2.0.
    struct MinCase {
        optional<string> minimum;
        bool compatible;
    } min_cases[] = {{nullopt, true},   {"", true},    {"2.0.4", true}, {"2.1.0", false},
                     {"v2.1.0", false}, {"2.1", true}, {"1.9.9", true}};
    for (const MinCase& c : min_cases) {
        CompatibilityCheck check = network::check_min_client_version("2.0.4", c.minimum);
        EXPECT_EQ(check.compatible, c.compatible) << c.minimum.value_or("<none>");
        EXPECT_EQ(check.message.has_value(), !c.compatible);
    }
    EXPECT_EQ(network::check_min_client_version("2.0.4", "2.1.0").message, too_old);

    // The needed server depends on the update: 2.0.4 asks for 1.1.23, so 1.1.22 fails, and
    // "1.1.23-beta" passes because its suffix is not compared.
    struct UpdateCase {
        const char* update;
        optional<string> server;
        bool compatible;
    } update_cases[] = {
        {"2.0.4", "1.1.22", false}, {"v2.0.4", "1.1.23-beta", true}, {"1.3.5", "0.0.1", true},
        {"1.3.7", "1.1.12", false}, {"1.3.0", "1.1.0", true},        {"2.0.4", nullopt, true},
    };
    for (const UpdateCase& c : update_cases) {
        EXPECT_EQ(network::check_server_compatibility(c.update, c.server).compatible, c.compatible)
            << c.update;
    }
    EXPECT_EQ(network::check_server_compatibility("2.0.4", "1.1.22").message,
              "Обновление до v2.0.4 требует сервер v1.1.23+. Текущая версия сервера: 1.1.22. "
              "Сначала обновите сервер.");
    // This message speaks of a check put off, not of a refusal: the table above has an update with
    // no known server version as compatible.
    EXPECT_EQ(network::check_server_compatibility("1.3.5", nullopt).message,
              "Сервер недоступен. Совместимость будет проверена при следующем подключении.");
}

TEST(ServerApi, PingReadsTheServersAnswer) {
    support::FakeStationServer server;
    network::HttpClient client;
    // connected needs status 200 and a JSON object that says "online" and whose version fields,
    // where present, are strings: a number or null there spoils the whole reply. compatible turns
    // false only in the second case, where the minimum 2.1.0 is above the client's 2.0.4, and that
    // server still counts as connected.
    struct Case {
        int status;
        const char* body;
        bool connected;
        bool compatible;
    } cases[] = {
        {200, R"({"status":"online"})", true, true},
        {200, R"({"status":"online","server_version":"1.1.23","min_client_version":"2.1.0"})", true,
         false},
        {200, R"({"status":"maintenance","server_version":"1.1.23"})", false, true},
        {200, R"({"status":"online","server_version":5})", false, true},
        {200, R"({"status":"online","min_client_version":null})", false, true},
        {200, R"(["online"])", false, true},
        {200, "online", false, true},
        {503, R"({"status":"online"})", false, true},
    };
    for (const Case& c : cases) {
        server.set_ping_reply(c.status, c.body);
        // The space added after the address must be trimmed; a space inside an address makes it
        // unusable.
        auto ping = network::ping_server(client, server.address() + " ", "station 1&2", "2.0.4");
        EXPECT_EQ(ping.connected, c.connected) << c.body;
        EXPECT_EQ(ping.compatible, c.compatible) << c.body;
        EXPECT_EQ(ping.compatibility_message.has_value(), !c.compatible) << c.body;
    }
    server.set_ping_reply(200, R"({"status":"online","server_version":"1.1.23"})");
    auto ping = network::ping_server(client, server.address(), "station 1&2", "2.0.4");
    EXPECT_EQ(ping.server_version, "1.1.23");
    auto requests = server.requests();
    // Eight cases and the ping after them make nine requests, so a ping is sent once and not
    // repeated after a bad reply.
    ASSERT_EQ(requests.size(), std::size(cases) + 1);
    EXPECT_EQ(requests.back().path, "/api/v1/stations/ping/");
    EXPECT_EQ(requests.back().station_uuid, "station 1&2");

    // No identifier or no usable address: no request at all.
    EXPECT_FALSE(network::ping_server(client, server.address(), nullopt, "2.0.4").connected);
    EXPECT_FALSE(network::ping_server(client, "127.0.0.1 :1", "s", "2.0.4").connected);
    EXPECT_EQ(server.requests().size(), requests.size());
}

// A neighbour's connections can push the station's sockets above select()'s set: the HTTP
// library waits on them as well there.
TEST(ServerApi, TheServerIsReadWhenEverySocketLiesAboveSelectsSet) {
    // Must come before the server and the client: a new socket takes the lowest free descriptor,
    // so only sockets opened after this one lie above the limit.
    support::HighDescriptors high;
    ASSERT_EQ(high.error(), "");
    ASSERT_GE(support::HighDescriptors::next_descriptor(), FD_SETSIZE);
    support::FakeStationServer server;
    network::HttpClient client;
    server.set_ping_reply(200, R"({"status":"online","server_version":"1.1.23"})");
    auto ping = network::ping_server(client, server.address(), "station 1", "2.0.4");
    EXPECT_TRUE(ping.connected);
    EXPECT_EQ(ping.server_version, "1.1.23");
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(ServerApi, UnreachableOrUntrustedServerIsDisconnected) {
    network::HttpClient client(std::chrono::milliseconds(500));
    support::RefusingPort nothing_listens;
    EXPECT_FALSE(network::ping_server(client, "127.0.0.1:" + std::to_string(nothing_listens.port()),
                                      "s", "2.0.4")
                     .connected);
    // "https://" is spoken as TLS with verification; a plain server cannot pass.
    support::FakeStationServer server;
    // The same server answers over plain http just below, so the failure here comes from TLS and
    // not from the server being away.
    EXPECT_FALSE(
        network::ping_server(client, "https://" + server.address(), "s", "2.0.4").connected);
    EXPECT_TRUE(network::ping_server(client, "http://" + server.address(), "s", "2.0.4").connected);
}

TEST(ServerApi, ReportUploadReachesTheServerAndIsClassified) {
    support::FakeStationServer server;
    network::HttpClient client;
    auto url = network::report_upload_url(server.address());
    ASSERT_TRUE(url);
    auto response = client.post_file(
        *url, {"file", "report.mkr", "application/octet-stream", "REPORT"}, {{"X-Lang", "ru"}});
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_EQ(network::classify_upload(response->status), network::UploadOutcome::Delivered);
    auto received = server.requests().back();
    EXPECT_EQ(received.file_name, "report.mkr");
    EXPECT_EQ(received.file_content, "REPORT");
    EXPECT_EQ(received.lang, "ru");

    // nullopt stands for no HTTP answer at all, which is worth another try like a 503. A 404 or a
    // redirect is final.
    struct Case {
        optional<int> status;
        network::UploadOutcome outcome;
    } cases[] = {{201, network::UploadOutcome::Delivered},
                 {503, network::UploadOutcome::RetryLater},
                 {nullopt, network::UploadOutcome::RetryLater},
                 {404, network::UploadOutcome::Rejected},
                 {302, network::UploadOutcome::Rejected}};
    for (const Case& c : cases) EXPECT_EQ(network::classify_upload(c.status), c.outcome);
}

}  // namespace
