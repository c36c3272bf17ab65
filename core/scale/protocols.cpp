#include "core/scale/protocols.h"

#include <array>

namespace scale {
namespace {

using K = ScaleParserKind;
using F = ScaleFraming;

constexpr std::array<ScaleProtocol, 20> kTable{{
    {"cas_simple", "CAS (Simple/PDS)", "Standard CAS protocol (AD-1, ER, SW models)", 9600, 8, 1,
     K::cas, 0, F::text_lines, true},
    {"mettler_sics", "Mettler Toledo (SICS)", "Standard Interface Command Set", 9600, 8, 1,
     K::mettler_sics, 0, F::text_lines, true},
    {"massak_100", "Massa-K (Protocol 2 / 100)", "Binary protocol (100) for Massa-K terminals",
     19200, 8, 1, K::massak_100, 1, F::massak_100, true},
    {"massak_p1", "Massa-K (Protocol 1)", "ASCII protocol for Massa-K terminals", 9600, 8, 1,
     K::massak_p1, 0, F::text_lines, true},
    {"massak_astb", "Massa-K A/TB (Simple)", "Protocol 3 (Request 0x05) for AB/AB-series scales",
     9600, 8, 1, K::massak_astb, 0, F::text_lines, true},
    {"massak_astbp", "Massa-K A/TB (Text P)", "Protocol using P command, common in A/TB series",
     4800, 8, 1, K::massak_astbp, 0, F::text_lines, true},
    {"massak_j", "Massa-K (Binary Protocol J)",
     "Бинарный протокол Massa-K: запрос J, 4800 бод, чётность Even", 4800, 8, 1, K::massak_j, 1,
     F::fixed_5, true},
    {"massak_cont", "Massa-K (Непрерывный)", "Для весов, настроенных на постоянную передачу данных",
     9600, 8, 1, K::massak_cont, 0, F::text_lines, false},
    {"massak_lite", "Massa-K (Lite)", "Simple text protocol", 9600, 8, 1, K::massak_lite, 0,
     F::text_lines, true},
    {"shtrih_m", "Shtrih-M (POS2)", "Standard POS2 protocol", 9600, 8, 1, K::shtrih_m, 0,
     F::text_lines, true},
    {"mertech", "Mertech", "Universal Mertech Protocol", 115200, 8, 1, K::mertech, 0, F::text_lines,
     true},
    {"and_standard", "A&D / Standard (ST/US)",
     "Стандартный ASCII-формат A&D (ST/US/OL) — A&D, Tscale и совместимые", 2400, 7, 1,
     K::and_standard, 0, F::text_lines, true},
    {"dibal_delta", "Dibal (Delta)", "Dibal Delta: запрос D, ASCII-вес со знаком (кг)", 9600, 8, 1,
     K::dibal, 0, F::text_lines, true},
    {"ohaus", "OHAUS (ASCII)", "OHAUS Defender/Ranger/Scout/Valor — ASCII-печать, команда IP", 9600,
     8, 1, K::common_ascii, 0, F::text_lines, true},
    {"sartorius_sbi", "Sartorius / Minebea (SBI)",
     "Sartorius SBI: печать по ESC P, ASCII со знаком и единицей", 9600, 7, 1, K::common_ascii, 2,
     F::text_lines, true},
    {"radwag", "RADWAG (ASCII)", "RADWAG: команда SI, ASCII-масса со знаком и единицей", 9600, 8, 1,
     K::common_ascii, 0, F::text_lines, true},
    {"kern", "KERN (KCP/ASCII)", "KERN & Sohn: команда w, ASCII-масса с единицей", 9600, 8, 1,
     K::common_ascii, 0, F::text_lines, true},
    {"dini_argeo", "Dini Argeo (DFW/DGT/3590)", "Dini Argeo: запрос READ, строка ST,GS,вес,ед",
     9600, 8, 1, K::dini_argeo, 0, F::text_lines, true},
    {"simulator", "Simulator (Virtual Scale)", "Generates random weight and toggles stability",
     9600, 8, 1, K::simulator, 0, F::text_lines, true},
    {"generic", "Generic Text", "Parses first number found in output", 9600, 8, 1, K::generic, 0,
     F::text_lines, false},
}};

std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

}  // namespace

std::span<const ScaleProtocol> protocol_table() {
    return kTable;
}

const ScaleProtocol& protocol_by_id(std::string_view id) {
    for (const auto& row : kTable) {
        if (row.id == id) return row;
    }
    return kTable.back();
}

std::optional<std::vector<std::uint8_t>> build_poll_request(const ScaleProtocol& row) {
    switch (row.parser_kind) {
        case K::cas:
        case K::mertech:
            return bytes("W");
        case K::mettler_sics:
            return bytes("S\r\n");
        case K::massak_100:
            return std::vector<std::uint8_t>{0xF8, 0x55, 0xCE, 0x01, 0x00, 0xA0, 0x20, 0x78};
        case K::massak_p1:
            return bytes("W\r\n");
        case K::massak_lite:
            return bytes("E");
        case K::massak_astb:
            return std::vector<std::uint8_t>{0x05};
        case K::massak_astbp:
            return bytes("P\r\n");
        case K::massak_j:
            return bytes("J");
        case K::shtrih_m:
            return std::vector<std::uint8_t>{0x02, 0x05, 0x39, 0x3E};
        case K::and_standard:
            return bytes("Q\r\n");
        case K::dibal:
            return bytes("D\r\n");
        case K::common_ascii:
            if (row.id == "kern") return bytes("w\r\n");
            if (row.id == "ohaus") return bytes("IP\r\n");
            if (row.id == "radwag") return bytes("SI\r\n");
            if (row.id == "sartorius_sbi") return bytes("\x1bP\r\n");
            return std::nullopt;
        case K::dini_argeo:
            return bytes("READ\r\n");
        case K::simulator:
            return bytes("SIM");
        case K::massak_cont:
        case K::generic:
            return std::nullopt;
    }
    return std::nullopt;
}

std::string serial_format(const ScaleProtocol& row) {
    static constexpr char kParity[] = {'N', 'E', 'O'};
    return std::to_string(row.data_bits) + kParity[row.parity < 3 ? row.parity : 0] +
           std::to_string(row.stop_bits);
}

std::vector<ScaleProtocolInfo> protocol_infos() {
    std::vector<ScaleProtocolInfo> out;
    out.reserve(kTable.size());
    for (const auto& row : kTable) {
        out.push_back({std::string(row.id), std::string(row.name), std::string(row.description),
                       row.polling_required, row.default_baud_rate, serial_format(row)});
    }
    return out;
}

}  // namespace scale
