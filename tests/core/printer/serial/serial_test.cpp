/*
 * Runs the serial transport over a pseudo-terminal pair: the code under test opens the station's
 * end by path, while the fixture holds the other end and plays the printer. Jobs and status
 * queries share one transport state, so the tests can tell whether a port and its worker were
 * reused. Where a query needs an answer, a second thread plays the printer, because the query
 * blocks the test's own thread. The last test needs no port traffic and checks only how write
 * failures are worded.
 */
#include "platform/serial/serial.h"
#include "core/common/text.h"
#include "core/printer/payloads.h"
#include "core/printer/serial/serial_transport.h"
#include "tests/core/printer/printer_test_support.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <future>
#include <thread>

namespace {

using namespace printer;
using namespace printer_test;
using namespace std::chrono_literals;

class SerialPrinterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto s = init_transport_state(wal_database(dir.path()));
        ASSERT_TRUE(s) << s.error().text;
        state = *s;
        platform::serial::PortSettings settings;
        // Keeps a single read on the printer's end short, so read_device gets back to checking its
        // own 3 s limit.
        settings.timeout = 200ms;
        auto dev = platform::serial::SerialPort::open(pty.device_end(), settings);
        ASSERT_TRUE(dev) << dev.error().text;
        device.emplace(std::move(*dev));
    }
    // Port and baud rate stay the same on each call, so successive jobs address the same
    // connection. The protocol decides which status command is expected: "~HS" for zpl, ESC "!?"
    // for tspl.
    json::Json serial_json(const char* protocol = "zpl") {
        return {{"id", "s1"},
                {"connection", "serial"},
                {"serialPort", pty.station_end()},
                {"baudRate", 115200},
                {"protocol", protocol}};
    }
    // Reads on the printer's end until `count` bytes arrived (bounded).
    std::string read_device(std::size_t count) {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + 3s;
        std::uint8_t buf[4096];
        // A failed or timed-out read is simply tried again until the limit. The result can be
        // shorter than `count` when time runs out, or longer, since one read takes whatever is
        // there up to the buffer's size; callers compare the whole string, so either shows up as a
        // mismatch.
        while (got.size() < count && std::chrono::steady_clock::now() < end) {
            auto n = device->read(buf);
            if (n) got.append(reinterpret_cast<char*>(buf), *n);
        }
        return got;
    }

    // Waits until bytes the printer wrote are waiting unread at the station's end of the line
    // (a second descriptor on the same terminal sees its input queue).
    bool wait_for_station_input() {
        const int fd = ::open(pty.station_end().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return false;
        int waiting = 0;
        const auto end = std::chrono::steady_clock::now() + 3s;
        // FIONREAD only counts the waiting bytes and leaves them in the queue, so the transport
        // still finds them afterwards.
        while (::ioctl(fd, FIONREAD, &waiting) == 0 && waiting == 0 &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(2ms);
        ::close(fd);
        return waiting > 0;
    }

    // Members are destroyed in reverse order, so the fixture lets go of the state before the
    // terminal pair and the directory used for its database.
    support::TempDir dir;
    support::PtyPair pty;
    std::optional<platform::serial::SerialPort> device;
    SharedTransportState state;
    SharedSink sink = std::make_shared<common::NullEventSink>();
};

TEST_F(SerialPrinterTest, Send_KeepsThePortOpenAcrossJobs) {
    auto first = submit_raw(*state, sink, config(serial_json()), bytes("^XA^FDone^XZ"));
    ASSERT_TRUE(first) << first.error().text;
    EXPECT_EQ(read_device(12), "^XA^FDone^XZ");
    auto second = submit_raw(*state, sink, config(serial_json()), bytes("^XA^FDtwo^XZ"));
    ASSERT_TRUE(second) << second.error().text;
    EXPECT_EQ(read_device(12), "^XA^FDtwo^XZ");
    EXPECT_FALSE(first->reused_connection);
    EXPECT_TRUE(second->reused_connection);
    // The key holds the upper-cased port path and the baud rate: /dev/pts/3 would give
    // "serial:/DEV/PTS/3:115200".
    EXPECT_EQ(first->physical_key, "serial:" + common::ascii_upper(pty.station_end()) + ":115200");
    EXPECT_EQ(transport_summary(*state).serial_jobs, 2u);
}

TEST_F(SerialPrinterTest, StatusQuery_GoesThroughTheRunningWorkerThatHoldsThePort) {
    ASSERT_TRUE(submit_raw(*state, sink, config(serial_json("tspl")), bytes("PRINT 1\r\n")));
    // Takes the job's nine bytes off the line first; otherwise the printer thread below would read
    // them in place of the status command.
    EXPECT_EQ(read_device(9), "PRINT 1\r\n");
    // The printer answers the real-time status command on its end of the line.
    auto printer = std::async(std::launch::async, [&] {
        std::string cmd = read_device(3);
        const std::uint8_t reply = 0x04;  // paper out
        (void)device->write_all(std::span(&reply, 1));
        return cmd;
    });
    auto report = query_printer_status(*state, sink, config(serial_json("tspl")));
    // Waiting for the thread here also ends its use of `device` before the test goes on.
    EXPECT_EQ(printer.get(), "\x1b!?");
    ASSERT_TRUE(report) << report.error().text;
    EXPECT_EQ(report->status, "paper-out");
    // Still the one worker started by the first job: the query added none.
    EXPECT_EQ(transport_summary(*state).worker_count, 1u);
    // The port stayed open with the worker: the next job reuses it.
    auto next = submit_raw(*state, sink, config(serial_json("tspl")), bytes("PRINT 2\r\n"));
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->reused_connection);
}

TEST_F(SerialPrinterTest, StatusQuery_LateAnswerOfAnEarlierQueryIsNotTakenForTheNextOne) {
    ASSERT_TRUE(submit_raw(*state, sink, config(serial_json("tspl")), bytes("PRINT 1\r\n")));
    EXPECT_EQ(read_device(9), "PRINT 1\r\n");
    // A TSC printer that answers the first query only after the station stopped waiting.
    std::promise<void> late_answer_sent;
    auto printer = std::async(std::launch::async, [&] {
        std::string cmds = read_device(3);
        // Must outlast the first query's wait for an answer, which is why that query reports
        // "unknown".
        std::this_thread::sleep_for(800ms);
        const std::uint8_t paper_out = 0x04;
        (void)device->write_all(std::span(&paper_out, 1));
        // Signalled before the second command is read, because the test sends that command only
        // after this signal.
        late_answer_sent.set_value();
        cmds += read_device(3);
        const std::uint8_t ready = 0x00;
        (void)device->write_all(std::span(&ready, 1));
        return cmds;
    });
    auto first = query_printer_status(*state, sink, config(serial_json("tspl")));
    ASSERT_TRUE(first) << first.error().text;
    EXPECT_EQ(first->status, "unknown");
    late_answer_sent.get_future().wait();
    // A finished write does not yet prove that the byte can be read at the other end. Without this
    // wait the second query could start before the stale answer is there, and the test would miss
    // the case it is for.
    ASSERT_TRUE(wait_for_station_input());
    auto second = query_printer_status(*state, sink, config(serial_json("tspl")));
    EXPECT_EQ(printer.get(), "\x1b!?\x1b!?");
    ASSERT_TRUE(second) << second.error().text;
    // The stale 0x04 would have read as "paper-out", as in the test before; "ready" can only come
    // from the second answer.
    EXPECT_EQ(second->status, "ready");
}

// No job is submitted first, so no worker holds the port when the query comes.
TEST_F(SerialPrinterTest, StatusQuery_WithoutWorkerOpensThePortItselfAndStartsNoWorker) {
    auto printer = std::async(std::launch::async, [&] {
        std::string cmd = read_device(5);
        const std::string reply = "PAUSED";
        (void)device->write_all(
            std::span(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size()));
        return cmd;
    });
    auto report = query_printer_status(*state, sink, config(serial_json()));
    EXPECT_EQ(printer.get(), "~HS\r\n");
    ASSERT_TRUE(report) << report.error().text;
    EXPECT_EQ(report->status, "paused");
    EXPECT_EQ(transport_summary(*state).worker_count, 0u);
}

TEST_F(SerialPrinterTest, Send_MissingPortFailsWithOpenErrorAfterOneRetry) {
    auto j = serial_json();
    // A name in the test's own directory that nothing creates, so the open has to fail.
    j["serialPort"] = (dir.path() / "no-such-port").string();
    auto failed = submit_raw(*state, sink, config(j), bytes("X"));
    ASSERT_FALSE(failed);
    // Only the prefix is compared, as the text after it is the cause of the failed open.
    EXPECT_TRUE(failed.error().has_prefix("serial printer open " +
                                          (dir.path() / "no-such-port").string() + "@115200: "))
        << failed.error().text;
    EXPECT_EQ(transport_summary(*state).reconnects, 1u);
}

TEST_F(SerialPrinterTest, WriteFailure_AfterBytesWentOutIsUncertainAndNeverRetried) {
    const auto cause = platform::io::from_errno(EIO, 100);
    auto e = transport_write_failure(cause, 100, "write", "serial printer write");
    EXPECT_EQ(e.message, "DELIVERY_UNCERTAIN: serial printer write: " + cause.text +
                             " (100 bytes written, phase=write); automatic replay suppressed");
    // The reported count is the one passed in the call, 300, not the 100 the cause was built with.
    e = transport_write_failure(cause, 300, "flush", "serial printer write");
    EXPECT_TRUE(
        e.message.ends_with("(300 bytes written, phase=flush); automatic replay suppressed"));
    // With zero bytes written nothing can have reached the printer, so this is a plain timeout and
    // not an uncertain delivery.
    e = transport_write_failure(platform::io::from_errno(EAGAIN), 0, "write",
                                "serial printer write");
    EXPECT_TRUE(e.timed_out);
    EXPECT_FALSE(e.message.starts_with("DELIVERY_UNCERTAIN"));
}

}  // namespace
