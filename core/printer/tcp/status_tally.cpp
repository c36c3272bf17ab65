#include "core/printer/tcp/status_tally.h"

#include <algorithm>

namespace printer::tcp {

void StatusTally::take(std::string_view protocol, std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) {
        partial.push_back(b);
        if (protocol != "tspl") {
            if (b != 0x03 || ++partial_ends < 3) continue;
        }
        previous = std::move(last);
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

Bytes StatusTally::answer(std::string_view protocol) const {
    Bytes all = protocol == "tspl" ? previous : Bytes{};
    all.insert(all.end(), last.begin(), last.end());
    if (stray()) all.insert(all.end(), partial.begin(), partial.end());
    return all;
}

}  // namespace printer::tcp
