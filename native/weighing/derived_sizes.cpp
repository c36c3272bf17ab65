#include "native/weighing/derived_sizes.h"

#include <algorithm>
#include <cmath>

namespace weighing {

namespace {
constexpr double kMinScale = 1.0 / (1 << 23);
}

LogicalSize logical_size(double physical_width, double physical_height, double scale) {
    if (std::isnan(scale) || scale < kMinScale) scale = kMinScale;
    return {physical_width / scale, physical_height / scale};
}

SizeClasses size_classes(LogicalSize size) {
    return {
        .compact_window = size.width < 1280,
        .narrow_window = size.width < 1120,
        .short_window = size.height < 720,
        .wide_window = size.width >= 1600,
        .tall_window = size.height >= 900,
    };
}

DerivedSizes derive_sizes(LogicalSize size, const SizeClasses& c, bool nav_user_collapsed) {
    DerivedSizes d;
    d.nav_collapsed = nav_user_collapsed || c.compact_window;
    d.nav_rail_width = d.nav_collapsed ? (c.narrow_window ? 64 : 72) : (c.wide_window ? 280 : 256);
    d.rail_padding = c.short_window ? 8 : (d.nav_collapsed ? 12 : 16);
    d.rail_inner_width = d.nav_rail_width - 2 * d.rail_padding;
    d.nav_header_height = c.short_window ? 66 : (d.nav_collapsed ? 72 : 92);
    d.rail_footer_height =
        d.nav_collapsed ? (c.short_window ? 114 : 130) : (c.short_window ? 128 : 156);
    d.rail_entry_spacing = c.short_window ? 4 : 8;
    d.nav_rail_inner_width = d.nav_rail_width - (c.short_window ? 16 : 32) - 8;
    d.rail_content_width = size.width - d.nav_rail_width;
    d.content_width = c.wide_window ? std::min(d.rail_content_width, 1920.0) : d.rail_content_width;
    d.content_offset_x = (d.rail_content_width - d.content_width) / 2;
    d.content_padding = c.narrow_window    ? (c.short_window ? 12 : 16)
                        : c.compact_window ? 24
                        : c.wide_window    ? 48
                                           : 36;
    d.column_gap = c.narrow_window ? 16 : (c.wide_window ? 28 : 24);
    d.right_column_width = (d.content_width - 2 * d.content_padding - d.column_gap) / 3;
    d.left_card_width =
        d.content_width - 2 * d.content_padding - d.column_gap - d.right_column_width;
    d.page_content_height = size.height - 2 * d.content_padding;
    d.dialog_margin = c.short_window ? 12 : (c.narrow_window ? 16 : 32);
    d.dialog_max_height = size.height - 2 * d.dialog_margin;
    const double room = size.width - 2 * d.dialog_margin;
    d.dialog_width = std::min(room, c.wide_window ? 900.0 : 720.0);
    d.small_dialog_width = std::min(room, c.wide_window ? 760.0 : 620.0);
    d.compact_dialog_width = std::min(room, c.wide_window ? 560.0 : 470.0);
    d.operator_panel_width = std::min(room, c.wide_window ? 1040.0 : 760.0);
    d.operator_panel_height = std::min(d.dialog_max_height, c.tall_window ? 840.0 : 700.0);
    d.status_chip_height = c.compact_window ? 34 : 38;
    d.session_stats_padding = c.short_window ? 12 : 16;
    d.session_stats_spacing = c.short_window ? 2 : 3;
    d.session_stats_content_width = d.right_column_width - 2 * d.session_stats_padding;
    d.box_fill_block_height = c.short_window ? 34 : 42;
    return d;
}

double box_fill_width(double content_width, int packages, int capacity) {
    if (capacity <= 0) return 0;
    const double filled = content_width * std::max(packages, 0) / capacity;
    return std::min(filled, content_width);
}

}  // namespace weighing
