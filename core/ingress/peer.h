#pragma once
// The ingress listener's peers are plain IP addresses of the platform layer; the sender checks
// compare them (an IPv4-mapped IPv6 address counts as the IPv4 address).

#include "platform/net/address.h"

#include <string>
#include <vector>

namespace ingress {

using PeerAddress = platform::net::IpAddress;
using platform::net::resolve_host;

}  // namespace ingress
