#pragma once
// A test program in a network namespace of its own: its loopback interface up and the given IPv4
// addresses added to it, so that a test can play other hosts of the plant's network (a neighbour
// the station refuses, which reaches the station from an address that is not this machine's
// loopback) and give a station under test its real ports, meeting no other program on the
// machine. The station programs a test starts share the namespace.

#include <optional>
#include <string>
#include <vector>

namespace support {

// Call in main() before any thread starts: moves the process into a fresh network namespace
// (as root, or inside a user namespace of its own where the system allows one) with `addresses`
// on its loopback. Returns why that cannot be done here, for a skip with exit code 77.
std::optional<std::string> enter_private_network(const std::vector<std::string>& addresses);

// Runs the test program's tests in such a namespace; 77 when they cannot run.
int private_network_test_main(int argc, char** argv, const std::vector<std::string>& addresses);

}  // namespace support
