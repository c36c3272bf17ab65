#pragma once
// The station's blocking HTTP client for its station server (ping, report upload). Each call
// opens its own connection, so one client may be shared by any number of threads. Every
// connect, read and write waits at most the client's time-out. "https://" addresses are
// verified against the system's certificate store; a server that fails the check is not
// talked to.

#include "core/common/result.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace network {

struct HttpResponse {
    int status = 0;
    std::string body;
};

// An absolute http or https URL split into what a connection needs.
struct ParsedUrl {
    std::string scheme;  // "http" or "https"
    std::string host;    // IPv6 without brackets
    int port = 0;        // explicit, or 80/443
    std::string path;    // "/" when empty; query kept
};

// None for anything but a well-formed absolute http(s) URL (bad port, empty or malformed
// host, white space).
std::optional<ParsedUrl> parse_url(const std::string& url);

using QueryParams = std::vector<std::pair<std::string, std::string>>;
using Headers = std::vector<std::pair<std::string, std::string>>;

struct FilePart {
    std::string field;         // "file"
    std::string filename;      // "report.mkr"
    std::string content_type;  // "application/octet-stream"
    std::string bytes;
};

class HttpClient {
  public:
    explicit HttpClient(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

    std::chrono::milliseconds timeout() const { return timeout_; }

    // GET with form-encoded query parameters. A transport failure is an error; any HTTP
    // status is a response.
    common::Result<HttpResponse> get(const std::string& url, const QueryParams& query = {}) const;

    // POST of one multipart/form-data file part.
    common::Result<HttpResponse> post_file(const std::string& url, const FilePart& file,
                                           const Headers& headers = {}) const;

  private:
    std::chrono::milliseconds timeout_;
};

}  // namespace network
