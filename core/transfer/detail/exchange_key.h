#pragma once
// The envelope key comes from the build option MORVENKAST_EXCHANGE_KEY. Only the checksum
// code reads it; nothing prints, logs or stores it.

#include <string_view>

namespace transfer::detail {

std::string_view exchange_key();

}  // namespace transfer::detail
