/*
 * Turns one data item into one drawn table row. Each column's key is looked up in the item, its
 * text wrapped to the column's width, and the tallest cell sets the row's height. Drawing starts
 * only after all cells are wrapped and the height is accepted, so a refused row leaves the bitmap
 * untouched.
 */
#include "native/native_raster/drawing_cost.h"
#include "native/native_raster/numbers.h"
#include "native/native_raster/table.h"
#include "native/native_raster/unicode.h"

#include <algorithm>

namespace native_raster {

namespace {

// An exact match costs no budget; only the scan over all keys is paid for. The result points into
// `item`, and null stands for both no match and a spent budget.
const json::Json* find_cell(const json::Json& item, const std::string& key,
                            font::WorkBudget* budget) {
    if (const auto it = item.find(key); it != item.end()) return &*it;
    if (!font::spend(budget, kTableWorkPerKeyCompared * item.size())) return nullptr;
    const std::string lowered = unicode_lower(key);
    for (auto it = item.begin(); it != item.end(); ++it) {
        if (unicode_lower(it.key()) == lowered) return &it.value();
    }
    return nullptr;
}

// Pack and box numbers print as the twelve digits the barcodes carry.
std::string padded_number(const std::string& key, std::string text) {
    // Tests the column's key as written, not the item key it matched. "1234" becomes
    // "000000001234".
    if (key != "box_number" && key != "pack_number") return text;
    // Longer text stays as it is, which also keeps the subtraction below from wrapping around.
    if (text.empty() || text.size() > 11) return text;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return text;
    }
    return std::string(12 - text.size(), '0') + text;
}

}  // namespace

std::string table_cell_text(const json::Json& item, const std::string& key,
                            font::WorkBudget* budget) {
    if (item.is_object()) {
        if (const json::Json* value = find_cell(item, key, budget)) {
            return padded_number(key, value_text(*value));
        }
    }
    // Printing the key shows on the label which field had no value.
    return "{{ " + key + " }}";
}

std::optional<std::int64_t> draw_table_row(BitmapView& bitmap, const TableRowLayout& layout,
                                           std::int64_t top, const json::Json& item) {
    const auto& columns = *layout.columns;
    std::vector<std::vector<std::string>> cells;
    cells.reserve(columns.size());
    std::size_t lines = 1;
    for (const auto& column : columns) {
        const std::int64_t room = column.width - 2 * layout.inset;
        const std::string text = table_cell_text(item, column.key, bitmap.budget);
        cells.push_back(wrap_text_lines(*layout.face, layout.pixel_scale, text,
                                        static_cast<double>(room < 2 ? 1 : room), bitmap.budget));
        // A row the label cannot afford ends the table; the rasteriser then names the table.
        if (bitmap.budget != nullptr && bitmap.budget->exhausted()) return std::nullopt;
        lines = std::max(lines, cells.back().size());
    }
    // Three lines at step 22 with inset 4 need 66 + 8 = 74 dots.
    const std::int64_t height =
        std::max(round_to_i64(static_cast<float>(lines) * layout.line_step) + 2 * layout.inset,
                 layout.min_row_height);
    // A row ending exactly on the limit still fits.
    if (top + height > layout.bottom_limit) return std::nullopt;

    std::int64_t column_left = layout.left;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        for (std::size_t j = 0; j < cells[c].size(); ++j) {
            const float line_x = static_cast<float>(layout.inset + column_left);
            const float line_y =
                static_cast<float>(layout.inset + top) + static_cast<float>(j) * layout.line_step;
            draw_glyph_run(bitmap, layout.clip, *layout.face, layout.pixel_scale,
                           layout.pixel_scale, cells[c][j], line_x, line_y);
        }
        column_left += columns[c].width;
    }
    // This line lies on the first dot row of the next row, whose text starts an inset lower.
    if (layout.borders) fill_dots(bitmap, layout.left, top + height, layout.table_width, 1);
    return height;
}

}  // namespace native_raster
