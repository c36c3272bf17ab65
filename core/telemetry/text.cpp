#include "core/telemetry/text.h"

#include "core/common/text.h"

#include "core/transfer/texts.h"

#include <cctype>

namespace telemetry {

std::string sanitize_text(std::string_view text, std::size_t limit) {
    std::string valid = common::utf8_lossy(text);
    std::string out;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < valid.size() && kept < limit;) {
        auto lead = static_cast<unsigned char>(valid[i]);
        std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (lead != 0 && lead != '\n' && lead != '\r') {
            out.append(valid, i, n);
            ++kept;
        }
        i += n;
    }
    return out;
}

std::string normalize_level(std::string_view level) {
    while (!level.empty() && std::isspace(static_cast<unsigned char>(level.front()))) {
        level.remove_prefix(1);
    }
    while (!level.empty() && std::isspace(static_cast<unsigned char>(level.back()))) {
        level.remove_suffix(1);
    }
    std::string upper(level);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (upper == "WARN" || upper == "WARNING") return "WARNING";
    if (upper == "ERROR") return "ERROR";
    return "INFO";
}

std::string now_timestamp() {
    return transfer::current_timestamp_text();
}

}  // namespace telemetry
