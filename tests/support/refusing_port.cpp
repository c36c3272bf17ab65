/*
 * Holds a socket bound through bound_loopback_socket() until destruction, and with it the port; a
 * failed bind fails the test.
 */
#include "tests/support/refusing_port.h"

#include "tests/support/loopback_server.h"

#include <unistd.h>

#include <gtest/gtest.h>

namespace support {

RefusingPort::RefusingPort() {
    fd_ = bound_loopback_socket(port_, true);
    if (fd_ < 0) ADD_FAILURE() << "cannot bind a port on 127.0.0.1";
}

RefusingPort::~RefusingPort() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace support
