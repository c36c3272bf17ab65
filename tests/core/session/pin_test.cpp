/*
 * Checks session::verify_pin on hashes written as four fields split by "$": algorithm, iteration
 * count, salt and base64 key. One table pairs PINs with hashes and the expected answer, a second
 * holds hashes that must fail even for the right PIN, and the last test covers the upper bound on
 * the count. The tests share no state.
 */
#include "core/session/pin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Keys derived independently of this code base (Python's hashlib.pbkdf2_hmac).
TEST(VerifyPin, MatchesIndependentlyDerivedKeys) {
    struct Case {
        const char* pin;
        std::string hash;
        bool matches;
    };
    // The reference row: PIN 1234 with 1000 rounds. Several rows below vary just the PIN or the
    // way the count is written, so a wrong answer points at that one difference.
    const std::string k1234 =
        "pbkdf2_sha256$1000$saltsalt$5H+PyfD+NrL3f3614/3BySuQSLtJDQtIzZAv5KnpEKU=";
    const Case cases[] = {
        {"1234", k1234, true},
        {"1235", k1234, false},
        {"1234 ", k1234, false},              // the PIN is not trimmed
        {"1234", "  " + k1234 + "\n", true},  // the hash is
        {"1234", "pbkdf2_sha256$+1000$saltsalt$5H+PyfD+NrL3f3614/3BySuQSLtJDQtIzZAv5KnpEKU=", true},
        // Leading zeros do not change the count, however many there are.
        {"1234",
         "pbkdf2_sha256$00000001000$saltsalt$5H+PyfD+NrL3f3614/3BySuQSLtJDQtIzZAv5KnpEKU=", true},
        {"1234",
         "pbkdf2_sha256$+" + std::string(200, '0') +
             "1000$saltsalt$5H+PyfD+NrL3f3614/3BySuQSLtJDQtIzZAv5KnpEKU=",
         true},
        {"0000", "pbkdf2_sha256$1$NaCl$tGe1TEHg80/f7WZOS8CFvIdpjIdUUOKhAbg/KlaZWwo=", true},
        {"пин", "pbkdf2_sha256$10$соль$F+Vq+FoiHVLrGhHuzE7s00iyeEs=", true},  // 20-byte key
        {"", "pbkdf2_sha256$5$s$Odr79KytJKB4058dGAOkNjkxpVWy/RX2sGzXyckAQGU=", true},
        {"x", "pbkdf2_sha256$5$s$Odr79KytJKB4058dGAOkNjkxpVWy/RX2sGzXyckAQGU=", false},
        {"1234", "pbkdf2_sha256$100000$x$97Ijvo1e+uPxcUD3hMdpohfnD4+TvKDP6daEumx3wRw=", true},
    };
    for (const Case& c : cases) {
        // The streamed PIN and hash name the failing row, and EXPECT lets the remaining rows run.
        EXPECT_EQ(session::verify_pin(c.pin, c.hash), c.matches) << c.pin << " / " << c.hash;
    }
}

TEST(VerifyPin, MalformedHashesNeverMatch) {
    const char* key = "5H+PyfD+NrL3f3614/3BySuQSLtJDQtIzZAv5KnpEKU=";
    // Rows mostly break one field of a hash that matches 1234. 4294967296 is 2^32, one more than
    // 32 bits hold, and zeros in front must not hide that. In the row ending "KV=", V is 21
    // (010101) where U is 20 (010100): the extra bit lies in the two that a 32-byte key leaves
    // unused, so a lax decoder would yield the same key.
    const std::string bad[] = {
        std::string("pbkdf2_sha256$0$saltsalt$") + key,
        std::string("pbkdf2_sha256$-1$saltsalt$") + key,
        std::string("pbkdf2_sha256$abc$saltsalt$") + key,
        std::string("pbkdf2_sha256$4294967296$saltsalt$") + key,
        std::string("pbkdf2_sha256$0004294967296$saltsalt$") + key,
        std::string("pbkdf2_sha256$0000000000000$saltsalt$") + key,
        std::string("pbkdf2_sha256$+$saltsalt$") + key,
        std::string("pbkdf2_sha256$1000$$") + key,
        std::string("pbkdf2_sha256$1000$saltsalt$") + key + "$extra",
        std::string("pbkdf2_sha1$1000$saltsalt$") + key,
        "pbkdf2_sha256$1000$saltsalt$5H+PyfD+NrL3f3614/3BySuQSLtJDQtIzZAv5KnpEKU",   // "=" missing
        "pbkdf2_sha256$1000$saltsalt$5H+PyfD+NrL3f3614/3BySuQSLtJDQtIzZAv5KnpEKV=",  // bits set
        "pbkdf2_sha256$1000$saltsalt$5H+PyfD+NrL3f3614/3BySuQSLtJDQtIzZAv5Knp EKU=",
        "pbkdf2_sha256$1000$saltsalt$",
        "pbkdf2_sha256$1000$saltsalt$====",
        "",
    };
    for (const std::string& hash : bad) EXPECT_FALSE(session::verify_pin("1234", hash)) << hash;
}

// Hashes that would take hours to check are refused at once, whatever the PIN.
TEST(VerifyPin, RefusesIterationCountsAboveTenMillion) {
    // 10000001 is the first count over the bound; 4294967295 still fits 32 bits, so a range check
    // on the integer type alone would let it pass.
    EXPECT_FALSE(session::verify_pin(
        "1234", "pbkdf2_sha256$10000001$saltsalt$5H+PyfD+NrL3f3614/3BySuQSLtJDQtIzZAv5KnpEKU="));
    EXPECT_FALSE(session::verify_pin(
        "1234", "pbkdf2_sha256$4294967295$saltsalt$5H+PyfD+NrL3f3614/3BySuQSLtJDQtIzZAv5KnpEKU="));
}

}  // namespace
