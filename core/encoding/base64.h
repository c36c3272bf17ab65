#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding) for everything the station encodes or
// reads: print payloads, generated label streams, PIN hashes, update signatures and keys.
//
// Decoding accepts the canonical form only: whole groups of four, "=" only in the last group,
// no white space, no unused bits set; so two texts never decode to the same bytes. Errors name
// the first offending position: "invalid length <n> (must be a multiple of 4)", "invalid
// symbol at offset <i>", "invalid last symbol at offset <i>".

#include "core/common/result.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace encoding {

std::string base64_encode(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::string_view bytes);

common::Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace encoding
