/*
 * Pins the exact bytes each raster encoder emits, using small bitmaps filled in by hand, so no
 * template is rendered. A test starts from an all-white label, sets bits (the high bit of a byte
 * is its leftmost dot, 1 is black) and compares the whole output or a telling piece of it. ZPL,
 * TSPL, EPL and CPCL go through the text helper, which reports a refusal itself. DPL and SBPL call
 * their own encoders, so their size limits can be checked on the returned error.
 */
#include "tests/native/native_raster/raster_fixture.h"

namespace native_raster::test {
namespace {

// Rows are padded up to whole bytes, so 5 dots still take one byte per row. Tests that index the
// bitmap directly rely on this stride.
RasterLabel blank(std::uint64_t w, std::uint64_t h) {
    RasterLabel l;
    l.width_dots = w;
    l.height_dots = h;
    l.bytes_per_row = (w + 7) / 8;
    l.bitmap.assign(l.bytes_per_row * h, 0);
    return l;
}

std::string encode(std::string_view protocol, const RasterLabel& l,
                   const Json& config = Json::object()) {
    auto out = encode_portable_raster(protocol, l, config);
    EXPECT_TRUE(out) << out.error().text;
    // A refusal has already been recorded as a failure; the empty string lets the caller's
    // comparison fail too instead of reading a result that isn't there.
    return out ? as_text(*out) : std::string();
}

TEST(PortableRaster, ZplBlankLabelIsOneCommaAndRepeats) {
    // 464 dots are 58 bytes a row, and 58 x 320 rows = 18560. The comma stands for a row of zeros
    // and each colon repeats the row above, hence 319 of them.
    const std::string expected = "^XA\n^PW464\n^LL320\n^PON\n^FO0,0^GFA,18560,18560,58," +
                                 std::string(",") + std::string(319, ':') + "^FS\n^XZ";
    EXPECT_EQ(encode("zpl", blank(464, 320)), expected);
    EXPECT_EQ(encode("  ZPL ", blank(464, 320)), expected);
    EXPECT_EQ(encode("image", blank(464, 320)), expected);
}

TEST(PortableRaster, ZplCompressesRowsAndAppendsOverlays) {
    RasterLabel l = blank(128, 3);
    // Row 0: 00 x10, FF, F0, 00 x4 -> g0IFO0; row 1 repeats; row 2 is all black.
    l.bitmap[10] = 0xFF;
    l.bitmap[11] = 0xF0;
    std::copy_n(l.bitmap.begin(), 16, l.bitmap.begin() + 16);
    std::fill_n(l.bitmap.begin() + 32, 16, 0xFF);
    l.overlay_commands = {"^FO1,2^BCN^FDa^FS\n", "^FO3,4^BCN^FDb^FS\n"};
    const std::string out = encode("zpl", l, Json{{"darkness", 30}, {"printSpeed", "4"}});
    // g0 is 20 zeros, IF three Fs and O0 nine zeros: 32 hex digits, one 16-byte row. The colon
    // repeats it and the exclamation mark fills the third row with Fs. Overlays follow the graphic
    // in their given order.
    EXPECT_EQ(out,
              "^XA\n^PW128\n^LL3\n^PON\n^MD30\n^PR4\n^FO0,0^GFA,48,48,16,g0IFO0:!^FS\n"
              "^FO1,2^BCN^FDa^FS\n^FO3,4^BCN^FDb^FS\n^XZ");
    EXPECT_NE(encode("zpl", l, Json{{"darkness", "12.5"}}).find("^MD12.5\n"), std::string::npos);
    // A numeric string is passed through as written, but one that isn't a number drops the command
    // rather than refusing the label.
    EXPECT_EQ(encode("zpl", l, Json{{"darkness", "dark"}}).find("^MD"), std::string::npos);
}

TEST(PortableRaster, ZplRunLettersCoverLongRuns) {
    // 240 bytes of 0x11 then 0x12: a run of 481 "1" characters.
    RasterLabel l = blank(1928, 1);
    std::fill_n(l.bitmap.begin(), 240, 0x11);
    l.bitmap[240] = 0x12;
    const std::string out = encode("zpl", l);
    // 481 ones: 'z' (400), 'j' (80), 'G' (1), the character, then the single "2".
    EXPECT_NE(out.find(",241,zjG12^FS"), std::string::npos) << out;
}

TEST(PortableRaster, TsplSettingsFollowTheConfiguration) {
    struct Case {
        Json config;
        std::string line;
    };
    // With no dpi configured, 464 dots give 58.06 mm, which is 464 / 203 x 25.4. Values out of
    // range are clamped, not refused. The line ending in each expectation matters: without it
    // "DENSITY 1" would also match "DENSITY 15".
    const Case cases[] = {
        {Json::object(), "SIZE 58.06 mm,40.04 mm\r\nGAP 2 mm,0 mm\r\nSPEED 4\r\nDENSITY 8\r\n"},
        {Json{{"darkness", 30}}, "DENSITY 15\r\n"},
        {Json{{"darkness", 1}}, "DENSITY 1\r\n"},
        {Json{{"printSpeed", 20}}, "SPEED 12\r\n"},
        {Json{{"gapMm", -1}}, "GAP 0 mm,0 mm\r\n"},
        {Json{{"gapMm", 2.5}}, "GAP 2.5 mm,0 mm\r\n"},
    };
    for (const auto& c : cases) {
        const std::string out = encode("tspl", blank(464, 320), c.config);
        EXPECT_NE(out.find(c.line), std::string::npos) << c.config.dump() << "\n"
                                                       << out.substr(0, 90);
    }
    RasterLabel l = blank(16, 2);
    l.bitmap = {0x80, 0x01, 0xFF, 0x00};
    EXPECT_EQ(encode("tspl", l),
              "SIZE 2.00 mm,0.25 mm\r\nGAP 2 mm,0 mm\r\nSPEED 4\r\nDENSITY 8\r\nCLS\r\n"
              "BITMAP 0,0,2,2,0," +
                  std::string("\x80\x01\xFF\x00", 4) + "\r\nPRINT 1,1\r\n");
}

TEST(PortableRaster, EplAndCpclFrames) {
    RasterLabel l = blank(16, 2);
    l.bitmap = {0x80, 0x01, 0xFF, 0x00};
    // The gap is converted to dots: 3 mm x 203 / 25.4 rounds to 24. The explicit length 4 keeps
    // the final zero byte, which a plain literal would lose.
    EXPECT_EQ(encode("epl", l, Json{{"gapMm", 3}}),
              "N\nq16\nQ2,24\nGW0,0,2,2," + std::string("\x80\x01\xFF\x00", 4) + "\nP1\n");
    EXPECT_EQ(encode("cpcl", l, Json{{"dpi", 300.4}}),
              "! 0 300 300 2 1\r\nPAGE-WIDTH 16\r\nEG 2 2 0 0 8001FF00\r\nFORM\r\nPRINT\r\n");
}

TEST(PortableRaster, DplBmpLayoutAndStableName) {
    RasterLabel l = blank(5, 2);
    l.bitmap = {0x80, 0x08};  // row 0: dot 0 black; row 1: dot 4 black
    auto out = encode_dpl_raster(l, Json{{"dpi", 203}});
    ASSERT_TRUE(out);
    const std::string s = as_text(*out);
    ASSERT_EQ(s.substr(0, 5), "\x02xDMK");
    const std::string name = s.substr(3, 10);
    // 13 bytes of prefix and name, a carriage return, then a 4-byte command, the name again and
    // another return make 29.
    EXPECT_EQ(s.substr(0, 29), "\x02xD" + name + "\r\x02IDb" + name + "\r");
    const std::size_t bmp = s.find("BM");
    ASSERT_NE(bmp, std::string::npos);
    auto u32 = [&](std::size_t off) {
        return std::uint32_t(std::uint8_t(s[bmp + off])) |
               std::uint32_t(std::uint8_t(s[bmp + off + 1])) << 8 |
               std::uint32_t(std::uint8_t(s[bmp + off + 2])) << 16 |
               std::uint32_t(std::uint8_t(s[bmp + off + 3])) << 24;
    };
    // 1078 is 14 + 40 bytes of headers plus a 256-entry palette of 4 bytes each. Pixels take a
    // byte each and rows are padded to a multiple of 4, so 5 dots become 8 bytes and two rows 16.
    EXPECT_EQ(u32(2), 1078u + 16u);
    EXPECT_EQ(u32(10), 1078u);
    EXPECT_EQ(u32(18), 5u);
    EXPECT_EQ(u32(22), 2u);
    EXPECT_EQ(u32(34), 16u);
    EXPECT_EQ(u32(38), 7992u);  // round(203 / 0.0254)
    const std::string pixels = s.substr(bmp + 1078, 16);
    // Bottom row first: row 1 (dot 4 black), then row 0 (dot 0 black); padding white.
    EXPECT_EQ(pixels,
              std::string("\xFF\xFF\xFF\xFF\x00\xFF\xFF\xFF\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 16));
    EXPECT_EQ(s.substr(bmp + 1094), "\r\x02L\rD11\r1Y1100000000000" + name + "\rQ0001\rE\r");
    EXPECT_EQ(as_text(*encode_dpl_raster(l, Json::object())).substr(0, 13), s.substr(0, 13))
        << "the same bitmap gets the same name";
    // Moves one black dot without changing the dimensions, so only the pixels can account for the
    // new name.
    l.bitmap[0] = 0x40;
    EXPECT_NE(as_text(*encode_dpl_raster(l, Json::object())).substr(0, 13), s.substr(0, 13));

    auto wide = encode_dpl_raster(blank(10000, 1), Json::object());
    ASSERT_FALSE(wide);
    EXPECT_EQ(wide.error().text, "DPL raster dimensions must be in 1..9999 dots");
    EXPECT_TRUE(encode_dpl_raster(blank(9999, 1), Json::object()));
    auto big = encode_dpl_raster(blank(9999, 1700), Json::object());
    // Both sides are within 9999 dots, so the size alone refuses this one: rows pad to 10000
    // bytes, and 1700 of them make 17,000,000.
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().text, "DPL BMP exceeds output limit");
}

TEST(PortableRaster, SbplBlocksAndBounds) {
    RasterLabel l = blank(8, 10);
    for (int r = 0; r < 10; ++r) l.bitmap[r] = static_cast<std::uint8_t>(r + 1);
    auto out = encode_sbpl_raster(l);
    ASSERT_TRUE(out);
    // Graphics go out in blocks of 8 rows, so 10 rows need two blocks and the second is filled up
    // with six zero bytes. The literal is split after the escape byte because a following A would
    // be read as another hex digit.
    EXPECT_EQ(as_text(*out),
              "\x1b"
              "A\x1b"
              "A100100008\x1b"
              "H0000\x1b"
              "V0000\x1b"
              "GH001002"
              "0102030405060708"
              "090A000000000000"
              "\x1bQ1\x1bZ");
    auto wide = encode_sbpl_raster(blank(7993, 1));
    // 7992 dots are 999 bytes, the most the three-digit width field holds; one more dot needs
    // 1000.
    ASSERT_FALSE(wide);
    EXPECT_EQ(wide.error().text, "SBPL raster dimensions exceed command bounds");
    EXPECT_TRUE(encode_sbpl_raster(blank(7992, 1)));
}

TEST(PortableRaster, RefusesUnknownProtocolAndBadConfig) {
    auto ipl = encode_portable_raster(" IPL ", blank(8, 1), Json::object());
    ASSERT_FALSE(ipl);
    // The message shows the name trimmed and in lower case, the same normalising that lets "  ZPL
    // " work.
    EXPECT_EQ(ipl.error().text, "unsupported portable raster protocol: ipl");
    auto config = encode_portable_raster("zpl", blank(8, 1), Json::array());
    ASSERT_FALSE(config);
    EXPECT_EQ(config.error().text, "printer config must be an object");
    // CPCL writes every byte as two hex digits: 9,000,000 dots are 2.25 MB of hex, fine;
    // the output ceiling catches a bitmap beyond what any label reaches.
    auto huge = encode_portable_raster("cpcl", blank(8, 8400000), Json::object());
    // 8,400,000 one-byte rows become 16,800,000 hex digits, just over the ceiling, though the
    // bitmap itself is only half that.
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error().text, "portable raster output must contain 1..16777216 bytes");
}

}  // namespace
}  // namespace native_raster::test
