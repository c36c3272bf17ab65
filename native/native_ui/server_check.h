#pragma once
// The server check of the station and server settings: where the station server is, whether it
// answers its ping as "online" and whether it still accepts this client's version. Reads the
// station info, "identity.json" and "printer-config.json"; stores nothing and emits nothing.
// Runs on a worker thread (one ping, bounded by the HTTP client's 3-second time-outs).

#include "core/common/result.h"
#include "native/native_ui/services.h"
#include "native/native_ui/station_state.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace native_ui {

// The version this client compares with the server's minimum.
inline constexpr std::string_view kClientVersion = "2.0.4";

inline constexpr char kServerAddressRefused[] =
    "Адрес сервера должен быть HTTP(S) URL, IP или host:port";

struct ServerCheck {
    StationInfo station;
    std::string server_address;  // normalised when it normalises, else as configured
    bool address_valid = false;  // an API base could be built
    bool online = false;
    bool compatible = true;
    std::string server_version;
    std::string min_client_version;
    std::string message;  // the incompatibility message, else empty
    std::uint64_t checked_at_ms = 0;
};

// The address without surrounding blanks, trailing "/" and a trailing "/api/v1", when it is an
// HTTP(S) URL, an IP or a host with an optional port and nothing else (no user, query,
// fragment or path). A scheme the operator did not type is not added.
std::optional<std::string> server_url_normalize(std::string_view text);

// "v2.1.0-beta" -> {2, 1, 0}; none when the first three dot-separated parts are not all
// decimal numbers.
std::optional<std::array<std::uint64_t, 3>> parse_version(std::string_view text);

enum class VersionOrder { below, not_below, not_comparable };
VersionOrder client_version_below(std::string_view minimum);

// Errors only from the station info ("production persisted state is not configured", ...);
// an unreachable server is an answer with `online` false.
common::Result<ServerCheck> sync_with_server(const ProductionServices& services);

}  // namespace native_ui
