#pragma once
// minisign signatures (Ed25519 through libsodium), usable on its own by any updater of the
// system: the native station's packages and the web-view program's installer downloads.
// Only pre-hashed signatures ("ED": Ed25519 over the BLAKE2b-512 digest of the data) are
// accepted; a legacy signature over the raw data is refused. The key id in the signature
// must be the key's, and the global signature over the signature and its trusted comment
// must verify too, so neither the data nor the trusted comment can be altered.

#include "core/common/result.h"

#include <array>
#include <string>
#include <string_view>

namespace update {

struct MinisignPublicKey {
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 32> key{};
};

struct MinisignSignature {
    std::array<unsigned char, 2> algorithm{};
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 64> signature{};
    std::string trusted_comment;
    std::array<unsigned char, 64> global_signature{};
};

// Standard Base64 (RFC 4648 alphabet, "=" padding required); "invalid base64" otherwise.
common::Result<std::string> decode_base64(std::string_view text);

// The text of a minisign public-key file: an "untrusted comment:" line, then the key line.
common::Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text);

// The text of a minisign signature file: untrusted comment, signature, trusted comment and
// global signature lines.
common::Result<MinisignSignature> parse_minisign_signature(std::string_view text);

// The verifier's own texts ("legacy signatures are not accepted", "signature key id does not
// match the public key", "signature does not match the data", "trusted comment signature does
// not match").
common::Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                               std::string_view data);

// A signature and key both given as Base64 of their files' UTF-8 text, decoded and parsed
// ahead of reading the data. Errors: "decode public key: ", "public key encoding: ",
// "decode signature: ", "signature encoding: ", "public key: ", "signature: " + cause.
struct MinisignCheck {
    MinisignPublicKey key;
    MinisignSignature signature;
};
common::Result<MinisignCheck> prepare_minisign_check(std::string_view signature_base64,
                                                     std::string_view public_key_base64);

// "signature verification failed: " + the verifier's text.
common::Status verify_minisign_check(const MinisignCheck& check, std::string_view data);

}  // namespace update
