/*
 * Runs the real scale worker against the simulator and against fake scales on a pseudo-terminal
 * line or a loopback TCP connection, and judges it by what the event sink and ScaleState show. A
 * test sets up the far end, starts the worker and then plays the scale from its own thread: it
 * reads polls, writes frames and breaks the line. The worker runs at its own pace, so an expected
 * effect is awaited with eventually instead of being checked at once. The sink keeps its events
 * for the whole test, while the state tells only what holds now, and tests choose between them
 * accordingly.
 */
#include "core/scale/worker.h"

#include "core/scale/json_forms.h"
#include "platform/serial/serial.h"
#include "tests/support/loopback_server.h"
#include "tests/support/pty_pair.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::serial::SerialPort;

// The span owns nothing. A temporary string passed straight into a write call is fine, because it
// lives until the end of that full expression.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Polls the condition every 5 ms on the calling thread. It may run many times, so it should only
// look and change nothing.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    // One last look after the deadline catches a condition that came true during the final sleep.
    return condition();
}

struct WorkerTest : ::testing::Test {
    std::shared_ptr<scale::ScaleState> state = scale::ScaleState::create();
    std::shared_ptr<common::RecordingEventSink> sink =
        std::make_shared<common::RecordingEventSink>();

    // Runs after a failed ASSERT as well, so a worker left over by an aborted test is stopped too.
    void TearDown() override { scale::disconnect_scale(*state, *sink); }

    void start(const std::string& config) {
        auto parsed = json::parse(config);
        ASSERT_TRUE(parsed) << config;
        auto started = scale::start_scale_worker(*state, sink, *parsed);
        ASSERT_TRUE(started) << started.error().text;
    }
    // A scale on the far end of a socat line: opens that end, starts the worker with `protocol`
    // on the station's end and waits until the worker has the port open.
    std::optional<SerialPort> serial_scale(const support::PtyPair& pair,
                                           const std::string& protocol) {
        // The 300 ms limit is also what lets a test prove that the worker wrote nothing: a read on
        // this end then times out instead of blocking.
        auto scale_end = SerialPort::open(pair.device_end(), {.timeout = 300ms});
        // ASSERT_TRUE cannot be used in a function that returns a value, hence the EXPECT followed
        // by an explicit return.
        EXPECT_TRUE(scale_end);
        if (!scale_end) return std::nullopt;
        start(R"({"type":"serial","protocolId":")" + protocol + R"(","pollingInterval":50,)" +
              R"("path":")" + pair.station_end() + "\"}");
        // Connecting is the status between opening the port and the first valid frame, so from
        // here on the worker is there to receive what the caller writes.
        EXPECT_TRUE(
            eventually([&] { return state->current_status() == scale::ScaleStatus::connecting; }));
        // The caller becomes the owner and has to keep the port for as long as the far end should
        // stay open.
        return std::move(*scale_end);
    }
    std::vector<std::string> payloads(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& e : sink->events()) {
            if (e.name == name) out.push_back(e.payload ? e.payload->dump() : "null");
        }
        return out;
    }
    std::vector<double> weights() const {
        std::vector<double> out;
        for (const auto& e : sink->events()) {
            if (e.name == "scale-reading") out.push_back((*e.payload)["weight"].get<double>());
        }
        return out;
    }
    // Searches every reading since the start of the test, so a weight stays found after newer ones
    // arrive. The tolerance absorbs rounding in the conversion from text.
    bool has_weight(double w) const {
        for (double x : weights()) {
            if (std::abs(x - w) < 1e-9) return true;
        }
        return false;
    }
    // The payload is compared in its dumped form, so a string has to be passed with its JSON
    // quotes.
    bool has_event(const std::string& name, const std::string& payload) const {
        for (const auto& p : payloads(name)) {
            if (p == payload) return true;
        }
        return false;
    }
    // Matching only the beginning leaves room for details that follow in the log message.
    std::size_t count_logs(const std::string& level, const std::string& prefix) const {
        std::size_t n = 0;
        for (const auto& l : sink->logs()) {
            if (l.level == level && l.message.starts_with(prefix)) ++n;
        }
        return n;
    }
};

TEST_F(WorkerTest, SimulatorPublishesAndStopKeepsConfiguration) {
    // An empty configuration is valid and selects the simulator as both connection type and
    // protocol.
    start("{}");
    ASSERT_TRUE(eventually([&] { return !weights().empty(); }));
    auto summary = state->summary();
    EXPECT_EQ(summary.status, "connected");
    EXPECT_TRUE(summary.worker_running);
    EXPECT_EQ(summary.connection_type, "simulator");
    EXPECT_EQ(summary.protocol_id, "simulator");
    // The simulator goes straight from reconnecting to connected; the connecting step seen with
    // serial scales does not occur.
    EXPECT_EQ(payloads("scale-status"),
              (std::vector<std::string>{"\"reconnecting\"", "\"connected\""}));
    // A simulated weight is either exactly zero, for an empty scale, or between 0.5 and 5.5.
    for (double w : weights()) EXPECT_TRUE(w == 0.0 || (w >= 0.5 && w <= 5.5)) << w;
    EXPECT_EQ(count_logs("INFO", "Backend scale worker started"), 1u);

    scale::disconnect_scale(*state, *sink);
    auto events_after_stop = sink->events().size();
    summary = state->summary();
    EXPECT_EQ(summary.status, "disconnected");
    EXPECT_FALSE(summary.worker_running);
    // Stopping ends the worker but keeps its configuration, so the summary can still name the
    // connection type.
    EXPECT_EQ(summary.connection_type, "simulator");
    EXPECT_EQ(payloads("scale-status").back(), "\"disconnected\"");

    scale::disconnect_scale(*state, *sink);  // a second stop finds nothing to do
    EXPECT_EQ(sink->events().size(), events_after_stop);
}

TEST_F(WorkerTest, RejectedConfigurationLeavesRunningWorker) {
    start(R"({"pollingInterval":10,"stabilityCount":100})");
    auto generation = state->generation.load();
    // Type names are case sensitive: "Serial" is refused although "serial" is valid.
    auto parsed = json::parse(R"({"type":"Serial","path":"/dev/ttyS0"})");
    auto refused = scale::start_scale_worker(*state, sink, *parsed);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "unsupported scale connection type: Serial");
    // An unchanged generation shows that the refusal came before the running worker was replaced.
    EXPECT_EQ(state->generation.load(), generation);
    EXPECT_TRUE(state->summary().worker_running);
    ASSERT_TRUE(state->active_config());
    // The accepted values were limited, not refused: an interval of 10 was raised to 50 and a
    // stability count of 100 lowered to 32.
    EXPECT_EQ(state->active_config()->polling_interval, 50u);
    EXPECT_EQ(state->active_config()->stability_count, 32u);
}

TEST_F(WorkerTest, SerialScaleAnswersPollsThenUnplugIsReportedAsNotFound) {
    support::PtyPair pair;
    auto scale_end = SerialPort::open(pair.device_end(), {.timeout = 200ms});
    ASSERT_TRUE(scale_end) << scale_end.error().text;
    start(R"({"type":"serial","protocolId":"cas_simple","pollingInterval":50,"path":")" +
          pair.station_end() + "\"}");

    // The fake scale answers each "W" with a frame, as a CAS scale does.
    std::string polls;
    std::uint8_t buf[64];
    // Each read waits up to 200 ms, four polling intervals, so a poll that fails to come shows up
    // as a read error.
    for (int i = 0; i < 3; ++i) {
        auto n = scale_end->read(buf);
        ASSERT_TRUE(n) << n.error().text;
        polls.append(reinterpret_cast<char*>(buf), *n);
        ASSERT_TRUE(scale_end->write_all(bytes_of("ST,GS,+1.234kg\r\n")));
    }
    // One read can return several polls at once, so only the first three bytes are compared.
    EXPECT_EQ(polls.substr(0, 3), "WWW");
    ASSERT_TRUE(eventually([&] { return has_weight(1.234); }));
    // Reconnecting comes with the start, connecting with the opened port and connected with the
    // first valid frame.
    EXPECT_EQ(payloads("scale-status"),
              (std::vector<std::string>{"\"reconnecting\"", "\"connecting\"", "\"connected\""}));
    EXPECT_EQ(count_logs("INFO", "serial scale opened " + pair.station_end() + " at 9600"), 1u);
    EXPECT_EQ(count_logs("INFO", "scale first valid frame: protocol=cas_simple"), 1u);

    pair.unplug();
    // The error payload joins a code and the port path with a bar, and the quotes belong to the
    // dumped JSON string.
    const std::string not_found = "\"serial_not_found|" + pair.station_end() + "\"";
    ASSERT_TRUE(eventually([&] { return has_event("scale-error", not_found); }));
    EXPECT_TRUE(has_event("scale-status", "\"disconnected\""));
    // The first opening counts as an attempt, so 2 means the worker has tried the vanished port at
    // least once more.
    EXPECT_GE(state->reconnect_attempts.load(), 2u);
    EXPECT_GE(count_logs("WARN", "scale transport: "), 2u);
}

TEST_F(WorkerTest, SerialPortOpenElsewhereIsAccessDenied) {
    support::PtyPair pair;
    // This handle stays open until the test ends, so the worker finds the port taken each time it
    // tries.
    auto holder = SerialPort::open(pair.station_end(), {});
    ASSERT_TRUE(holder);
    start(R"({"type":"serial","protocolId":"kern","path":")" + pair.station_end() + "\"}");
    EXPECT_TRUE(eventually([&] {
        return has_event("scale-error", "\"serial_access_denied|" + pair.station_end() + "\"");
    }));
}

TEST_F(WorkerTest, ContinuousScaleIsNeverWrittenAndUnterminatedLineIsRead) {
    support::PtyPair pair;
    auto scale_end = serial_scale(pair, "massak_cont");
    ASSERT_TRUE(scale_end);
    ASSERT_TRUE(scale_end->write_all(bytes_of("S -1.500\r\n")));
    ASSERT_TRUE(eventually([&] { return has_weight(-1.5); }));
    // A last line without terminator is taken once the line has been quiet briefly.
    ASSERT_TRUE(scale_end->write_all(bytes_of("12.345")));
    ASSERT_TRUE(eventually([&] { return has_weight(12.345); }));

    std::uint8_t buf[16];
    // Anything the worker had written since it opened the port would be waiting here. The 300 ms
    // limit is six of the configured 50 ms intervals, so polling would have shown.
    auto written = scale_end->read(buf);
    ASSERT_FALSE(written);
    // Silence has to show as a timeout; another read error would prove nothing about the worker.
    EXPECT_TRUE(written.error().timed_out());
}

TEST_F(WorkerTest, TcpScaleFramesInOddChunksThenPeerClose) {
    support::LoopbackServer server;
    start(R"({"type":"tcp","protocolId":"mettler_sics","pollingInterval":50,"host":"127.0.0.1",)"
          R"("port":)" +
          std::to_string(server.port()) + "}");
    auto peer = server.accept(30s);
    ASSERT_TRUE(peer);
    // This is the mettler_sics request. Further polls may already have arrived behind it, so only
    // the first three characters count.
    EXPECT_EQ(peer->read_at_least(3, 30s).substr(0, 3), "S\r\n");

    // One character per write forces the worker to join a frame from many pieces. The pauses must
    // stay shorter than the quiet time after which an unterminated line is taken as complete.
    for (char c : std::string("S S 1.500 kg\r\n")) {
        ASSERT_TRUE(peer->write(std::string(1, c)));
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(eventually([&] { return has_weight(1.5); }));
    // Longer than the 120 ms throttle, so the next weight is published at once and does not depend
    // on the one before.
    std::this_thread::sleep_for(150ms);
    ASSERT_TRUE(peer->write("S D 2.000 kg\r\nS D 2.250 kg\r\nS S -0.750 kg\r\n"));
    // The weight -0.75 is told without delay because it is stable after unstable readings, and a
    // change of stability is not throttled. It also makes the held 2.25 old news, so that weight
    // never appears.
    ASSERT_TRUE(eventually([&] { return has_weight(-0.75); }));
    EXPECT_TRUE(has_weight(2.0));
    EXPECT_FALSE(has_weight(2.25));  // moved again within 120 ms: held back
    EXPECT_EQ(
        count_logs("INFO", "TCP scale connected to 127.0.0.1:" + std::to_string(server.port())),
        1u);

    peer->end_stream();
    ASSERT_TRUE(eventually([&] {
        return has_event("scale-error", "\"TCP scale closed the connection\"");
    })) << ::testing::PrintToString(payloads("scale-error"));
    auto again = server.accept(30s);  // the worker reconnects after its pause
    EXPECT_TRUE(again);
}

// A status letter after the number is not a unit: such frames give readings and connect.
TEST_F(WorkerTest, FramesWithAStatusLetterAfterTheNumberGiveReadings) {
    support::PtyPair pair;
    auto scale_end = serial_scale(pair, "massak_astb");
    ASSERT_TRUE(scale_end);
    // Written without waiting for a poll: a frame counts even on a polled protocol when it was not
    // asked for.
    ASSERT_TRUE(scale_end->write_all(bytes_of("1.500 S\r\n")));
    ASSERT_TRUE(eventually([&] { return has_weight(1.5); }))
        << "frames: " << state->received_frames.load();
    for (const auto& e : sink->events()) {
        if (e.name != "scale-reading") continue;
        EXPECT_EQ((*e.payload)["unit"], "kg");
        EXPECT_EQ((*e.payload)["stable"], true);
    }
    EXPECT_TRUE(has_event("scale-status", "\"connected\""));
    // The first worker has to be gone before the same state and sink serve a second one over TCP.
    scale::disconnect_scale(*state, *sink);

    support::LoopbackServer server;
    start(R"({"type":"tcp","protocolId":"kern","pollingInterval":50,"host":"127.0.0.1","port":)" +
          std::to_string(server.port()) + "}");
    auto peer = server.accept(30s);
    ASSERT_TRUE(peer);
    // The sink still holds the serial readings, so this half uses a weight that did not occur
    // before.
    ASSERT_TRUE(peer->write("   1.234 N\r\n"));
    ASSERT_TRUE(eventually([&] { return has_weight(1.234); }))
        << "frames: " << state->received_frames.load();
    // Asks the state and not the events, since the first half already left a connected event in
    // the sink.
    EXPECT_EQ(state->current_status(), scale::ScaleStatus::connected);
}

// Two scales fall silent side by side: one that sends only when its weight changes, and one that
// is polled and stops answering. Only the polled one is no longer connected; the other keeps its
// reading for whoever asks, until its line is really lost.
TEST_F(WorkerTest, SilentScaleStaysConnectedUnlessItLeavesItsPollsUnanswered) {
    support::PtyPair on_change_line;
    auto on_change = serial_scale(on_change_line, "massak_cont");
    ASSERT_TRUE(on_change);
    // Its second weight comes too soon after the first to be told at once, and no frame repeats
    // it: it is told once its time has come.
    ASSERT_TRUE(on_change->write_all(bytes_of("S 1.400\r\nS 1.500\r\n")));
    ASSERT_TRUE(eventually([&] { return has_weight(1.5); }));

    support::PtyPair polled_line;
    // The second worker gets its own state and sink; with shared ones it would replace the first
    // worker and mix their events.
    auto polled_state = scale::ScaleState::create();
    auto polled_sink = std::make_shared<common::RecordingEventSink>();
    auto polled = SerialPort::open(polled_line.device_end(), {.timeout = 300ms});
    ASSERT_TRUE(polled) << polled.error().text;
    auto config = json::parse(R"({"type":"serial","protocolId":"cas_simple","pollingInterval":50,)"
                              R"("path":")" +
                              polled_line.station_end() + "\"}");
    ASSERT_TRUE(config);
    ASSERT_TRUE(scale::start_scale_worker(*polled_state, polled_sink, *config));
    std::uint8_t poll[64];
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(polled->read(poll));
        ASSERT_TRUE(polled->write_all(bytes_of("ST,GS,+0.800kg\r\n")));
    }
    // Reads the current state, because the event history would go on showing a weight after it was
    // withdrawn. One now() result serves both the check and the value, so they cannot come from
    // different moments.
    const auto reading_of = [](const scale::ScaleState& s) {
        const auto now = s.now();
        return now.reading ? std::optional<double>(now.reading->weight) : std::nullopt;
    };
    ASSERT_TRUE(eventually([&] { return reading_of(*polled_state) == 0.8; }));

    // The polled scale answers no more: after its silence it is connecting, with no reading.
    ASSERT_TRUE(eventually(
        [&] { return polled_state->current_status() == scale::ScaleStatus::connecting; }));
    // Checked without waiting: the reading has to be gone by the time the status shows connecting.
    EXPECT_FALSE(polled_state->now().reading);
    // The scale that sends on change was silent longer, and is still connected with its weight.
    EXPECT_EQ(state->current_status(), scale::ScaleStatus::connected);
    EXPECT_EQ(reading_of(*state), 1.5);
    EXPECT_TRUE(state->now().reading->stable);
    // Exactly these three events show that the quiet scale did not drop out and come back in the
    // meantime.
    EXPECT_EQ(payloads("scale-status"),
              (std::vector<std::string>{"\"reconnecting\"", "\"connecting\"", "\"connected\""}));

    // An answer again connects the polled scale with its new reading.
    ASSERT_TRUE(polled->read(poll));
    // The read above found poll bytes, so the worker goes on polling a scale that has stopped
    // answering, and that is how the scale can return.
    ASSERT_TRUE(polled->write_all(bytes_of("ST,GS,+0.900kg\r\n")));
    ASSERT_TRUE(eventually([&] { return reading_of(*polled_state) == 0.9; }));
    EXPECT_EQ(polled_state->current_status(), scale::ScaleStatus::connected);
    // TearDown knows only the fixture's own state, so this worker is stopped by hand. A deliberate
    // stop clears the reading just as a lost line does.
    scale::disconnect_scale(*polled_state, *polled_sink);
    EXPECT_FALSE(polled_state->now().reading);

    // A line really lost is told as such, and its reading is gone with it.
    on_change_line.unplug();
    ASSERT_TRUE(eventually([&] { return has_event("scale-status", "\"disconnected\""); }));
    EXPECT_FALSE(state->now().reading);
    EXPECT_TRUE(eventually([&] {
        return has_event("scale-error",
                         "\"serial_not_found|" + on_change_line.station_end() + "\"");
    }));
}

TEST_F(WorkerTest, RefusedTcpScaleRetriesWithGrowingPauseAndOneErrorEvent) {
    std::uint16_t port;
    {
        // The server exists only to obtain a port number. It is closed at the end of this block,
        // so that connecting to the port is refused afterwards.
        support::LoopbackServer server;
        port = server.port();
    }
    // Taken before the start, so the first attempt falls inside the measured time. The limit of
    // 700 ms leaves a little slack below the expected 750 ms.
    auto began = std::chrono::steady_clock::now();
    start(R"({"type":"tcp","protocolId":"nonsense","host":"127.0.0.1","port":)" +
          std::to_string(port) + "}");
    ASSERT_TRUE(eventually([&] { return state->reconnect_attempts.load() >= 3; }));
    // Attempts at 0, 250 ms and 750 ms: pauses of 250 then 500 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - began, 700ms);
    auto errors = payloads("scale-error");
    // The same failure repeated gives a single event, while each failed attempt may still write
    // its own warning to the log.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("\"TCP connect 127.0.0.1:" + std::to_string(port) + ": "))
        << errors[0];
    EXPECT_GE(count_logs("WARN", "scale transport: TCP connect "), 2u);
    // The unknown id is reported once for the worker, not again with each attempt, and does not
    // keep it from starting.
    EXPECT_EQ(count_logs("WARN", "unknown scale protocol 'nonsense'; generic parser selected"), 1u);
}

}  // namespace
