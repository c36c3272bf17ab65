#pragma once
// Frame parsing: one frame (the bytes of one line or one binary record) and the parser kind
// of the configured protocol give at most one weight reading. A frame that does not fit its
// parser gives nothing; parsing never fails loudly.
//
// Every reading leaves here in kilograms: frames in g, lb, oz or ct are converted, and a
// frame that names any other unit gives nothing, so a weight is never published in a unit
// the station did not understand. Signs are kept by every parser. A reading that the scale
// itself marks as moving carries marked_unstable, and no stability window overrides it.
//
// Pure functions; the regular expressions are compiled once per process on first use and
// shared by all threads. Usable without a running worker.

#include "core/scale/protocols.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace scale {

struct ScaleReading {
    double weight = 0.0;
    std::string unit = "kg";
    bool stable = false;
    std::optional<double> tare;
    // The frame said the weight is still moving (not part of the published form).
    bool marked_unstable = false;
};

// The patterns of the text parsers, matched with Unicode classes; the first (leftmost) match
// of each is used.
inline constexpr std::string_view CAS_REGEX = R"(([A-Z]{2}),.*?,([+|-]?)\s*(\d+\.\d+)([A-Za-z]+))";
inline constexpr std::string_view MASSA_P1_REGEX = R"(([SU?])\s*([+-]?)\s*(\d+\.\d+)\s*(\w+)?)";
inline constexpr std::string_view MASSA_ATB_REGEX = R"(([+-]?)\s*(\d+\.\d+)\s*(kg|g)?)";
inline constexpr std::string_view AND_REGEX =
    R"(\b(ST|US|QT|WT|NT|OL)\s*,\s*([+-]?)\s*(\d+\.\d+)\s*([A-Za-z]+)?)";
inline constexpr std::string_view DECIMAL_REGEX = R"(([+-]?)\s*(\d+\.\d+))";
inline constexpr std::string_view COMMON_ASCII_REGEX = R"(([+-]?)\s*(\d+\.\d+)\s*(kg|g|lb|oz|ct)?)";
inline constexpr std::string_view DINI_ARGEO_REGEX =
    R"((ST|US|OL|UL|TL)\s*,\s*[A-Za-z]{2}\s*,\s*([+-]?\d+(?:\.\d+)?)\s*,?\s*(kg|g|lb)?)";

// What one frame gave: a reading, nothing, or a binary frame whose checksum did not match
// (dropped, but counted apart from frames that simply did not parse).
struct FrameParse {
    std::optional<ScaleReading> reading;
    bool bad_checksum = false;
};

FrameParse parse_frame_checked(ScaleParserKind kind, std::span<const std::uint8_t> frame);

inline std::optional<ScaleReading> parse_frame(ScaleParserKind kind,
                                               std::span<const std::uint8_t> frame) {
    return parse_frame_checked(kind, frame).reading;
}

// The number text as a decimal floating-point value, negated when `sign` is exactly "-";
// nothing when the text is not a number or the value is not finite.
std::optional<double> parse_signed_weight(std::string_view sign, std::string_view number);

// The first signed decimal number of the frame text, in kg, with the given stability.
std::optional<ScaleReading> parse_decimal_fallback(std::span<const std::uint8_t> frame,
                                                   bool stable);

// Checksum of the Massa-K protocol 100 body (command and data): CRC-16, polynomial 0x1021,
// initial value 0, as the Massa-K terminals compute it.
std::uint16_t massak_crc16(std::span<const std::uint8_t> body);

}  // namespace scale
