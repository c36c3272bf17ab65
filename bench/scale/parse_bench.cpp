// Frames parsed per second for each protocol row, on a frame typical of that protocol.
#include "core/scale/frame_buffer.h"
#include "core/scale/parse.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Copies the characters without a terminating NUL, so the array holds just the text's own bytes.
std::vector<std::uint8_t> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// Builds the frame around a checksum computed at run time, so a changed body still gets a matching
// one. The CRC covers the body alone, not the five bytes in front of it, and goes in low byte
// first.
std::vector<std::uint8_t> massak_100_frame() {
    std::vector<std::uint8_t> body = {0x24, 0xC4, 0x09, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00};
    std::vector<std::uint8_t> f = {0xF8, 0x55, 0xCE, 0x09, 0x00};
    f.insert(f.end(), body.begin(), body.end());
    auto crc = scale::massak_crc16(body);
    f.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    f.push_back(static_cast<std::uint8_t>(crc >> 8));
    return f;
}

// Picks the frame by the protocol's id. An id not named here gets the plain text frame at the end,
// so a new table row runs without a change here but is measured on that frame.
std::vector<std::uint8_t> sample_frame(std::string_view id) {
    if (id == "cas_simple") return bytes("ST,GS,+  1.234kg");
    if (id == "mettler_sics") return bytes("S S      12.340 kg");
    if (id == "massak_100") return massak_100_frame();
    if (id == "massak_p1") return bytes("S +  1.250 kg");
    if (id == "massak_j") return {0x80, 0x00, 0xE8, 0x03, 0x00};
    if (id == "and_standard") return bytes("ST,+0012.50  g");
    if (id == "dibal_delta") return bytes("+001.234");
    if (id == "dini_argeo") return bytes("ST,GS,    1.250,kg");
    if (id == "ohaus" || id == "radwag" || id == "kern" || id == "sartorius_sbi") {
        return bytes("N     +    12.50 kg");
    }
    return bytes("S  001.250 kg");
}

void BM_ParseFrame(benchmark::State& state) {
    // The benchmark argument is the row's index in the protocol table, and the label puts the
    // row's id beside the figures.
    const auto& row = scale::protocol_table()[static_cast<std::size_t>(state.range(0))];
    auto frame = sample_frame(row.id);
    state.SetLabel(std::string(row.id));
    for (auto _ : state) {
        auto r = scale::parse_frame(row.parser_kind, frame);
        // Keeps the compiler from dropping the parse, whose result is otherwise unused.
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}
// Both ends are included, so this makes 20 runs on rows 0 to 19. The range has to follow the table
// when rows are added or removed.
BENCHMARK(BM_ParseFrame)->DenseRange(0, 19);

// Cutting text lines out of a stream that arrives in 64-byte reads.
void BM_FrameBufferTextLines(benchmark::State& state) {
    std::string stream;
    // Each line is 18 bytes, so 64 lines make 1152 bytes, or exactly 18 reads of 64. Most reads
    // end inside a line, yet the stream ends on a line end, so one pass leaves no partial line for
    // the next.
    for (int i = 0; i < 64; ++i) stream += "ST,GS,+  1.234kg\r\n";
    auto data = bytes(stream);
    scale::FrameBuffer buffer(scale::ScaleFraming::text_lines);
    std::size_t frames = 0;
    for (auto _ : state) {
        for (std::size_t at = 0; at < data.size(); at += 64) {
            auto piece = std::span(data).subspan(at, std::min<std::size_t>(64, data.size() - at));
            frames += buffer.push(piece).size();
        }
    }
    // Counts the frames that push handed back, not the reads, so the rate is in lines per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
}
BENCHMARK(BM_FrameBufferTextLines);

}  // namespace
