/*
 * Drives TcpSocket and resolve over real loopback connections, from name lookup through connect,
 * send and receive to the close of either side. A support peer plays the other end in this
 * process, so a test can choose when it accepts, reads, stalls or goes away. Outcomes come back as
 * values that convert to bool: a test asserts success before it dereferences one and reads error()
 * after a failure. Waits that should succeed get 30 seconds or more, while the one timeout meant
 * to expire is 30 ms.
 */
#include "platform/net/net.h"

#include "tests/support/loopback_printer.h"
#include "tests/support/loopback_server.h"
#include "tests/support/refusing_port.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using platform::io::ErrorKind;
using platform::net::TcpSocket;

// The span borrows the string's storage, so the string must outlive the call that uses it; a
// temporary passed within one full expression does.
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

    // Nothing has been written by the peer yet, so the 30 ms read timeout set above must expire.
    // An idle line is a timed-out error and not a closed peer, and the same socket must still
    // receive afterwards.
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
    // Polls for up to 6000 × 5 ms = 30 s, since the peer's close takes a moment to show on this
    // side.
    for (int i = 0; i < 6000 && !sock->peer_closed(); ++i) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(sock->peer_closed());
    std::uint8_t buf[8];
    auto eof = sock->receive(buf);
    ASSERT_TRUE(eof);
    // End of stream is a successful read of zero bytes, which tells it apart from the timeout
    // error of an idle line.
    EXPECT_EQ(*eof, 0u);

    // The first send may still be accepted; the reset that follows must come back as an
    // error value instead of killing the process.
    std::string block(4096, 'x');
    platform::io::IoResult<void> sent;
    // Stops at the first failure, so `sent` keeps the error checked below; at most 50 × 4096 =
    // 204800 bytes are offered.
    for (int i = 0; i < 50 && sent; ++i) sent = sock->send_all(bytes_of(block));
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().kind, ErrorKind::disconnected) << sent.error().text;
}

// A peer that reads everything, then closes cleanly at the end of the stream, has it all; its
// close landing between two looks at the connection is no drop.
TEST(TcpSocket, CleanCloseBetweenTheLooksAtTheConnectionIsAcknowledgement) {
    support::LoopbackPrinter peer(4096);  // a small window, so the bytes wait for its reads
    peer.stall(true);
    auto to = platform::net::resolve("127.0.0.1", peer.port());
    ASSERT_TRUE(to);
    auto sock = TcpSocket::connect(to->front(), 30s);
    ASSERT_TRUE(sock) << sock.error().text;
    // Room for the whole job here while the peer reads nothing.
    const int send_buffer = 1 << 20;
    ::setsockopt(sock->native_handle(), SOL_SOCKET, SO_SNDBUF, &send_buffer, sizeof send_buffer);
    // The job is 65536 bytes, sixteen times the 4096 given to the peer, so it cannot all be with
    // the stalled peer when the wait starts.
    const std::string job(64 * 1024, 'L');
    ASSERT_TRUE(sock->send_all(bytes_of(job)));
    // Ends the stream after the last byte; the peer reads to that end before it closes.
    ASSERT_TRUE(sock->shutdown_write());
    // Asks the kernel for the connection's TCP state, independently of what TcpSocket reports.
    const auto state = [&] {
        tcp_info info{};
        socklen_t len = sizeof info;
        ::getsockopt(sock->native_handle(), IPPROTO_TCP, TCP_INFO, &info, &len);
        return info.tcpi_state;
    };
    // The callback may run more than once during the wait; the flag lets just the first run
    // release the peer.
    bool released = false;
    auto acknowledged = sock->wait_acknowledged(30s, [&] {
        if (released) return;
        released = true;
        // The peer reads it all and closes while this side is between its looks.
        peer.stall(false);
        const auto end = std::chrono::steady_clock::now() + 60s;
        // Holds the wait inside its callback until the kernel has fully closed the connection, so
        // its next look meets TCP_CLOSE without having seen the states before it.
        while (state() != TCP_CLOSE && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
    });
    ASSERT_TRUE(released);
    EXPECT_EQ(state(), TCP_CLOSE);
    EXPECT_TRUE(acknowledged) << acknowledged.error().text;
    EXPECT_EQ(peer.print_data(), job);
}

TEST(TcpSocket, RefusedConnectionIsAnError) {
    support::RefusingPort nothing_listens;
    auto to = platform::net::resolve("127.0.0.1", nothing_listens.port());
    ASSERT_TRUE(to);
    auto sock = TcpSocket::connect(to->front(), 30s);
    ASSERT_FALSE(sock);
    EXPECT_NE(sock.error().text.find("refused"), std::string::npos) << sock.error().text;
}

}  // namespace
