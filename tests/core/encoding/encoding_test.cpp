/*
 * Checks Base64 in both directions and hexadecimal output against fixed texts. Decoding is strict:
 * a text is accepted only if it is the one canonical encoding of its bytes, and a refusal gives
 * the reason and, for a bad symbol, its offset.
 */
#include "core/encoding/base64.h"
#include "core/encoding/hex.h"

#include <gtest/gtest.h>

namespace {

// Lengths of one, two and three bytes give two, one and no padding signs. The last case adds bytes
// that need "/" and "+".
TEST(Base64, EncodesAndDecodesEveryPaddingLength) {
    struct Case {
        std::string bytes, text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {std::string("\xff\x00\xfe", 3), "/wD+"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encoding::base64_encode(c.bytes), c.text);
        auto decoded = encoding::base64_decode(c.text);
        ASSERT_TRUE(decoded) << c.text << ": " << decoded.error().text;
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c.bytes);
    }
}

TEST(Base64, RefusesEveryNonCanonicalText) {
    struct Case {
        const char* text;
        // The length is checked before the symbols. "Zh==" fails because "h" is 33, binary 100001:
        // a single byte uses only the top two of those bits, and the rest must be zero. "Zg=="
        // passes since "g" is 32, binary 100000.
        const char* error;
    } cases[] = {
        {"Zg=", "invalid length 3 (must be a multiple of 4)"},
        {"Zg", "invalid length 2 (must be a multiple of 4)"},
        {"Zm 9", "invalid symbol at offset 2"},
        {"Zg==Zm9v", "invalid symbol at offset 2"},  // padding before the last group
        {"Z===", "invalid symbol at offset 1"},
        {"Zm=v", "invalid symbol at offset 3"},
        {"Zh==", "invalid last symbol at offset 1"},  // unused bits set
        {"Zm9=", "invalid last symbol at offset 2"},
        {"Zm9v-_==", "invalid symbol at offset 4"},  // URL-safe alphabet
    };
    for (const auto& c : cases) {
        auto decoded = encoding::base64_decode(c.text);
        ASSERT_FALSE(decoded) << c.text;
        EXPECT_EQ(decoded.error().text, c.error) << c.text;
    }
}

TEST(Hex, WritesTwoLowerCaseDigitsPerByte) {
    // The explicit length is needed because the data starts with a NUL byte, which would otherwise
    // end the string at once.
    EXPECT_EQ(encoding::lower_hex(std::string_view("\x00\x0f\xa0\xff", 4)), "000fa0ff");
    EXPECT_EQ(encoding::lower_hex(std::string_view()), "");
}

}  // namespace
