#pragma once
// A station server on 127.0.0.1 for tests of the station's side of its API: it answers the
// ping and the report upload as the test sets them and records every request it got.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace support {

class FakeStationServer {
  public:
    struct Request {
        std::string method;
        std::string path;
        std::string station_uuid;  // query parameter of the ping
        std::string lang;          // X-Lang header
        std::string file_name;     // multipart part "file"
        std::string file_content;
    };

    FakeStationServer();  // listening on a free port when it returns
    // On that port of 127.0.0.1 (a station's default server address); port() is 0 when the
    // port is taken.
    explicit FakeStationServer(std::uint16_t port);
    ~FakeStationServer();
    FakeStationServer(const FakeStationServer&) = delete;
    FakeStationServer& operator=(const FakeStationServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

    void set_ping_reply(int status, std::string body);
    void set_upload_status(int status);
    // Statuses for the next uploads, one each in this order; then set_upload_status's again.
    void queue_upload_statuses(std::vector<int> statuses);
    std::vector<Request> requests() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::uint16_t port_ = 0;
};

}  // namespace support
