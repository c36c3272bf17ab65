/*
 * Checks the text helpers at byte level: UTF-8 repair, validation and decoding, trimming of white
 * space, and ASCII case changes. The inputs are written as byte escapes so that ill-formed
 * sequences reach the functions exactly as given. Repair and validation are tested together, since
 * they must agree on what is well formed.
 */
#include "core/common/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, LossyRepairReplacesEachMaximalIllFormedPartOnce) {
    // The UTF-8 bytes of U+FFFD, the replacement character.
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string in;
        std::string expected;
    };
    // A cut-off but so far valid prefix counts as one part: E2 82 before "A" gives one mark and
    // keeps the "A". In ED A0 80 the second byte is already outside the range allowed after ED, so
    // no prefix forms and each of the three bytes gets its own mark.
    const Case cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // four bytes
        {"a\xffz", "a" + r + "z"},                 // never a lead byte
        {"\xE2\x82"
         "A",
         r + "A"},                                         // cut short: one
        {"\xED\xA0\x80", r + r + r},                       // surrogate
        {"\xC0\x80", r + r},                               // overlong
        {"\xF4\x90\x80\x80", r + r + r + r},               // past U+10FFFF
        {"\xF0\x9F\x98", r},                               // truncated at the end
        {std::string("a\0b", 3), std::string("a\0b", 3)},  // NUL is valid
        {"\xC3\xA9\xff\xD0\x96\x80z\xfe",
         "\xC3\xA9" + r + "\xD0\x96" + r + "z" + r},  // runs between
    };
    for (const Case& c : cases) {
        EXPECT_EQ(common::utf8_lossy(c.in), c.expected);
        // Text is valid exactly when repair leaves it unchanged.
        EXPECT_EQ(common::is_valid_utf8(c.in), c.in == c.expected);
    }
}

TEST(Utf8, DecodesCodePointsAndRefusesIllFormedOnes) {
    EXPECT_EQ(common::decode_utf8("\xE2\x82\xAC", 0).code_point, U'\u20AC');
    EXPECT_EQ(common::decode_utf8("\xE2\x82\xAC", 0).length, 3u);
    EXPECT_EQ(common::decode_utf8("x\xF0\x9F\x98\x80", 1).code_point, U'\U0001F600');
    // A length of 0 reports failure, both for a sequence cut short and for a stray continuation
    // byte. A caller that advances by length has to check for it.
    EXPECT_EQ(common::decode_utf8("\xE2\x82", 0).length, 0u);
    EXPECT_EQ(common::decode_utf8("\x80", 0).length, 0u);
}

TEST(Trim, UnicodeAndAsciiSpaceAtBothEnds) {
    struct Case {
        std::string_view in, unicode, ascii;
    };
    // The two trims differ only on non-ASCII space. An ill-formed byte counts as content, so the
    // spaces inside the \xff pair stay.
    const Case cases[] = {
        {"  a b \t\n", "a b", "a b"},
        {"\xC2\xA0"
         "a\xE3\x80\x80",
         "a",
         "\xC2\xA0"
         "a\xE3\x80\x80"},  // NBSP, ideographic
        {"\v\f", "", ""},
        {"\xff a \xff", "\xff a \xff", "\xff a \xff"},  // ill-formed bytes are kept
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(common::trim_unicode_space(c.in), c.unicode);
        EXPECT_EQ(common::trim_ascii_space(c.in), c.ascii);
    }
}

TEST(AsciiCase, OnlyAsciiLettersChange) {
    // The bytes of the accented letter must pass through untouched, or the UTF-8 sequence would
    // break.
    EXPECT_EQ(common::ascii_lower("WebView-2 \xC3\x89"), "webview-2 \xC3\x89");
    EXPECT_EQ(common::ascii_upper("abc-\xC3\xA9"), "ABC-\xC3\xA9");
}

}  // namespace
