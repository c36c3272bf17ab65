#include "core/scale/parse.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using scale::ScaleParserKind;
using K = ScaleParserKind;

constexpr double kLb = 0.45359237;
constexpr double kOz = 0.028349523125;

struct Expected {
    double weight;
    bool stable;
    bool marked_unstable;
};

struct Case {
    K kind;
    std::string frame;
    std::optional<Expected> expected;
};

std::vector<std::uint8_t> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

void check(const Case& c) {
    auto r = scale::parse_frame(c.kind, bytes(c.frame));
    SCOPED_TRACE("kind " + std::to_string(static_cast<int>(c.kind)) + " frame '" + c.frame + "'");
    ASSERT_EQ(r.has_value(), c.expected.has_value());
    if (!r) return;
    EXPECT_NEAR(r->weight, c.expected->weight, 1e-12);
    EXPECT_EQ(r->unit, "kg");
    EXPECT_EQ(r->stable, c.expected->stable);
    EXPECT_EQ(r->marked_unstable, c.expected->marked_unstable);
    EXPECT_FALSE(r->tare);
}

TEST(ParseFrame, TextProtocolVectors) {
    const Case cases[] = {
        // CAS
        {K::cas, "ST,GS,+1.234kg", Expected{1.234, true, false}},
        {K::cas, "US,GS,-0.500kg", Expected{-0.5, false, true}},
        {K::cas, "ST,GS,1234kg", std::nullopt},
        {K::cas, "ST,GS,|1.000kg", Expected{1.0, true, false}},
        {K::cas, "ST,GS,+1.500lb", Expected{1.5 * kLb, true, false}},
        {K::cas, "ST,NT,+250.0g", Expected{0.25, true, false}},
        {K::cas, "ST,GS,+3.000pcs", std::nullopt},
        // Mettler Toledo SICS
        {K::mettler_sics, "S S 12.340 kg", Expected{12.34, true, false}},
        {K::mettler_sics, "S D 12.340 kg", Expected{12.34, false, true}},
        {K::mettler_sics, "  S   S   -500.0   g ", Expected{-0.5, true, false}},
        {K::mettler_sics, "S S 1.000", Expected{1.0, true, false}},
        {K::mettler_sics, "S I", std::nullopt},
        {K::mettler_sics, "S I 1.000 kg", std::nullopt},
        {K::mettler_sics, "S S 1.000 N", std::nullopt},
        {K::mettler_sics, "S S abc kg", std::nullopt},
        // Massa-K protocol 1, with its fallback when no status letter precedes the number
        {K::massak_p1, "S +1.250 kg", Expected{1.25, true, false}},
        {K::massak_p1, "U -1.250 kg", Expected{-1.25, false, true}},
        {K::massak_p1, "? 0.750", Expected{0.75, false, true}},
        {K::massak_p1, "xx -1.250", Expected{-1.25, false, false}},
        {K::massak_p1, "S x -1.250", Expected{-1.25, true, false}},
        {K::massak_p1, "S 2.000 lb", Expected{2.0 * kLb, true, false}},
        {K::massak_p1, "S 2.000 pcs", std::nullopt},
        // Generic, Massa-K Lite and Shtrih-M keep the sign
        {K::generic, "-1.250", Expected{-1.25, false, false}},
        {K::massak_lite, "-1.250", Expected{-1.25, false, false}},
        {K::shtrih_m, "W: -0.125 S", Expected{-0.125, false, false}},
        {K::generic, "12", std::nullopt},
        // Massa-K A/TB
        {K::massak_astb, "S +1.500 kg", Expected{1.5, true, false}},
        {K::massak_astb, "-0.250", Expected{-0.25, false, false}},
        {K::massak_astb, "1500.0 g", Expected{1.5, false, false}},
        {K::massak_astb, "1.500 KG", Expected{1.5, false, false}},
        {K::massak_astb, "1.000 lb", Expected{kLb, false, false}},
        {K::massak_astb, "1.500 S", Expected{1.5, true, false}},
        {K::massak_astb, "1.000 N", Expected{1.0, false, false}},
        {K::massak_astb, "1.000 pcs", std::nullopt},
        // Massa-K continuous and text P, Mertech: stable when the line holds an S
        {K::massak_cont, "S -2.000", Expected{-2.0, true, false}},
        {K::massak_astbp, "-2.000", Expected{-2.0, false, false}},
        {K::mertech, "-1.250 S", Expected{-1.25, true, false}},
        {K::mertech, "1.250", Expected{1.25, false, false}},
        // A&D
        {K::and_standard, "ST,+0012.50 g", Expected{0.0125, true, false}},
        {K::and_standard, "OL,+9999.99 kg", std::nullopt},
        {K::and_standard, "QT,+5.00 lb", Expected{5.0 * kLb, false, false}},
        {K::and_standard, "US,-0001.00 kg", Expected{-1.0, false, true}},
        {K::and_standard, "ST,+0001.00", Expected{1.0, true, false}},
        {K::and_standard, "ST,+0001.00 PC", std::nullopt},
        // Dibal: the number must carry its sign
        {K::dibal, "+1.234", Expected{1.234, true, false}},
        {K::dibal, "-0.100", Expected{-0.1, true, false}},
        {K::dibal, "1.234", std::nullopt},
        // OHAUS, Sartorius, RADWAG, KERN
        {K::common_ascii, "12.50 oz", Expected{12.5 * kOz, false, false}},
        {K::common_ascii, "1500.0 g", Expected{1.5, false, false}},
        {K::common_ascii, "SI ?   -3.20 kg", Expected{-3.2, false, false}},
        {K::common_ascii, "N     +    12.5 ct", Expected{0.0025, false, false}},
        {K::common_ascii, "   2.00 lb", Expected{2.0 * kLb, false, false}},
        {K::common_ascii, "   2.00", Expected{2.0, false, false}},
        {K::common_ascii, "   1.234 N", Expected{1.234, false, false}},
        {K::common_ascii, "   2.00 pcs", std::nullopt},
        // Dini Argeo
        {K::dini_argeo, "ST,GS,-12,kg", Expected{-12.0, true, false}},
        {K::dini_argeo, "US,NT,1500,g", Expected{1.5, false, true}},
        {K::dini_argeo, "ST,GS,  0.750,", Expected{0.75, true, false}},
        {K::dini_argeo, "OL,GS,0.000,kg", std::nullopt},
        {K::dini_argeo, "ST,GS,1.5,pcs", std::nullopt},
        // The simulator protocol reads nothing from a line
        {K::simulator, "ST,GS,+1.000kg", std::nullopt},
        // Broken UTF-8 from line noise does not stop the rest of the line being read
        {K::cas, "\xff\xfeST,GS,+1.234kg", Expected{1.234, true, false}},
        {K::generic, "W\xC3\x28 2.500", Expected{2.5, false, false}},
    };
    for (const auto& c : cases) check(c);
}

std::vector<std::uint8_t> massak_100_frame(std::int32_t grams, std::uint8_t stable) {
    std::vector<std::uint8_t> body = {0x24};
    auto w = static_cast<std::uint32_t>(grams);
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    body.insert(body.end(), {0x01, stable, 0x00, 0x00});
    std::vector<std::uint8_t> frame = {0xF8, 0x55, 0xCE, static_cast<std::uint8_t>(body.size()),
                                       0x00};
    frame.insert(frame.end(), body.begin(), body.end());
    std::uint16_t crc = scale::massak_crc16(body);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

TEST(ParseFrame, MassaK100ReadsWeightAndRefusesBadChecksum) {
    auto frame = massak_100_frame(2500, 1);
    ASSERT_EQ(frame.size(), 16u);
    auto r = scale::parse_frame_checked(K::massak_100, frame);
    ASSERT_TRUE(r.reading);
    EXPECT_DOUBLE_EQ(r.reading->weight, 2.5);
    EXPECT_TRUE(r.reading->stable);
    EXPECT_FALSE(r.bad_checksum);

    auto negative = scale::parse_frame(K::massak_100, massak_100_frame(-1500, 0));
    ASSERT_TRUE(negative);
    EXPECT_DOUBLE_EQ(negative->weight, -1.5);
    EXPECT_FALSE(negative->stable);
    EXPECT_TRUE(negative->marked_unstable);

    // Noise before the header is skipped.
    std::vector<std::uint8_t> noisy = {0x00, 0x13};
    noisy.insert(noisy.end(), frame.begin(), frame.end());
    EXPECT_TRUE(scale::parse_frame(K::massak_100, noisy));

    auto corrupt = frame;
    corrupt[7] ^= 0x01;  // one bit of the weight flipped on the line
    auto bad = scale::parse_frame_checked(K::massak_100, corrupt);
    EXPECT_FALSE(bad.reading);
    EXPECT_TRUE(bad.bad_checksum);

    std::vector<std::uint8_t> short_frame(frame.begin(), frame.begin() + 13);
    auto cut = scale::parse_frame_checked(K::massak_100, short_frame);
    EXPECT_FALSE(cut.reading);
    EXPECT_FALSE(cut.bad_checksum);
}

TEST(ParseFrame, MassaKCrcMatchesTerminalForSingleByteBody) {
    // The terminal's weight request F8 55 CE 01 00 23 23 00 carries 0x0023 for body 23.
    const std::uint8_t body[] = {0x23};
    EXPECT_EQ(scale::massak_crc16(body), 0x0023);
}

TEST(ParseFrame, MassaKJRecords) {
    struct J {
        std::vector<std::uint8_t> frame;
        std::optional<Expected> expected;
    } cases[] = {
        {{0xC0, 0x00, 0xE8, 0x03, 0x00}, Expected{-1.0, true, false}},
        {{0x00, 0x00, 0xE8, 0x03, 0x00}, Expected{1.0, false, true}},
        {{0x80, 0x00, 0x18, 0xFC, 0x00}, Expected{-1.0, true, false}},
        {{0x80, 0x00, 0xE8, 0x03}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto r = scale::parse_frame(K::massak_j, c.frame);
        ASSERT_EQ(r.has_value(), c.expected.has_value());
        if (!r) continue;
        EXPECT_DOUBLE_EQ(r->weight, c.expected->weight);
        EXPECT_EQ(r->stable, c.expected->stable);
        EXPECT_EQ(r->marked_unstable, c.expected->marked_unstable);
    }
}

TEST(ParseSignedWeight, SignAndNumberRules) {
    EXPECT_EQ(scale::parse_signed_weight("-", "1.5"), -1.5);
    EXPECT_EQ(scale::parse_signed_weight("|", "1.5"), 1.5);
    EXPECT_EQ(scale::parse_signed_weight("", "0012.50"), 12.5);
    EXPECT_FALSE(scale::parse_signed_weight("", "1e999"));
    EXPECT_FALSE(scale::parse_signed_weight("", "nan"));
    EXPECT_FALSE(scale::parse_signed_weight("", "1.2.3"));
    EXPECT_FALSE(scale::parse_signed_weight("-", "-1.0"));
}

}  // namespace
