#pragma once
// A port of 127.0.0.1 where nothing listens, for as long as the object lives: a socket is bound
// to it and never listens, so a connect is refused, and the kernel gives the port to no other
// program binding port 0 meanwhile. A port taken and given back may be another test's listener
// (a station's, a peer's) by the time the program under test connects to it. A listener of the
// test's own may take the port beside it and leave it refused again as it closes: the socket
// sets both SO_REUSEADDR (a station's listener sets that) and SO_REUSEPORT (httplib's servers
// set that alone).

#include <cstdint>

namespace support {

class RefusingPort {
  public:
    RefusingPort();  // fails the test when no port can be bound
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    std::uint16_t port() const { return port_; }

  private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace support
