#include "core/printer/tcp/status_tally.h"

#include <algorithm>

namespace printer::tcp {

void StatusTally::take(std::string_view protocol, std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) {
        partial.push_back(b);
        if (protocol != "tspl") {
            if (b != 0x03 || ++partial_ends < 3) continue;
        }
        last = std::move(partial);
        partial.clear();
        partial_ends = 0;
        ++answers;
    }
}

bool StatusTally::stray() const {
    return std::any_of(partial.begin(), partial.end(), [](std::uint8_t b) {
        return b != '\t' && b != '\n' && b != '\f' && b != '\r' && b != ' ';
    });
}

}  // namespace printer::tcp
