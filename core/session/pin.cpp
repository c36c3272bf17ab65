/*
 * Splits the stored hash at its dollar signs, checks each field before the costly derivation, then
 * derives a key as long as the stored one and compares the two. A field that a helper rejects and
 * a derivation that fails both end in a plain false, so the caller cannot tell a wrong PIN from a
 * malformed hash.
 */
#include "core/session/pin.h"

#include "core/encoding/base64.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <optional>
#include <string>
#include <vector>

namespace session {
namespace {

std::string_view trim(std::string_view s) {
    constexpr std::string_view ws = " \t\n\r\f\v";
    size_t first = s.find_first_not_of(ws);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(ws) - first + 1);
}

// One leading plus is accepted: "+1000" reads as 1000, while "", "+", "++5", "0" and "12a" give
// nothing.
std::optional<std::uint64_t> iteration_count(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
        // Leading zeros may be any number; a value past the limit stops before it can overflow.
        if (n > 4294967295u) return std::nullopt;
    }
    if (n < 1) return std::nullopt;
    return n;
}

// Base64 in its canonical form only (anything else is not a hash the server wrote), and not
// empty.
std::optional<std::vector<std::uint8_t>> decode_hash(std::string_view text) {
    auto bytes = encoding::base64_decode(text);
    // An empty key must be refused here: comparing zero bytes would succeed for every PIN.
    if (!bytes || bytes->empty()) return std::nullopt;
    return std::move(*bytes);
}

}  // namespace

bool verify_pin(std::string_view pin, std::string_view pin_hash) {
    std::string_view rest = trim(pin_hash);
    std::vector<std::string_view> parts;
    while (true) {
        size_t dollar = rest.find('$');
        parts.push_back(rest.substr(0, dollar));
        if (dollar == std::string_view::npos) break;
        rest.remove_prefix(dollar + 1);
    }
    if (parts.size() != 4 || parts[0] != "pbkdf2_sha256" || parts[2].empty()) return false;
    auto iterations = iteration_count(parts[1]);
    // Besides bounding the time, the limit keeps the count within int for the cast below;
    // iteration_count alone lets through values up to 4294967295.
    if (!iterations || *iterations > kMaxPinIterations) return false;
    auto expected = decode_hash(parts[3]);
    if (!expected) return false;

    std::vector<std::uint8_t> derived(expected->size());
    if (PKCS5_PBKDF2_HMAC(pin.data(), static_cast<int>(pin.size()),
                          reinterpret_cast<const unsigned char*>(parts[2].data()),
                          static_cast<int>(parts[2].size()), static_cast<int>(*iterations),
                          EVP_sha256(), static_cast<int>(derived.size()), derived.data()) != 1) {
        return false;
    }
    return CRYPTO_memcmp(derived.data(), expected->data(), derived.size()) == 0;
}

}  // namespace session
