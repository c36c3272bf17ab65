/*
 * Gives the bytes of each label face as a span over data linked into the program. Nothing is
 * copied or allocated: a span runs from a face's begin symbol up to its end symbol and stays valid
 * as long as the process runs. LabelFont reads straight from that memory.
 */
#include "native/native_raster/font/label_font.h"

// Symbols placed by the generated embedded_font_data.cpp around each font file's bytes.
#define MORVENKAST_FONT(name)                                       \
    extern "C" const std::uint8_t morvenkast_font_##name##_begin[]; \
    extern "C" const std::uint8_t morvenkast_font_##name##_end[];
// The name is pasted into both symbols, so it must match the generated data exactly, or the
// program does not link.
MORVENKAST_FONT(inter_regular)
MORVENKAST_FONT(inter_bold)
MORVENKAST_FONT(montserrat_thin)
MORVENKAST_FONT(roboto_regular)
MORVENKAST_FONT(ubuntu_regular)
MORVENKAST_FONT(ubuntu_bold)
#undef MORVENKAST_FONT

namespace native_raster::font {

namespace {

// The end symbol marks the place just past the last byte, so the difference is the full size.
std::span<const std::uint8_t> bytes_between(const std::uint8_t* begin, const std::uint8_t* end) {
    return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace

std::span<const std::uint8_t> embedded_font(Face face) {
    switch (face) {
        case Face::InterRegular:
            return bytes_between(morvenkast_font_inter_regular_begin,
                                 morvenkast_font_inter_regular_end);
        case Face::InterBold:
            return bytes_between(morvenkast_font_inter_bold_begin, morvenkast_font_inter_bold_end);
        case Face::MontserratThin:
            return bytes_between(morvenkast_font_montserrat_thin_begin,
                                 morvenkast_font_montserrat_thin_end);
        case Face::RobotoRegular:
            return bytes_between(morvenkast_font_roboto_regular_begin,
                                 morvenkast_font_roboto_regular_end);
        case Face::UbuntuRegular:
            return bytes_between(morvenkast_font_ubuntu_regular_begin,
                                 morvenkast_font_ubuntu_regular_end);
        case Face::UbuntuBold:
            return bytes_between(morvenkast_font_ubuntu_bold_begin,
                                 morvenkast_font_ubuntu_bold_end);
    }
    // Reached only by a value outside the enum; the empty span makes the LabelFont constructor
    // stop the process.
    return {};
}

}  // namespace native_raster::font
