/*
 * Picks the printer language for a finished label bitmap and returns the bytes to send. The
 * protocol name is normalised, the settings are read once from the config, and one encoder builds
 * the whole output, whose size is checked last. TSPL, EPL and CPCL are written here as a text
 * header, the dots and a print command; the other languages have encoders of their own. Absent
 * settings are replaced or left out by each encoder, not by the reader.
 */
#include "native/native_raster/encoders.h"
#include "native/native_raster/unicode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace native_raster {

namespace {

std::string two_decimals(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

std::vector<std::uint8_t> encode_tspl(const RasterLabel& raster, const EncoderSettings& s) {
    // TSPL takes the label size in millimetres: 812 dots at 203 dpi are 812 × 25.4 / 203 = 101.60
    // mm.
    const double dpi = s.dpi.value_or(203.0);
    const double gap = std::max(s.gap_mm.value_or(2.0), 0.0);
    const double speed = std::clamp(std::round(s.print_speed.value_or(4.0)), 1.0, 12.0);
    // Darkness is halved onto TSPL's 0..15 scale, so 30 gives 15, and anything higher stays there.
    // Without a setting the density is 8.
    const double density = s.darkness ? std::clamp(std::round(*s.darkness * 0.5), 0.0, 15.0) : 8.0;
    std::vector<std::uint8_t> out;
    out.reserve(raster.bitmap.size() + 160);
    append(out, "SIZE " + two_decimals(static_cast<double>(raster.width_dots) * 25.4 / dpi) +
                    " mm," + two_decimals(static_cast<double>(raster.height_dots) * 25.4 / dpi) +
                    " mm\r\nGAP " + shortest_decimal(gap) + " mm,0 mm\r\nSPEED " +
                    shortest_decimal(speed) + "\r\nDENSITY " + shortest_decimal(density) +
                    "\r\nCLS\r\nBITMAP 0,0," + std::to_string(raster.bytes_per_row) + "," +
                    std::to_string(raster.height_dots) + ",0,");
    // Raw bytes follow the comma directly; the printer finds their end from the row bytes and
    // height in the header, so nothing may be inserted between.
    out.insert(out.end(), raster.bitmap.begin(), raster.bitmap.end());
    append(out, "\r\nPRINT 1,1\r\n");
    return out;
}

std::vector<std::uint8_t> encode_epl(const RasterLabel& raster, const EncoderSettings& s) {
    const double dpi = s.dpi.value_or(203.0);
    // EPL wants the gap in dots: 2 mm at 203 dpi is 15.98, rounded to 16. A negative gap becomes
    // 0. Darkness and print speed are not used for this language.
    const double gap_dots = std::max(std::round(dpi * s.gap_mm.value_or(2.0) / 25.4), 0.0);
    std::vector<std::uint8_t> out;
    out.reserve(raster.bitmap.size() + 80);
    append(out, "N\nq" + std::to_string(raster.width_dots) + "\nQ" +
                    std::to_string(raster.height_dots) + "," + shortest_decimal(gap_dots) +
                    "\nGW0,0," + std::to_string(raster.bytes_per_row) + "," +
                    std::to_string(raster.height_dots) + ",");
    out.insert(out.end(), raster.bitmap.begin(), raster.bitmap.end());
    append(out, "\nP1\n");
    return out;
}

std::vector<std::uint8_t> encode_cpcl(const RasterLabel& raster, const EncoderSettings& s) {
    // A negative dpi is raised to 0 before the conversion to an unsigned number. Only dpi is taken
    // from the settings here.
    const std::uint64_t dpi = s.dpi ? round_to_u64(std::max(*s.dpi, 0.0)) : 203;
    const std::string d = std::to_string(dpi);
    std::vector<std::uint8_t> out;
    // The dots are sent as hexadecimal text, two characters a byte, hence the doubled reserve.
    out.reserve(raster.bitmap.size() * 2 + 120);
    append(out, "! 0 " + d + " " + d + " " + std::to_string(raster.height_dots) +
                    " 1\r\nPAGE-WIDTH " + std::to_string(raster.width_dots) + "\r\nEG " +
                    std::to_string(raster.bytes_per_row) + " " +
                    std::to_string(raster.height_dots) + " 0 0 ");
    for (std::uint8_t b : raster.bitmap) append_hex_byte(out, b);
    append(out, "\r\nFORM\r\nPRINT\r\n");
    return out;
}

}  // namespace

EncoderSettings read_encoder_settings(const json::Json& config) {
    // The values fill the struct by position, so their order must follow its fields.
    return {finite_member(config, "dpi"), finite_member(config, "darkness"),
            finite_member(config, "printSpeed"), finite_member(config, "gapMm")};
}

Result<std::vector<std::uint8_t>> encode_portable_raster(std::string_view protocol,
                                                         const RasterLabel& raster,
                                                         const json::Json& config) {
    // Rejected up front, because the settings below are read as members of an object.
    if (!config.is_object()) return common::fail("printer config must be an object");
    // Surrounding spaces and letter case do not matter: " ZPL " selects the same encoder as "zpl".
    const std::string cleaned = ascii_lower(trim_unicode(protocol));
    const EncoderSettings settings = read_encoder_settings(config);
    Result<std::vector<std::uint8_t>> out;
    if (cleaned == "zpl" || cleaned == "image") {
        out = encode_zpl(raster, settings);
    } else if (cleaned == "tspl") {
        out = encode_tspl(raster, settings);
    } else if (cleaned == "epl") {
        out = encode_epl(raster, settings);
    } else if (cleaned == "cpcl") {
        out = encode_cpcl(raster, settings);
    } else if (cleaned == "dpl") {
        // This encoder takes the config itself and applies its own rounding and default to dpi.
        out = encode_dpl_raster(raster, config);
    } else if (cleaned == "sbpl") {
        out = encode_sbpl_raster(raster);
    } else {
        return common::fail("unsupported portable raster protocol: " + cleaned);
    }
    // An encoder's own error is passed on unchanged, before the size check looks inside the
    // result.
    if (!out) return out;
    // The limit applies to the encoded bytes, which can be far more than the bitmap: CPCL doubles
    // it, and DPL spends a byte on each dot.
    if (out->empty() || out->size() > kMaxOutputBytes) {
        return common::fail("portable raster output must contain 1.." +
                            std::to_string(kMaxOutputBytes) + " bytes");
    }
    return out;
}

}  // namespace native_raster
