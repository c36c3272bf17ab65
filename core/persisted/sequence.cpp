/*
 * Allocates the next unit, box or pallet number. The station number, the configured length and the
 * stored counter are read first, then the raised counter is written, and only then is the number
 * put together and returned. The sequence lock is held throughout, so two callers cannot take the
 * same counter value. Because the write comes first, a number that is lost afterwards leaves a gap
 * instead of being given out twice.
 */
#include "core/persisted/identity.h"
#include "core/persisted/json_files.h"
#include "core/persisted/numbering_config.h"

#include <cstdint>
#include <limits>
#include <mutex>

namespace persisted {
namespace {

constexpr std::int64_t kDefaultLength = 13;
constexpr std::int64_t kMaxLength = 4096;

// Counts UTF-8 characters by skipping continuation bytes (binary 10xxxxxx), so a two-byte letter
// counts as one.
std::int64_t char_count(std::string_view s) {
    std::int64_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Pads on the left and never cuts: "7" at width 2 gives "07", while 123456 at width 5 keeps its
// six digits.
std::string zero_filled(std::string s, std::int64_t width) {
    std::int64_t chars = char_count(s);
    if (chars < width) s.insert(0, static_cast<size_t>(width - chars), '0');
    return s;
}

// The kind's non-zero integer "length" (negatives included), else 13.
common::Result<std::int64_t> sequence_length(const json::Json& numbering, const std::string& kind) {
    auto entry = numbering.find(kind);
    if (entry == numbering.end() || !entry->is_object()) return kDefaultLength;
    auto length = entry->find("length");
    if (length == entry->end() || !json::is_integer(*length)) return kDefaultLength;
    // Large unsigned values are compared before the conversion, since as signed numbers they could
    // turn negative and slip under the upper limit.
    if (length->is_number_unsigned()) {
        auto n = length->get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(kMaxLength)) {
            return common::fail("sequence length " + std::to_string(n) + " exceeds 4096");
        }
        return n == 0 ? kDefaultLength : static_cast<std::int64_t>(n);
    }
    auto n = length->get<std::int64_t>();
    if (n > kMaxLength)
        return common::fail("sequence length " + std::to_string(n) + " exceeds 4096");
    return n == 0 ? kDefaultLength : n;
}

// A stored counter that is not a non-negative 64-bit integer counts as 0.
std::int64_t counter_value(const json::Json& v) {
    if (v.is_number_unsigned()) {
        auto n = v.get<std::uint64_t>();
        if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(n);
        }
        return 0;
    }
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return v.get<std::int64_t>();
    return 0;
}

}  // namespace

common::Result<std::string> next_sequence_number(const PersistedState& state,
                                                 std::string_view kind_text) {
    std::string kind(kind_text);
    if (kind != "unit" && kind != "box" && kind != "pallet") {
        return common::fail("unsupported sequence type: " + kind);
    }
    std::lock_guard sequence(state.sequence_lock());

    auto identity = load_identity(state);
    if (!identity) return common::fail("Station identity not loaded");
    auto station = identity->find("station_number");
    if (station == identity->end() || !station->is_string()) {
        return common::fail("station identity has no string station_number");
    }

    auto length = sequence_length(load_numbering_config(state), kind);
    if (!length) return std::unexpected(length.error());

    std::filesystem::path path = state.file(kSequenceStoreFile);
    auto stored = read_json_file(path);
    // A store that fails to read or holds something other than an object stops the allocation,
    // because counting again from 0 would repeat numbers already given out.
    if (!stored) {
        return common::fail("sequence store cannot be used, no number is allocated",
                            stored.error());
    }
    if (*stored && !(*stored)->is_object()) {
        return common::fail("sequence store cannot be used, no number is allocated",
                            path.string() + " does not hold a JSON object");
    }
    json::Json counters = overlay_json_object({{"unit", 0}, {"box", 0}, {"pallet", 0}}, *stored);
    // Cleans all three counters, not just the requested one, since the whole object is written
    // back.
    for (const char* k : {"unit", "box", "pallet"}) counters[k] = counter_value(counters[k]);

    std::int64_t current = counters[kind].get<std::int64_t>();
    // Checked before adding, as signed overflow is undefined behaviour.
    if (current == std::numeric_limits<std::int64_t>::max()) {
        return common::fail(kind + " sequence counter overflow");
    }
    std::int64_t next = current + 1;
    counters[kind] = next;
    if (auto s = write_json_atomic(path, counters); !s) return std::unexpected(s.error());

    // Station "7", counter 42 and length 13 give "07" and "00042", then five zeros and the closing
    // 1: "0700042000001". With length 5 no zeros are added and the result is "07000421", eight
    // characters.
    std::string number = zero_filled(station->get<std::string>(), 2);
    number += zero_filled(std::to_string(next), 5);
    // A length shorter than the fixed parts only drops the zeros.
    if (std::int64_t used = char_count(number) + 1; *length > used) {
        number.append(static_cast<size_t>(*length - used), '0');
    }
    number += '1';
    return number;
}

}  // namespace persisted
