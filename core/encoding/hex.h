#pragma once
// Bytes as hexadecimal text, two lower-case digits per byte with no separator (digests,
// tokens, identifiers).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace encoding {

std::string lower_hex(std::span<const std::uint8_t> bytes);
std::string lower_hex(std::string_view bytes);

}  // namespace encoding
