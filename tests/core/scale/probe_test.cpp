/*
 * Runs scale::probe_scale_config against the simulator, loopback TCP servers and a pseudo-terminal
 * pair, and checks both the report it returns and what becomes of a worker that was already
 * running. The fixture shares one ScaleState between that worker and the probe, and passes the
 * probe a callback that records the configuration it is given and starts the worker again. A test
 * that needs a previous worker calls start_simulator first. Fake network and serial scales play
 * their part on a second thread, because the probe blocks the test thread until it has a result.
 */
#include "core/scale/probe.h"

#include "core/scale/worker.h"
#include "platform/serial/serial.h"
#include "tests/support/loopback_server.h"
#include "tests/support/pty_pair.h"
#include "tests/support/refusing_port.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;

struct ProbeTest : ::testing::Test {
    std::shared_ptr<scale::ScaleState> state = scale::ScaleState::create();
    std::shared_ptr<common::RecordingEventSink> sink =
        std::make_shared<common::RecordingEventSink>();
    std::vector<json::Json> restarts;

    void TearDown() override { scale::disconnect_scale(*state, *sink); }

    // The callback captures this, so it may be called only while the fixture lives. It records the
    // configuration before starting, so restarts also counts a start that fails.
    scale::ScaleRestart restart() {
        return [this](const json::Json& config) {
            restarts.push_back(config);
            return scale::start_scale_worker(*state, sink, config);
        };
    }
    void start_simulator() {
        // ASSERT_TRUE returns from this helper only: after a failed start the calling test still
        // runs on, with the failure recorded.
        auto started = scale::start_scale_worker(
            *state, sink, json::Json{{"type", "simulator"}, {"protocolId", "simulator"}});
        ASSERT_TRUE(started) << started.error().text;
    }
    // A network scale that sends `bytes` once and then listens until the probe closes.
    static std::thread scale_sending(support::LoopbackServer& server, std::string bytes) {
        // The thread takes its own copy of bytes, as the parameter is gone once this function
        // returns. The server is held by reference and has to outlive the join.
        return std::thread([&server, bytes] {
            auto connection = server.accept(30s);
            ASSERT_TRUE(connection);
            // An empty string skips the write, which gives a scale that accepts the connection and
            // stays silent.
            if (!bytes.empty()) connection->write(bytes);
            (void)connection->read_some(10s);
        });
    }
    json::Json tcp_config(const support::LoopbackServer& server, const char* protocol) const {
        return {{"type", "tcp"},
                {"protocolId", protocol},
                {"host", server.host()},
                {"port", server.port()},
                {"pollingInterval", 50}};
    }
};

TEST_F(ProbeTest, SimulatorAnswersAtOnceAndTheRunningWorkerComesBack) {
    start_simulator();
    auto report = scale::probe_scale_config(
        *state, {{"type", "simulator"}, {"protocolId", "anything"}}, restart());
    ASSERT_TRUE(report) << report.error().text;
    // The configured id was "anything", yet the report names the simulator protocol: for this
    // connection type the id given does not decide.
    EXPECT_EQ(report->protocol_id, "simulator");
    EXPECT_EQ(report->endpoint, "Встроенный симулятор");
    ASSERT_TRUE(report->reading);
    EXPECT_DOUBLE_EQ(report->reading->weight, 2.5);
    EXPECT_TRUE(report->reading->stable);
    EXPECT_TRUE(report->frame_received);
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_EQ(restarts[0]["type"], "simulator");
    EXPECT_TRUE(state->summary().worker_running);
}

TEST_F(ProbeTest, TcpScaleLineWithoutTerminatorIsReadAndNoWorkerIsStartedAfterwards) {
    support::LoopbackServer server;
    // No line end: the idle flush takes the line.
    std::thread scale_side = scale_sending(server, "ST,GS,  1.234 kg");
    auto report = scale::probe_scale_config(*state, tcp_config(server, "generic"), restart());
    // Joined before the first ASSERT: a fatal assertion returns from the test, and destroying a
    // thread that is still joinable calls std::terminate.
    scale_side.join();
    ASSERT_TRUE(report) << report.error().text;
    EXPECT_EQ(report->protocol_id, "generic");
    EXPECT_EQ(report->endpoint, "127.0.0.1:" + std::to_string(server.port()));
    ASSERT_TRUE(report->frame_received);
    EXPECT_DOUBLE_EQ(report->reading->weight, 1.234);
    // rfind with position 0 can match only at the very start, so this is a prefix check that
    // leaves the rest of the message open.
    EXPECT_EQ(report->message.rfind("Получен кадр Generic Text: 1.234 kg", 0), 0u)
        << report->message;
    // No worker ran before the probe, so there is nothing to restore and the callback must not be
    // called.
    EXPECT_TRUE(restarts.empty());
    EXPECT_FALSE(state->summary().worker_running);
}

TEST_F(ProbeTest, UnknownProtocolProbesWithTheGenericRow) {
    support::LoopbackServer server;
    std::thread scale_side = scale_sending(server, "+0002.500 kg\r\n");
    auto config = tcp_config(server, "nonexistent");
    // The shared check accepts any non-empty id; the generic row then reads the frame.
    auto report = scale::probe_scale_config(*state, config, restart());
    scale_side.join();
    ASSERT_TRUE(report) << report.error().text;
    EXPECT_EQ(report->protocol_id, "generic");
    EXPECT_TRUE(report->frame_received);
}

TEST_F(ProbeTest, ScaleThatClosesAtOnceFailsAndThePreviousWorkerIsRestarted) {
    start_simulator();
    support::LoopbackServer server;
    std::thread scale_side([&server] {
        auto connection = server.accept(30s);
        ASSERT_TRUE(connection);
        // Closing without a byte is an error for the probe, whereas a connection that stays open
        // and silent still gives a report.
        connection->close();
    });
    auto report = scale::probe_scale_config(*state, tcp_config(server, "generic"), restart());
    scale_side.join();
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error().text, "TCP scale closed the probe connection");
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_TRUE(state->summary().worker_running);
}

TEST_F(ProbeTest, RestoreFailureReplacesTheReportOrJoinsTheProbeError) {
    start_simulator();
    // This callback neither records nor starts anything, so no worker runs after the first probe
    // and the simulator is started again for the second.
    auto failing = [](const json::Json&) -> common::Status { return common::fail("no thread"); };
    auto ok = scale::probe_scale_config(*state, {{"type", "simulator"}}, failing);
    ASSERT_FALSE(ok);
    // The probe itself succeeded here, but the failed restore turns the whole result into an
    // error.
    EXPECT_EQ(ok.error().text,
              "проверка завершена, но рабочее подключение весов не восстановлено: no thread");

    start_simulator();
    support::RefusingPort nothing_listens;
    auto refused = scale::probe_scale_config(*state,
                                             {{"type", "tcp"},
                                              {"protocolId", "generic"},
                                              {"host", "127.0.0.1"},
                                              {"port", nothing_listens.port()},
                                              {"pollingInterval", 50}},
                                             failing);
    ASSERT_FALSE(refused);
    // Only the start of the connect error is compared, since what follows the address comes from
    // the failed connect.
    EXPECT_NE(refused.error().text.find("TCP connect 127.0.0.1:"), std::string::npos);
    EXPECT_NE(refused.error().text.find("; рабочее подключение весов не восстановлено: no thread"),
              std::string::npos)
        << refused.error().text;
}

TEST_F(ProbeTest, InvalidConfigurationLeavesTheWorkerAlone) {
    start_simulator();
    // Host and port are absent. An empty restart list together with a running worker shows that
    // the configuration is refused before the worker is stopped.
    auto report =
        scale::probe_scale_config(*state, {{"type", "tcp"}, {"protocolId", "generic"}}, restart());
    ASSERT_FALSE(report);
    EXPECT_TRUE(restarts.empty());
    EXPECT_TRUE(state->summary().worker_running);
}

TEST_F(ProbeTest, SerialScaleIsPolledWithItsRequestAndAnswers) {
    support::PtyPair pair;
    auto scale_end = platform::serial::SerialPort::open(pair.device_end(), {.timeout = 5000ms});
    ASSERT_TRUE(scale_end);
    std::thread scale_side([&scale_end] {
        std::array<std::uint8_t, 16> request{};
        // Waits up to the 5000 ms given at open, so this thread ends and can be joined even if no
        // poll arrives.
        auto got = scale_end->read(request);  // "W", the CAS poll
        ASSERT_TRUE(got);
        EXPECT_EQ(request[0], 'W');
        const std::string frame = "ST,GS,+  3.250kg\r\n";
        ASSERT_TRUE(scale_end->write_all(
            {reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size()}));
    });
    auto report = scale::probe_scale_config(
        *state, {{"type", "serial"}, {"protocolId", "cas_simple"}, {"path", pair.station_end()}},
        restart());
    scale_side.join();
    ASSERT_TRUE(report) << report.error().text;
    // The configuration names no line settings: 9600 and 8N1 are the defaults of the cas_simple
    // row.
    EXPECT_EQ(report->endpoint, pair.station_end() + " · 9600 · 8N1");
    ASSERT_TRUE(report->frame_received);
    EXPECT_DOUBLE_EQ(report->reading->weight, 3.25);
}

TEST_F(ProbeTest, SilentScaleGivesAReportWithoutFrame) {
    support::LoopbackServer server;
    std::thread scale_side = scale_sending(server, "");  // listens, never answers
    // The fake scale holds the connection for up to 10 s, longer than the 3500 ms the probe waits,
    // so the probe sees silence and not a close.
    auto report = scale::probe_scale_config(*state, tcp_config(server, "massak_cont"), restart());
    scale_side.join();
    ASSERT_TRUE(report) << report.error().text;
    EXPECT_FALSE(report->frame_received);
    EXPECT_FALSE(report->reading);
    EXPECT_EQ(report->message,
              "Транспорт открыт, но за 3500 мс не получен кадр протокола Massa-K (Непрерывный)");
}

}  // namespace
