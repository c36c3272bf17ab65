#pragma once
// A release feed on 127.0.0.1 for tests of the station's update client: plain HTTP, or HTTPS
// with a certificate made for the test (trusted only by a process that points SSL_CERT_FILE at
// it). Each path answers as the test sets it: a body with or without a declared length, a
// declared length that lies, an error status or a redirect.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace support {

struct FeedReply {
    int status = 200;
    std::string body;
    std::optional<std::string> location;           // sent with a 3xx status
    bool without_length = false;                   // chunked, no Content-Length
    std::optional<std::uint64_t> declared_length;  // Content-Length other than the body's
};

class UpdateFeed {
  public:
    // With `tls_folder` the feed speaks HTTPS with a fresh self-signed certificate for
    // 127.0.0.1 written there as "feed-cert.pem" (see certificate()).
    explicit UpdateFeed(const std::optional<std::filesystem::path>& tls_folder = std::nullopt);
    ~UpdateFeed();
    UpdateFeed(const UpdateFeed&) = delete;
    UpdateFeed& operator=(const UpdateFeed&) = delete;

    void serve(const std::string& path, FeedReply reply);
    // "http(s)://127.0.0.1:<port><path>"
    std::string url(const std::string& path) const;
    std::filesystem::path certificate() const;
    std::vector<std::string> requested() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace support
