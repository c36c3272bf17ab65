/*
 * Checks the content rules on bare symbology names and values, without building a label. The first
 * two tests call the rule functions directly. The last one reads a table of limits out of the
 * front end's source text and compares it with barcode_value_limit, so it needs the source tree at
 * run time and depends on how that table is laid out.
 */
#include "core/generator/rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>

namespace {

TEST(ContentRules, BarcodeNeedsBitmapWhenTheZplCommandCannotCarryTheValue) {
    struct Case {
        std::string symbology;
        std::string value;
        bool needs_bitmap;
    };
    // The rules differ by symbology: an underscore passes in code128 and not in datamatrix, while
    // a caret does the reverse. The value with U+0085 is cut into two literals because a hex
    // escape would otherwise take the b as one more digit.
    const Case cases[] = {
        {"code128", "", true},
        {"code128", "ABC-123 _x", false},
        {"code128", "A>B", true},
        {"code128", "A^B", true},
        {"code128", "A~B", true},
        {"code128", "Ä", true},
        {"code128", "A\tB", true},
        {"qrcode", "Молоко", false},
        {"qrcode",
         "a\xC2\x85"
         "b",
         true},  // U+0085 is a control character
        {"qrcode", "a\x7F", true},
        {"ean13", "4006381333931", false},
        {"ean8", "9638507A", true},
        {"upca", "03600029145 ", true},
        {"upce", "0123456", false},
        {"interleaved2of5", "12-34", true},
        {"code39", "AB-12 $%+./", false},
        {"code39", "ab", true},
        {"code39", "A*B", true},
        {"datamatrix", "a~b", true},
        {"datamatrix", "a_b", true},
        {"datamatrix", "a^b", false},
        {"pdf417", "anything ~_^", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(generator::barcode_needs_bitmap(c.symbology, c.value), c.needs_bitmap)
            << c.symbology << " " << c.value;
    }
    // An empty text has no character to object to, so this check passes it; the empty code128
    // value above is refused by barcode_needs_bitmap.
    EXPECT_TRUE(generator::is_code39_text(""));
    EXPECT_TRUE(generator::has_zpl_special_chars("a_"));
    EXPECT_FALSE(generator::has_zpl_special_chars("a^"));
}

TEST(ContentRules, Gs1ContentIsNeverNative) {
    struct Case {
        std::string symbology;
        std::string value;
        bool fails;
    };
    // The first three fail by symbology. The others depend on the value: digits in brackets count
    // when there are two or four of them, even in mid-value, but not one or five, and letters do
    // not count.
    const Case cases[] = {
        {"gs1-128", "0104600000000000", true},
        {"gs1qrcode", "x", true},
        {"databarexpandedstacked", "x", true},
        {"code128", "(01)04600000000000", true},
        {"code128", "X(3103)001250", true},
        {"code128", "(1)23 (12345)", false},
        {"qrcode", "(ab)", false},
        {"code128", "0104600000000000", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(generator::fails_gs1_rule(c.symbology, c.value), c.fails)
            << c.symbology << " " << c.value;
    }
}

}  // namespace

// The page draws its bitmaps with limits of its own, written in its own language: they must be
// the station's, or one station refuses a label the other prints.
TEST(ContentRules, ThePagesBarcodeLimitsAreTheStations) {
    const char* root = std::getenv("MORVENKAST_TEST_SOURCE_DIR");
    // Must stop the test here, since a std::string cannot be built from a null pointer.
    ASSERT_NE(root, nullptr) << "MORVENKAST_TEST_SOURCE_DIR is not set";
    const std::string path = std::string(root) + "/webview/frontend/src/print/raster/symbology.ts";
    std::ifstream file(path);
    ASSERT_TRUE(file) << "cannot read " << path;
    const std::string source{std::istreambuf_iterator<char>(file), {}};
    const auto begin = source.find("const VALUE_LIMITS");
    ASSERT_NE(begin, std::string::npos);
    const auto end = source.find("]);", begin);
    ASSERT_NE(end, std::string::npos);
    // Matches entries written as ['name', 12], with single quotes and one space. An entry laid out
    // otherwise is passed over here and shows up in the count at the end.
    const std::regex entry(R"(\['([a-z0-9-]+)', (\d+)\])");
    const std::string table = source.substr(begin, end - begin);
    int entries = 0;
    for (std::sregex_iterator it(table.begin(), table.end(), entry), last; it != last; ++it) {
        ++entries;
        const std::string symbology = (*it)[1];
        // Compared as an optional, so a symbology without a limit fails too.
        EXPECT_EQ(generator::barcode_value_limit(symbology),
                  std::optional<std::size_t>(std::stoul((*it)[2])))
            << symbology;
    }
    // Without this count a table that matched nothing would pass.
    EXPECT_EQ(entries, 14);
}
