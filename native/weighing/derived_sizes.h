#pragma once
// The window's size classes and the lengths the screens take from them. Plain functions of
// the window size so that the thresholds are checked without a window.

namespace weighing {

struct SizeClasses {
    bool compact_window = false;  // logical width below 1280
    bool narrow_window = false;   // logical width below 1120
    bool short_window = false;    // logical height below 720
    bool wide_window = false;     // logical width 1600 or more
    bool tall_window = false;     // logical height 900 or more
    friend bool operator==(const SizeClasses&, const SizeClasses&) = default;
};

// The logical size: physical size divided by the scale factor, where a factor that is not a
// number or below 2^-23 counts as 2^-23 (a broken screen report must not divide by zero).
struct LogicalSize {
    double width = 0;
    double height = 0;
};
LogicalSize logical_size(double physical_width, double physical_height, double scale);

SizeClasses size_classes(LogicalSize size);

struct DerivedSizes {
    bool nav_collapsed = false;
    double nav_rail_width = 0;
    double rail_padding = 0;
    double rail_inner_width = 0;
    double nav_header_height = 0;
    double rail_footer_height = 0;
    double rail_entry_spacing = 0;
    double nav_rail_inner_width = 0;
    double rail_content_width = 0;
    double content_width = 0;
    double content_offset_x = 0;
    double content_padding = 0;
    double column_gap = 0;
    double right_column_width = 0;
    double left_card_width = 0;
    double page_content_height = 0;
    double dialog_margin = 0;
    double dialog_max_height = 0;
    double dialog_width = 0;
    double small_dialog_width = 0;
    double compact_dialog_width = 0;
    double operator_panel_width = 0;
    double operator_panel_height = 0;
    double status_chip_height = 0;
    double session_stats_padding = 0;
    double session_stats_spacing = 0;
    double session_stats_content_width = 0;
    double box_fill_block_height = 0;
};

DerivedSizes derive_sizes(LogicalSize size, const SizeClasses& classes, bool nav_user_collapsed);

// Width of the box-fill bar: the share of the box that is filled, never past the full width.
double box_fill_width(double content_width, int packages, int capacity);

}  // namespace weighing
