#include "platform/net/net.h"

#include "tests/support/loopback_server.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using platform::io::ErrorKind;
using platform::net::TcpSocket;

std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

platform::net::Endpoint endpoint_of(const support::LoopbackServer& server) {
    auto found = platform::net::resolve("127.0.0.1", server.port());
    EXPECT_TRUE(found && found->size() == 1);
    return found->front();
}

TEST(Resolve, IpLiteralGivesOneEndpointPrintedWithPort) {
    auto found = platform::net::resolve("127.0.0.1", 9100);
    ASSERT_TRUE(found) << found.error().text;
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->front().to_string(), "127.0.0.1:9100");
    auto v6 = platform::net::resolve("::1", 80);
    ASSERT_TRUE(v6) << v6.error().text;
    EXPECT_EQ(v6->front().to_string(), "[::1]:80");
}

TEST(Resolve, UnknownHostFailsWithResolverMessage) {
    auto found = platform::net::resolve("no-such-host.invalid", 80);
    ASSERT_FALSE(found);
    EXPECT_FALSE(found.error().text.empty());
}

TEST(TcpSocket, SendsReceivesAndTimesOut) {
    support::LoopbackServer server;
    auto sock = TcpSocket::connect(endpoint_of(server), 30s);
    ASSERT_TRUE(sock) << sock.error().text;
    auto peer = server.accept(30s);
    ASSERT_TRUE(peer);
    ASSERT_TRUE(sock->set_no_delay(true));
    ASSERT_TRUE(sock->set_read_timeout(30ms));
    ASSERT_TRUE(sock->set_write_timeout(1s));

    ASSERT_TRUE(sock->send_all(bytes_of("^XA^XZ")));
    EXPECT_EQ(peer->read_at_least(6, 30s), "^XA^XZ");

    std::uint8_t buf[64];
    auto idle = sock->receive(buf);
    ASSERT_FALSE(idle);
    EXPECT_TRUE(idle.error().timed_out());
    EXPECT_FALSE(sock->peer_closed());

    ASSERT_TRUE(peer->write("12.5 kg\r\n"));
    auto n = sock->receive(buf);
    ASSERT_TRUE(n);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), *n), "12.5 kg\r\n");
}

TEST(TcpSocket, ClosedPeerIsSeenAndSendingNeverRaisesSigpipe) {
    support::LoopbackServer server;
    auto sock = TcpSocket::connect(endpoint_of(server), 30s);
    ASSERT_TRUE(sock);
    auto peer = server.accept(30s);
    ASSERT_TRUE(peer);
    peer->close();
    for (int i = 0; i < 6000 && !sock->peer_closed(); ++i) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(sock->peer_closed());
    std::uint8_t buf[8];
    auto eof = sock->receive(buf);
    ASSERT_TRUE(eof);
    EXPECT_EQ(*eof, 0u);

    // The first send may still be accepted; the reset that follows must come back as an
    // error value instead of killing the process.
    std::string block(4096, 'x');
    platform::io::IoResult<void> sent;
    for (int i = 0; i < 50 && sent; ++i) sent = sock->send_all(bytes_of(block));
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().kind, ErrorKind::disconnected) << sent.error().text;
}

TEST(TcpSocket, RefusedConnectionIsAnError) {
    std::uint16_t port;
    {
        support::LoopbackServer server;
        port = server.port();
    }
    auto to = platform::net::resolve("127.0.0.1", port);
    ASSERT_TRUE(to);
    auto sock = TcpSocket::connect(to->front(), 30s);
    ASSERT_FALSE(sock);
    EXPECT_NE(sock.error().text.find("refused"), std::string::npos) << sock.error().text;
}

}  // namespace
