/*
 * Checks data against a minisign signature with one public key. Preparation decodes the base64
 * wrapping of both text files and parses them into fixed-size arrays, without needing the data.
 * Verification then hashes the data and checks two Ed25519 signatures, one over the digest and one
 * over the first signature joined with its comment. Failures come back as error texts, to which
 * the outer functions add the stage that failed.
 */
#include "core/update/minisign.h"
#include "core/common/text.h"

#include "core/update/text.h"

#include "core/encoding/base64.h"

#include <sodium.h>

#include <algorithm>
#include <vector>

namespace update {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

bool sodium_ready() {
    // sodium_init is idempotent and thread-safe; 1 means it had already run.
    return sodium_init() >= 0;
}

// The views point into `text`, which must outlive them. A final newline adds no empty line, but
// blank lines in between are kept, so positions stay fixed: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (line.ends_with('\r')) line.remove_suffix(1);
        out.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return out;
}

// Reads exactly N bytes without checking the length of `bytes`; the parsers compare the decoded
// size first, which keeps each copy in bounds.
template <std::size_t N>
void copy_into(std::array<unsigned char, N>& out, std::string_view bytes) {
    std::copy_n(reinterpret_cast<const unsigned char*>(bytes.data()), N, out.begin());
}

}  // namespace

common::Result<std::string> decode_base64(std::string_view text) {
    auto bytes = encoding::base64_decode(text);
    if (!bytes) return common::fail("invalid base64");
    return std::string(bytes->begin(), bytes->end());
}

common::Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
    auto lines = lines_of(text);
    if (lines.size() < 2 || !lines[0].starts_with(kUntrusted)) {
        return common::fail("expected an untrusted comment line and a key line");
    }
    auto raw = decode_base64(common::trim_ascii_space(lines[1]));
    if (!raw) return common::fail("invalid encoding in the key line");
    // 2 bytes of algorithm, 8 of key id and 32 of Ed25519 key make 42; the offsets below rely on
    // this exact size.
    if (raw->size() != 42) return common::fail("invalid key length");
    if (raw->substr(0, 2) != "Ed") return common::fail("unsupported key algorithm");
    MinisignPublicKey key;
    copy_into(key.key_id, std::string_view(*raw).substr(2, 8));
    copy_into(key.key, std::string_view(*raw).substr(10, 32));
    return key;
}

common::Result<MinisignSignature> parse_minisign_signature(std::string_view text) {
    auto lines = lines_of(text);
    // Further lines are ignored, and the first line's comment is covered by neither signature.
    if (lines.size() < 4 || !lines[0].starts_with(kUntrusted)) {
        return common::fail(
            "expected four lines: comment, signature, trusted comment, global signature");
    }
    auto raw = decode_base64(common::trim_ascii_space(lines[1]));
    if (!raw) return common::fail("invalid encoding in the signature line");
    // 2 bytes of algorithm, 8 of key id and 64 of signature.
    if (raw->size() != 74) return common::fail("invalid signature length");
    std::string_view alg = std::string_view(*raw).substr(0, 2);
    // Both spellings parse, so that verify_minisign can refuse "Ed" with its own message about
    // legacy signatures.
    if (alg != "ED" && alg != "Ed") return common::fail("unsupported signature algorithm");
    if (!lines[2].starts_with(kTrusted)) return common::fail("missing trusted comment");
    auto global = decode_base64(common::trim_ascii_space(lines[3]));
    if (!global) return common::fail("invalid encoding in the global signature line");
    if (global->size() != 64) return common::fail("invalid global signature length");
    MinisignSignature sig;
    copy_into(sig.algorithm, alg);
    copy_into(sig.key_id, std::string_view(*raw).substr(2, 8));
    copy_into(sig.signature, std::string_view(*raw).substr(10, 64));
    // Kept without its prefix and otherwise untrimmed, because the global signature covers these
    // exact bytes; trimming a trailing space would make verification fail.
    sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
    copy_into(sig.global_signature, *global);
    return sig;
}

common::Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& sig,
                               std::string_view data) {
    if (!sodium_ready()) return common::fail("cryptography library failed to initialise");
    // "ED" marks a signature over a hash of the data, "Ed" one over the data itself. Only the
    // hashed form is checked below.
    if (sig.algorithm[0] != 'E' || sig.algorithm[1] != 'D') {
        return common::fail("legacy signatures are not accepted");
    }
    // The id is just a label that picks out a wrong key early with a clearer message; the proof is
    // in the signature checks that follow.
    if (sig.key_id != key.key_id) {
        return common::fail("signature key id does not match the public key");
    }
    // Unkeyed BLAKE2b at its full 64 bytes, the digest that minisign signs in hashed mode. A
    // shorter digest would match no signature.
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size(), nullptr, 0);
    if (crypto_sign_verify_detached(sig.signature.data(), digest, sizeof digest, key.key.data()) !=
        0) {
        return common::fail("signature does not match the data");
    }
    // Joins the 64 signature bytes and the comment, in the order they were signed. This ties the
    // comment to this signature: an edited comment passes the check above and fails here.
    std::string global(sig.signature.begin(), sig.signature.end());
    global += sig.trusted_comment;
    if (crypto_sign_verify_detached(sig.global_signature.data(),
                                    reinterpret_cast<const unsigned char*>(global.data()),
                                    global.size(), key.key.data()) != 0) {
        return common::fail("trusted comment signature does not match");
    }
    return common::ok();
}

// Each argument is the base64 of a whole minisign text file, whose key or signature line is base64
// again, hence a second decoding in the parsers. A caller can run this before loading large data
// and drop out early on a malformed key or signature.
common::Result<MinisignCheck> prepare_minisign_check(std::string_view signature_base64,
                                                     std::string_view public_key_base64) {
    auto key_bytes = decode_base64(public_key_base64);
    if (!key_bytes) return common::fail("decode public key", key_bytes.error());
    if (!common::is_valid_utf8(*key_bytes))
        return common::fail("public key encoding", "invalid UTF-8");
    // Whitespace around the signature's outer base64 is removed first; the public key is decoded
    // as given.
    auto sig_bytes = decode_base64(common::trim_unicode_space(signature_base64));
    if (!sig_bytes) return common::fail("decode signature", sig_bytes.error());
    if (!common::is_valid_utf8(*sig_bytes))
        return common::fail("signature encoding", "invalid UTF-8");
    auto key = parse_minisign_public_key(*key_bytes);
    if (!key) return common::fail("public key", key.error());
    auto sig = parse_minisign_signature(*sig_bytes);
    if (!sig) return common::fail("signature", sig.error());
    return MinisignCheck{*key, std::move(*sig)};
}

// Needs a check from prepare_minisign_check and the complete data in memory, since the digest is
// taken in one call.
common::Status verify_minisign_check(const MinisignCheck& check, std::string_view data) {
    if (auto ok = verify_minisign(check.key, check.signature, data); !ok) {
        return common::fail("signature verification failed", ok.error());
    }
    return common::ok();
}

}  // namespace update
