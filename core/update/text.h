#pragma once
// Small text rules of the update records and checks: hexadecimal digests compared without
// regard to letter case. UTF-8 and trimming rules come from core/common/text.h.

#include <string>
#include <string_view>

namespace update {

// Equal length and equal characters with ASCII letter case ignored.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

// Exactly 64 characters, each 0-9, a-f or A-F.
bool is_sha256_hex(std::string_view text);

std::string to_lower_hex(const unsigned char* bytes, std::size_t size);

}  // namespace update
