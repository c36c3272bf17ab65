#pragma once
// The built-in table of scale protocols: twenty constant rows, each telling how to set up the
// serial line, what to send to poll the scale, how to cut received bytes into frames and which
// parser reads a frame. ScaleConfig.protocolId names a row. Usable without a running worker
// (the settings screens and the connection probe read it directly); never changes at run time.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace scale {

// Frame parser of a row; values are stable because the table names them by number.
enum class ScaleParserKind : std::uint8_t {
    cas = 0,
    mettler_sics = 1,
    massak_100 = 2,
    massak_p1 = 3,
    massak_lite = 4,
    massak_astb = 5,
    massak_cont = 6,
    massak_astbp = 7,
    massak_j = 8,
    shtrih_m = 9,
    mertech = 10,
    and_standard = 11,
    dibal = 12,
    common_ascii = 13,
    dini_argeo = 14,
    simulator = 15,
    generic = 16,
};

// The first bytes of every Massa-K protocol 100 record.
inline constexpr std::array<std::uint8_t, 3> kMassak100Header{0xF8, 0x55, 0xCE};

enum class ScaleFraming : std::uint8_t {
    text_lines = 0,  // frames end at CR or LF
    massak_100 = 1,  // F8 55 CE, 16-bit length, payload, 16-bit checksum
    fixed_5 = 2,     // 5-byte records
};

struct ScaleProtocol {
    std::string_view id;
    std::string_view name;
    std::string_view description;
    std::uint32_t default_baud_rate;
    std::uint8_t data_bits;
    std::uint8_t stop_bits;
    ScaleParserKind parser_kind;
    std::uint8_t parity;  // 0 none, 1 even, 2 odd
    ScaleFraming framing;
    bool polling_required;
};

// What the settings screens list per row.
struct ScaleProtocolInfo {
    std::string id;
    std::string name;
    std::string description;
    bool polling_required = false;
    std::uint32_t default_baud_rate = 0;
    std::string serial_format;  // "8N1", "7O1", ...
};

// All rows in table order.
std::span<const ScaleProtocol> protocol_table();

// The row whose id equals `id` byte for byte; the "generic" row when none does.
const ScaleProtocol& protocol_by_id(std::string_view id);

// The bytes that ask the scale for a weight, or none for rows that never write.
std::optional<std::vector<std::uint8_t>> build_poll_request(const ScaleProtocol& row);

// Data bits, parity letter, stop bits: "8E1".
std::string serial_format(const ScaleProtocol& row);

std::vector<ScaleProtocolInfo> protocol_infos();

}  // namespace scale
