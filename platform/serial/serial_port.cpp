#include "platform/serial/serial.h"

// termios2 comes from the kernel headers; glibc's <termios.h> would clash with them, so this
// file speaks to the tty driver through ioctl only.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform::serial {
namespace {

using Clock = std::chrono::steady_clock;

io::IoResult<void> configure(int fd, const PortSettings& s) {
    struct termios2 tio {};
    if (::ioctl(fd, TCGETS2, &tio) != 0) return std::unexpected(io::from_errno(errno));
    // Raw mode: no line editing, no echo, no translation of CR/LF, no signals.
    tio.c_iflag &=
        ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = s.baud_rate;
    tio.c_ospeed = s.baud_rate;
    switch (s.data_bits) {
        case 5:
            tio.c_cflag |= CS5;
            break;
        case 6:
            tio.c_cflag |= CS6;
            break;
        case 7:
            tio.c_cflag |= CS7;
            break;
        default:
            tio.c_cflag |= CS8;
            break;
    }
    if (s.parity != Parity::none) {
        tio.c_cflag |= PARENB;
        tio.c_iflag |= INPCK;
        if (s.parity == Parity::odd) tio.c_cflag |= PARODD;
    }
    if (s.stop_bits == 2) tio.c_cflag |= CSTOPB;
    if (s.flow_control == FlowControl::hardware) tio.c_cflag |= CRTSCTS;
    if (s.flow_control == FlowControl::software) tio.c_iflag |= IXON | IXOFF;
    // Reads are paced by poll(); the driver returns whatever is there.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::ioctl(fd, TCSETS2, &tio) != 0) return std::unexpected(io::from_errno(errno));
    return {};
}

// Waits for `events` on fd until `deadline`; true when ready, false on time-out.
io::IoResult<short> wait_for(int fd, short events, Clock::time_point deadline) {
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() < 0) left = std::chrono::milliseconds(0);
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r > 0) return p.revents;
        if (r == 0) return short{0};
        if (errno != EINTR) return std::unexpected(io::from_errno(errno));
    }
}

io::IoResult<void> modem_line(int fd, int line, bool on) {
    int bits = line;
    if (::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) != 0) {
        return std::unexpected(io::from_errno(errno));
    }
    return {};
}

}  // namespace

io::IoResult<SerialPort> SerialPort::open(const std::string& path, const PortSettings& settings) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        if (err == EBUSY) {
            return io::io_fail(io::ErrorKind::access_denied,
                               "access denied: port is open in another program");
        }
        return std::unexpected(io::from_errno(err));
    }
    SerialPort port(fd, path, settings.timeout);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return io::io_fail(io::ErrorKind::access_denied,
                               "access denied: port is open in another program");
        }
        return std::unexpected(io::from_errno(errno));
    }
    // Not every device driver supports the exclusive flag; the lock above still holds.
    (void)::ioctl(fd, TIOCEXCL);
    if (::isatty(fd) != 1) {
        return io::io_fail(io::ErrorKind::other, "not a serial device");
    }
    if (auto r = configure(fd, settings); !r) return std::unexpected(r.error());
    return port;
}

SerialPort::SerialPort(SerialPort&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), timeout_(other.timeout_) {}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        timeout_ = other.timeout_;
    }
    return *this;
}

SerialPort::~SerialPort() {
    close();
}

void SerialPort::close() {
    if (fd_ >= 0) {
        (void)::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        fd_ = -1;
    }
}

io::IoResult<std::size_t> SerialPort::read(std::span<std::uint8_t> buffer) {
    if (buffer.empty()) return std::size_t{0};
    auto ready = wait_for(fd_, POLLIN, Clock::now() + timeout_);
    if (!ready) return std::unexpected(ready.error());
    if (*ready == 0) return io::io_fail(io::ErrorKind::timed_out, "serial read timed out");
    while (true) {
        ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n > 0) return static_cast<std::size_t>(n);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return std::unexpected(io::from_errno(errno));
        // Readable but nothing to read: the line was hung up (device unplugged, far end of a
        // pseudo-terminal gone), unless poll only woke for a stray event.
        if (*ready & (POLLHUP | POLLERR)) {
            return io::io_fail(io::ErrorKind::disconnected, "serial device disconnected");
        }
        return io::io_fail(io::ErrorKind::timed_out, "serial read timed out");
    }
}

io::IoResult<void> SerialPort::write_all(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return std::unexpected(io::from_errno(errno, done));
        if (n == 0)
            return io::io_fail(io::ErrorKind::other, "serial write accepted no bytes", done);
        auto ready = wait_for(fd_, POLLOUT, Clock::now() + timeout_);
        if (!ready) {
            auto e = ready.error();
            e.bytes_done = done;
            return std::unexpected(e);
        }
        if (*ready == 0)
            return io::io_fail(io::ErrorKind::timed_out, "serial write timed out", done);
        if ((*ready & POLLOUT) == 0 && (*ready & (POLLHUP | POLLERR))) {
            return io::io_fail(io::ErrorKind::disconnected, "serial device disconnected", done);
        }
    }
    return {};
}

io::IoResult<void> SerialPort::flush() {
    // TCSBRK with a non-zero argument is tcdrain(): wait until the output has been sent.
    while (::ioctl(fd_, TCSBRK, 1) != 0) {
        if (errno != EINTR) return std::unexpected(io::from_errno(errno));
    }
    return {};
}

io::IoResult<void> SerialPort::discard_input() {
    if (::ioctl(fd_, TCFLSH, TCIFLUSH) != 0) return std::unexpected(io::from_errno(errno));
    return {};
}

io::IoResult<void> SerialPort::set_dtr(bool on) {
    return modem_line(fd_, TIOCM_DTR, on);
}

io::IoResult<void> SerialPort::set_rts(bool on) {
    return modem_line(fd_, TIOCM_RTS, on);
}

}  // namespace platform::serial
