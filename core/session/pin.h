#pragma once
// PIN check of operator logins. The station server stores each operator's PIN as
// "pbkdf2_sha256$<iterations>$<salt>$<base64 key>" in operators.pin_hash; a login derives the
// key from the typed PIN with PBKDF2-HMAC-SHA256 (OpenSSL) and compares it in constant time.
//
// A malformed hash never matches. A hash asking for more than kMaxPinIterations iterations
// never matches either: the check runs on the caller's thread, and a pushed hash with billions
// of iterations would freeze every login for hours.

#include <cstdint>
#include <string_view>

namespace session {

inline constexpr std::uint64_t kMaxPinIterations = 10'000'000;

// True when `pin` (UTF-8, taken as it stands, not trimmed) matches `pin_hash` (surrounding
// white space ignored).
bool verify_pin(std::string_view pin, std::string_view pin_hash);

}  // namespace session
