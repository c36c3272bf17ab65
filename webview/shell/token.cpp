/*
 * Makes the launch token from OpenSSL's random bytes and checks a given text against it.
 */
#include "webview/shell/token.h"

#include "core/encoding/hex.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>

namespace shell {

common::Result<std::string> new_ipc_token() {
    std::array<unsigned char, 32> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        return common::fail("generate IPC token: random generator failed");
    }
    return encoding::lower_hex(bytes);
}

bool token_matches(std::string_view expected, std::string_view given) {
    // An empty expected token matches nothing, not even an empty text; CRYPTO_memcmp reads one
    // length from both, hence the size check.
    if (expected.empty() || expected.size() != given.size()) return false;
    return CRYPTO_memcmp(expected.data(), given.data(), expected.size()) == 0;
}

}  // namespace shell
