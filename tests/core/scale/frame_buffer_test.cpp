#include "core/scale/frame_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using scale::Frame;
using scale::FrameBuffer;
using scale::ScaleFraming;

std::vector<std::uint8_t> frame_bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

std::vector<std::string> texts(const std::vector<Frame>& frames) {
    std::vector<std::string> out;
    for (const auto& f : frames) out.emplace_back(f.begin(), f.end());
    return out;
}

TEST(FrameBuffer, TextLinesSkipBlankLinesAndKeepTheUnfinishedOne) {
    FrameBuffer buffer(ScaleFraming::text_lines);
    auto frames = buffer.push(frame_bytes("1.0\r\n\r\n2.0\r3"));
    EXPECT_EQ(texts(frames), (std::vector<std::string>{"1.0", "2.0"}));
    EXPECT_EQ(buffer.size(), 1u);

    EXPECT_TRUE(buffer.push(frame_bytes(".5")).empty());  // a line split over reads waits
    EXPECT_EQ(texts(buffer.push(frame_bytes("\n"))), (std::vector<std::string>{"3.5"}));
    EXPECT_TRUE(buffer.empty());

    buffer.push(frame_bytes("12.345"));
    ASSERT_TRUE(buffer.last_data_time());
    auto pending = buffer.take_pending();
    ASSERT_TRUE(pending);
    EXPECT_EQ(std::string(pending->begin(), pending->end()), "12.345");
    EXPECT_FALSE(buffer.take_pending());
}

TEST(FrameBuffer, OverflowDropsExactlyTheExcessFromTheFront) {
    FrameBuffer buffer(ScaleFraming::text_lines);
    std::vector<std::uint8_t> old(65500);
    for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<std::uint8_t>('a' + i % 26);
    buffer.push(old);
    std::vector<std::uint8_t> more(100, 'z');
    buffer.push(more);
    ASSERT_EQ(buffer.size(), scale::kMaxFrameBuffer);
    auto all = *buffer.take_pending();
    // 65,600 bytes offered: the 64 oldest are gone.
    EXPECT_EQ(all.front(), old[64]);
    EXPECT_EQ(all.back(), 'z');

    // A single push larger than the limit keeps its newest bytes.
    std::vector<std::uint8_t> huge(70000, 'q');
    huge.back() = 'e';
    buffer.push(huge);
    EXPECT_EQ(buffer.size(), scale::kMaxFrameBuffer);
    EXPECT_EQ(buffer.take_pending()->back(), 'e');
}

std::vector<std::uint8_t> massak_record(std::uint16_t length) {
    std::vector<std::uint8_t> r = {0xF8, 0x55, 0xCE, static_cast<std::uint8_t>(length & 0xFF),
                                   static_cast<std::uint8_t>(length >> 8)};
    for (std::uint16_t i = 0; i < length + 2; ++i) r.push_back(static_cast<std::uint8_t>(i));
    return r;
}

TEST(FrameBuffer, MassaK100RecordsResynchroniseAndWaitForWholeRecord) {
    FrameBuffer buffer(ScaleFraming::massak_100);
    auto record = massak_record(9);
    std::vector<std::uint8_t> stream = {0x11, 0x22, 0x33};  // garbage first
    stream.insert(stream.end(), record.begin(), record.end());
    EXPECT_TRUE(buffer.push(std::span(stream).first(3 + 15)).empty());
    auto frames = buffer.push(std::span(stream).subspan(18));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], record);
    EXPECT_TRUE(buffer.empty());

    // A header with length 0 or 65530+ is not a record: skip one byte and search again.
    for (std::uint16_t bogus : {std::uint16_t{0}, std::uint16_t{65530}}) {
        FrameBuffer b(ScaleFraming::massak_100);
        std::vector<std::uint8_t> s = {0xF8, 0x55, 0xCE, static_cast<std::uint8_t>(bogus & 0xFF),
                                       static_cast<std::uint8_t>(bogus >> 8)};
        s.insert(s.end(), record.begin(), record.end());
        auto got = b.push(s);
        ASSERT_EQ(got.size(), 1u) << bogus;
        EXPECT_EQ(got[0], record);
    }

    FrameBuffer no_header(ScaleFraming::massak_100);
    std::vector<std::uint8_t> ten = {1, 2, 3, 4, 5, 6, 7, 8, 0xF8, 0x55};
    EXPECT_TRUE(no_header.push(ten).empty());
    EXPECT_EQ(no_header.size(), 2u);  // a header may be split between reads
    auto rest = massak_record(9);
    rest.erase(rest.begin(), rest.begin() + 2);
    auto joined = no_header.push(rest);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0], massak_record(9));
}

TEST(FrameBuffer, FixedRecordsOfFiveBytes) {
    FrameBuffer buffer(ScaleFraming::fixed_5);
    std::vector<std::uint8_t> twelve(12);
    for (int i = 0; i < 12; ++i) twelve[i] = static_cast<std::uint8_t>(i);
    auto frames = buffer.push(twelve);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], (Frame{5, 6, 7, 8, 9}));
    EXPECT_EQ(buffer.size(), 2u);
}

}  // namespace
