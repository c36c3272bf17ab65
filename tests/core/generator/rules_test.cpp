#include "core/generator/rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ContentRules, BarcodeNeedsBitmapWhenTheZplCommandCannotCarryTheValue) {
    struct Case {
        std::string symbology;
        std::string value;
        bool needs_bitmap;
    };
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
