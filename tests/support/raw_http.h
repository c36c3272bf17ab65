#pragma once
// A bare TCP client for HTTP listeners under test: sends exactly the bytes a test gives
// (malformed heads, lying Content-Length, a body trickled slowly), from a chosen source
// address of this machine (127.0.0.2 plays "another machine"), and reads whatever comes back
// until the server closes.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace support {

struct RawReply {
    int status = 0;    // 0 when no status line arrived
    std::string head;  // status line and headers
    std::string body;
    bool reset = false;   // the connection was reset before the server closed it
    bool closed = false;  // the server closed its side
};

class RawHttpConnection {
  public:
    // Connects to 127.0.0.1:<port> from `source_ip`; fails the test when it cannot.
    explicit RawHttpConnection(std::uint16_t port, const std::string& source_ip = "127.0.0.1");
    ~RawHttpConnection();
    RawHttpConnection(const RawHttpConnection&) = delete;
    RawHttpConnection& operator=(const RawHttpConnection&) = delete;

    // Sends all bytes; answers false when the server stopped taking them.
    bool send(std::string_view bytes);
    void shutdown_write();
    // Reads until the server closes or `timeout` passes.
    RawReply read_reply(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  private:
    int fd_ = -1;
};

// One request, whole: send, then read the reply.
RawReply raw_request(std::uint16_t port, std::string_view bytes,
                     const std::string& source_ip = "127.0.0.1");

}  // namespace support
