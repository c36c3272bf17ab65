#pragma once
// Overrides of the station's fixed network ports and discovery targets, for tests that run
// several stations side by side on one machine and must not broadcast onto a real network,
// and of the printers' fail-fast hold, for tests that must not race it.
// Unset variables leave the station's own values (ingress 5556, discovery 5555, broadcast,
// a 5 s hold).
//   MORVENKAST_INGRESS_PORT          port of the HTTP listener (0: any free port)
//   MORVENKAST_DISCOVERY_PORT        UDP port of discovery (0: any free port)
//   MORVENKAST_DISCOVERY_TARGETS     "none", or "ip:port[,ip:port...]" to announce to
//   MORVENKAST_PRINTER_FAIL_FAST_MS  milliseconds a printer is refused after a failed send
// A value that cannot be read is ignored, so a typo never changes where a station listens.

#include "core/network/network.h"
#include "core/station/station.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace station {

struct TestOverrides {
    std::optional<std::uint16_t> ingress_port;
    std::optional<std::uint16_t> discovery_port;
    std::optional<std::vector<network::UdpTarget>> discovery_targets;
    std::optional<std::chrono::milliseconds> printer_fail_fast_hold;
};

TestOverrides read_test_overrides();

// Reads the variables and sets the ports and targets they give in `options`.
void apply_test_overrides(StationOptions& options);

}  // namespace station
