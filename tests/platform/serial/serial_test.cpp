/*
 * Runs SerialPort against pseudo-terminal pairs, so both ends of a line can be opened, written,
 * read and unplugged without hardware. A test opens the station end, sometimes the device end too,
 * and checks the bytes that cross or the kind of error that comes back. The listing test instead
 * reads the ports of the machine it runs on, so it checks rules that hold for whatever is found
 * there.
 */
#include "platform/serial/serial.h"

#include "tests/support/pty_pair.h"

#include <asm/termbits.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <string>

namespace {

using namespace std::chrono_literals;
using platform::io::ErrorKind;
using platform::serial::PortSettings;
using platform::serial::SerialPort;

std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A read may return fewer bytes than asked, so it gathers until `count` have come. It stops at the
// first error, a timeout included, and returns what it has, so a short answer shows up in the
// caller's comparison. The last read can also bring more than `count`.
std::string read_text(SerialPort& port, std::size_t count) {
    std::string out;
    std::uint8_t buf[256];
    while (out.size() < count) {
        auto n = port.read(buf);
        if (!n) break;
        out.append(reinterpret_cast<char*>(buf), *n);
    }
    return out;
}

TEST(SerialPort, CarriesBytesBothWaysAtSpeedWithoutBConstant) {
    support::PtyPair pair;
    PortSettings settings{.baud_rate = 250000,
                          .data_bits = 7,
                          .parity = platform::serial::Parity::odd,
                          .timeout = 500ms};
    auto station = SerialPort::open(pair.station_end(), settings);
    ASSERT_TRUE(station) << station.error().text;
    auto device = SerialPort::open(pair.device_end(), PortSettings{.timeout = 500ms});
    ASSERT_TRUE(device) << device.error().text;

    // Reads the settings back from the kernel through termios2, which carries the speed as a plain
    // number; BOTHER in the CBAUD bits marks a speed given that way.
    struct termios2 tio {};
    ASSERT_EQ(::ioctl(station->native_handle(), TCGETS2, &tio), 0);
    // Pseudo-terminals keep the speed but force 8 data bits without parity.
    EXPECT_EQ(tio.c_ospeed, 250000u);
    EXPECT_EQ(tio.c_cflag & CBAUD, static_cast<unsigned>(BOTHER));

    // Raw mode: CR and LF pass untouched in both directions.
    ASSERT_TRUE(station->write_all(bytes_of("W\r\n")));
    ASSERT_TRUE(station->flush());
    EXPECT_EQ(read_text(*device, 3), "W\r\n");
    // Ends in CR LF, so a terminal that translated either character on input would change the
    // frame.
    std::string frame = "ST,GS,+1.234kg\r\n";
    ASSERT_TRUE(device->write_all(bytes_of(frame)));
    EXPECT_EQ(read_text(*station, frame.size()), frame);
}

TEST(SerialPort, SecondOpenOfSamePortIsAccessDenied) {
    support::PtyPair pair;
    auto first = SerialPort::open(pair.station_end(), {});
    ASSERT_TRUE(first) << first.error().text;
    auto second = SerialPort::open(pair.station_end(), {});
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().kind, ErrorKind::access_denied);
    EXPECT_NE(second.error().text.find("access denied"), std::string::npos);

    // Closing the first frees the port again.
    first = SerialPort::open(pair.device_end(), {});
    auto third = SerialPort::open(pair.station_end(), {});
    EXPECT_TRUE(third) << third.error().text;
}

TEST(SerialPort, MissingPortIsNotFound) {
    auto port = SerialPort::open("/dev/morvenkast-no-such-port", {});
    ASSERT_FALSE(port);
    EXPECT_EQ(port.error().kind, ErrorKind::not_found);
    EXPECT_NE(port.error().text.find("No such file"), std::string::npos);
}

// A path that exists and can be opened is not enough: a plain file is no terminal, so open must
// fail.
TEST(SerialPort, RegularFileIsRefused) {
    support::TempDir dir;
    support::write_text(dir / "plain", "x");
    EXPECT_FALSE(SerialPort::open((dir / "plain").string(), {}));
}

TEST(SerialPort, ReadTimesOutThenSeesUnplug) {
    support::PtyPair pair;
    auto station = SerialPort::open(pair.station_end(), PortSettings{.timeout = 30ms});
    ASSERT_TRUE(station) << station.error().text;
    std::uint8_t buf[16];
    auto idle = station->read(buf);
    ASSERT_FALSE(idle);
    EXPECT_TRUE(idle.error().timed_out());

    // A much longer timeout than the 30 ms above, so the next read has time to report the
    // unplugging as `disconnected` and not as another timeout.
    station->set_timeout(1000ms);
    pair.unplug();
    auto gone = station->read(buf);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().kind, ErrorKind::disconnected) << gone.error().text;
    // The port's path is gone with the device, so opening it again gives the same kind of error as
    // a port that never existed.
    auto reopen = SerialPort::open(pair.station_end(), {});
    ASSERT_FALSE(reopen);
    EXPECT_EQ(reopen.error().kind, ErrorKind::not_found);
}

TEST(SerialPortList, EnumerationSucceedsAndNamesEveryPort) {
    auto ports = platform::serial::list_ports();
    ASSERT_TRUE(ports) << ports.error().text;
    // With no ports on the machine the list is empty and the loop checks nothing; an empty list is
    // still a success.
    for (const auto& p : *ports) {
        EXPECT_FALSE(p.path.empty());
        if (p.transport != platform::serial::Transport::usb) {
            EXPECT_FALSE(p.vendor_id);
        }
    }
}

}  // namespace
