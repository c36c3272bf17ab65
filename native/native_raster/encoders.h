#pragma once
// The per-language branches of encode_portable_raster, and the configuration values they read.

#include "native/native_raster/numbers.h"
#include "native/native_raster/raster.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace native_raster {

// Printer configuration numbers as the encoders read them: finite numbers or absent.
struct EncoderSettings {
    std::optional<double> dpi;
    std::optional<double> darkness;
    std::optional<double> print_speed;
    std::optional<double> gap_mm;
};

EncoderSettings read_encoder_settings(const json::Json& config);

inline void append(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// Appends one byte as two upper-case hexadecimal digits (to a std::string or byte vector).
template <class Out>
void append_hex_byte(Out& out, std::uint8_t b) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.push_back(static_cast<typename Out::value_type>(kHex[b >> 4]));
    out.push_back(static_cast<typename Out::value_type>(kHex[b & 0x0F]));
}

// The ZPL ^GFA data text with ZPL's row repeat and run-length compression.
std::string zpl_graphic_data(const RasterLabel& raster);

std::vector<std::uint8_t> encode_zpl(const RasterLabel& raster, const EncoderSettings& settings);

}  // namespace native_raster
