/*
 * Splits text such as "(01)...(10)..." into application identifiers with their data and joins them
 * into the element string without parentheses. marker_at decides what counts as a marker, and both
 * the check for markers and the parser rely on it. The text given to the parser must begin with
 * "(". The first error ends parsing and is passed on unchanged, while empty text gives no groups
 * and an empty string.
 */
#include "native/native_raster/barcode.h"

#include <expected>

namespace native_raster {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Length of an AI marker starting at `pos` ("(" digits ")"), or 0.
std::size_t marker_at(std::string_view v, std::size_t pos) {
    if (pos >= v.size() || v[pos] != '(') return 0;
    std::size_t i = pos + 1;
    while (i < v.size() && i - pos - 1 < 5 && is_digit(v[i])) ++i;
    const std::size_t digits = i - pos - 1;
    // The scan takes up to five digits, so "(12345)" is seen as too long instead of passing as
    // four.
    if (digits < 2 || digits > 4 || i >= v.size() || v[i] != ')') return 0;
    return digits + 2;
}

// AIs whose data has a fixed length, so no separator has to end them.
bool predefined_length(std::string_view ai) {
    static constexpr std::string_view kFixed[] = {
        "00",  "01",   "02",   "11",   "12",   "13",   "15",   "16",   "17",   "20",   "402",
        "410", "411",  "412",  "413",  "414",  "415",  "416",  "417",  "422",  "424",  "425",
        "426", "7001", "8001", "8005", "8006", "8017", "8018", "8100", "8101", "8102", "8111"};
    for (std::string_view f : kFixed) {
        if (f == ai) return true;
    }
    // Covers the four-digit identifiers from 31xx to 36xx, such as 3102.
    if (ai.size() == 4 && ai[0] == '3' && ai[1] >= '1' && ai[1] <= '6') return true;
    return false;
}

}  // namespace

bool has_ai_marker(std::string_view value) {
    for (std::size_t i = value.find('('); i != std::string_view::npos; i = value.find('(', i + 1)) {
        if (marker_at(value, i) != 0) return true;
    }
    return false;
}

Result<std::vector<Gs1Group>> parse_gs1_groups(std::string_view value) {
    std::vector<Gs1Group> groups;
    std::size_t pos = 0;
    while (pos < value.size()) {
        // Every group starts at "(": the first by the caller's check, later ones because data
        // ends only at the next AI marker.
        const std::size_t close = value.find(')', pos + 1);
        if (close == std::string_view::npos) return common::fail("GS1 AI is missing ')'");
        const std::string_view ai = value.substr(pos + 1, close - pos - 1);
        bool digits = ai.size() >= 2 && ai.size() <= 4;
        for (char c : ai) digits = digits && is_digit(c);
        if (!digits) {
            return common::fail("invalid GS1 application identifier: " + std::string(ai));
        }
        std::size_t next = close + 1;
        while (next < value.size() && marker_at(value, next) == 0) ++next;
        // Parentheses that form no marker stay in the data: "(10)AB(1)C(21)7" gives 10 with
        // "AB(1)C" and 21 with "7".
        const std::string_view group_data = value.substr(close + 1, next - close - 1);
        // Happens when one marker directly follows another, as in "(01)(10)X", or when the text
        // ends after a marker.
        if (group_data.empty()) {
            return common::fail("GS1 application identifier " + std::string(ai) + " has no value");
        }
        groups.push_back({std::string(ai), std::string(group_data)});
        pos = next;
    }
    return groups;
}

std::string gs1_element_string(const std::vector<Gs1Group>& groups) {
    std::string out;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        out.append(groups[i].ai).append(groups[i].data);
        // The group separator tells a reader where data of open length ends. Groups 10 "AB" and 21
        // "7" become "10AB", the separator, then "217"; the last group needs none, as the text
        // ends there.
        if (i + 1 < groups.size() && !predefined_length(groups[i].ai)) out.push_back('\x1d');
    }
    return out;
}

Result<std::string> gs1_element_string(std::string_view value) {
    auto groups = parse_gs1_groups(value);
    if (!groups) return std::unexpected(groups.error());
    return gs1_element_string(*groups);
}

}  // namespace native_raster
