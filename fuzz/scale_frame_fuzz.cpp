// Bytes from a serial scale: the first input byte picks the protocol, the rest is what the
// line delivered; the frame cutter runs first, then each frame goes through the parser.
#include "core/scale/frame_buffer.h"
#include "core/scale/parse.h"
#include "core/scale/protocols.h"
#include "fuzz/fuzz_support.h"

#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    auto protocols = scale::protocol_table();
    const auto& protocol = protocols[data[0] % protocols.size()];
    std::span<const std::uint8_t> received(data + 1, size - 1);

    // Unframed, as the decimal fallback sees a frame too.
    (void)scale::parse_frame_checked(protocol.parser_kind, received);

    scale::FrameBuffer buffer(protocol.framing);
    // Two reads, so frames split across reads are exercised as well.
    auto half = received.size() / 2;
    for (auto part : {received.first(half), received.subspan(half)}) {
        for (const auto& frame : buffer.push(part)) {
            (void)scale::parse_frame_checked(protocol.parser_kind, frame);
        }
    }
    if (auto rest = buffer.take_pending())
        (void)scale::parse_frame_checked(protocol.parser_kind, *rest);
    return 0;
}
