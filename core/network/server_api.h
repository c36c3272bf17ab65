#pragma once
// The station's side of its station server's HTTP API: the API address built from the
// configured server address ("serverIp"), the ping that tells whether the server is online
// and which versions it declares, the two version rules, and the report upload address.
//
//   GET  <base>/stations/ping/?station_uuid=<uuid>
//        -> {"status": "online", "server_version"?: text, "min_client_version"?: text}
//   POST <base>/stations/upload_report/   multipart part "file" ("report.mkr"), header X-Lang
//        -> 2xx delivered, 5xx or no answer: retry later, anything else: rejected
//
// where <base> is "http://host:port/api/v1". Ping calls block for at most the client's
// time-outs; any thread.

#include "core/common/result.h"
#include "core/network/http_client.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace network {

struct ServerPing {
    std::optional<std::string> server_version;
    std::optional<std::string> min_client_version;
    std::optional<std::string> compatibility_message;
    bool connected = false;
    bool compatible = true;
};

struct CompatibilityCheck {
    bool compatible = true;
    std::optional<std::string> message;
};

inline constexpr std::uint16_t kDefaultServerPort = 8000;

// "http://<address>[:8000]/api/v1" (a scheme or a port in the address is kept, trailing "/"
// dropped); none for an empty address, one with white space, or one that does not make a URL.
std::optional<std::string> server_api_base(std::string_view server_address);

// <base>/stations/ping/ and <base>/stations/upload_report/.
std::optional<std::string> ping_url(std::string_view server_address);
std::optional<std::string> report_upload_url(std::string_view server_address);

// Never fails: no identifier, no usable address, a transport failure, an error status, a
// malformed answer or a server that is not "online" all give the disconnected result.
ServerPing ping_server(const HttpClient& client, std::string_view server_address,
                       const std::optional<std::string>& station_uuid,
                       std::string_view program_version);

// Incompatible only when both versions parse strictly and the program's is lower.
CompatibilityCheck check_min_client_version(std::string_view program_version,
                                            const std::optional<std::string>& min_version);

// Whether an application update may be installed against the known server version.
CompatibilityCheck check_server_compatibility(std::string_view update_version,
                                              const std::optional<std::string>& server_version);

// "v1.2.3" -> {1, 2, 3}; three decimal parts required (one "+" each allowed), more ignored.
std::optional<std::array<std::uint64_t, 3>> parse_version_strict(std::string_view text);
// Leading digits of each of the first three parts; missing or unreadable parts are 0.
std::array<std::uint64_t, 3> parse_version_lenient(std::string_view text);

// The server version last learned by a ping, for the update rule.
class ServerVersionSlot {
  public:
    void store(std::optional<std::string> version);
    std::optional<std::string> load() const;

  private:
    mutable std::mutex version_mutex_;
    std::optional<std::string> version_;
};

common::Status refresh_server_version(ServerVersionSlot& slot, std::optional<std::string> version);

enum class UploadOutcome { Delivered, RetryLater, Rejected };

// 2xx delivered; 5xx or a transport failure (none) retry later; any other status rejected.
UploadOutcome classify_upload(std::optional<int> status);

}  // namespace network
