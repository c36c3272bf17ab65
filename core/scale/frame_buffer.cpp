/*
 * Rebuilds frames from a byte stream. push appends to bytes_ and runs the one cutter that fits
 * framing_; the cutter copies complete frames out and erases what it has consumed, so an
 * unfinished tail waits at the front of bytes_ for the next push. take_pending hands out that tail
 * without looking at the framing.
 */
#include "core/scale/frame_buffer.h"

#include <algorithm>

namespace scale {
namespace {

bool is_line_end(std::uint8_t b) {
    return b == 0x0D || b == 0x0A;
}

}  // namespace

FrameBuffer::FrameBuffer(ScaleFraming framing) : framing_(framing) {
    bytes_.reserve(4096);
}

std::vector<Frame> FrameBuffer::push(std::span<const std::uint8_t> received) {
    if (received.size() > kMaxFrameBuffer) received = received.last(kMaxFrameBuffer);
    std::size_t total = bytes_.size() + received.size();
    // The oldest bytes give way: with 65000 held and 1000 received, 464 are dropped from the
    // front.
    if (total > kMaxFrameBuffer) {
        std::size_t excess = std::min(total - kMaxFrameBuffer, bytes_.size());
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(excess));
    }
    bytes_.insert(bytes_.end(), received.begin(), received.end());
    // Stamped on every push, even one that completes no frame.
    last_data_time_ = Clock::now();

    std::vector<Frame> out;
    switch (framing_) {
        case ScaleFraming::text_lines:
            cut_lines(out);
            break;
        case ScaleFraming::massak_100:
            cut_massak_100(out);
            break;
        case ScaleFraming::fixed_5:
            cut_fixed(out);
            break;
    }
    return out;
}

std::optional<Frame> FrameBuffer::take_pending() {
    if (bytes_.empty()) return std::nullopt;
    Frame frame;
    frame.swap(bytes_);
    // The swap left bytes_ with the fresh vector's storage, so the capacity is reserved again.
    bytes_.reserve(4096);
    return frame;
}

void FrameBuffer::cut_lines(std::vector<Frame>& out) {
    std::size_t start = 0;
    while (start < bytes_.size()) {
        auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(start);
        auto end = std::find_if(begin, bytes_.end(), is_line_end);
        if (end == bytes_.end()) break;
        // When CR ends one read and LF opens the next, end equals begin here and no empty frame
        // goes out.
        if (end != begin) out.emplace_back(begin, end);
        // Skip the terminator and any CR/LF after it: CR LF pairs and blank lines.
        auto next = std::find_if_not(end, bytes_.end(), is_line_end);
        start = static_cast<std::size_t>(next - bytes_.begin());
    }
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(start));
}

void FrameBuffer::cut_massak_100(std::vector<Frame>& out) {
    std::size_t start = 0;
    // start never passes the end of bytes_, so this unsigned subtraction cannot wrap.
    while (bytes_.size() - start > 2) {
        auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(start);
        auto header =
            std::search(begin, bytes_.end(), kMassak100Header.begin(), kMassak100Header.end());
        if (header == bytes_.end()) {
            // A header may be split between reads: keep the last two bytes.
            start = bytes_.size() - 2;
            break;
        }
        start = static_cast<std::size_t>(header - bytes_.begin());
        std::size_t left = bytes_.size() - start;
        // start is on the header now, so stopping keeps the partial frame while the noise before
        // it is erased below.
        if (left < 5) break;
        std::size_t length = static_cast<std::size_t>(bytes_[start + 3]) |
                             (static_cast<std::size_t>(bytes_[start + 4]) << 8);
        // The largest length let through, 65529, makes a frame of 65536 bytes, exactly
        // kMaxFrameBuffer; a longer one could never be completed.
        if (length == 0 || length >= 65530) {
            ++start;  // not a real header: search again from the next byte
            continue;
        }
        // Seven bytes surround the payload: three of header, two of length and two of checksum. A
        // length of 8 makes 15.
        std::size_t frame_length = length + 7;
        if (left < frame_length) break;
        auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(start);
        out.emplace_back(first, first + static_cast<std::ptrdiff_t>(frame_length));
        start += frame_length;
    }
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(start));
}

void FrameBuffer::cut_fixed(std::vector<Frame>& out) {
    std::size_t start = 0;
    // Records are cut by count alone from the oldest byte held: 12 bytes give two frames and leave
    // 2.
    while (bytes_.size() - start > 4) {
        auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(start);
        out.emplace_back(first, first + 5);
        start += 5;
    }
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(start));
}

}  // namespace scale
