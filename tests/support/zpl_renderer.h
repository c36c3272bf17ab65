#pragma once
// Renders ZPL with zpl-renderer-js, a ZPL renderer written apart from the station, run in Node
// from tests/core/generator/zpl_render. Tests compare its pictures with what the station meant
// to print and decode the barcodes in them.

#include "core/common/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace support {

struct GreyPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> grey;

    bool ink(int x, int y) const { return grey[static_cast<size_t>(y) * width + x] < 128; }
};

struct ZplRenderJob {
    std::string zpl;
    double width_mm = 58;
    double height_mm = 40;
    int dots_per_mm = 8;
};

// The node program on PATH, if any (tests skip without it).
std::optional<std::filesystem::path> find_node();

// One picture per job, rendered by one Node run in `work_dir`. Fails when the renderer is
// missing (scripts/deps installs it), hangs or exits with an error.
common::Result<std::vector<GreyPicture>> render_zpl(const std::filesystem::path& node,
                                                    const std::vector<ZplRenderJob>& jobs,
                                                    const std::filesystem::path& work_dir);

}  // namespace support
