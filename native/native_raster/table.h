#pragma once
// The table element's parts: prepared columns, the row drawer and the sort comparators.

#include "native/native_raster/bitmap.h"
#include "native/native_raster/text.h"

#include <compare>
#include <optional>
#include <string>
#include <vector>

namespace native_raster {

struct TableColumn {
    std::string key;
    std::string title;
    std::int32_t width = 1;
};

// What the table hands its row drawer besides the item.
struct TableRowLayout {
    DotRect clip;
    const std::vector<TableColumn>* columns = nullptr;
    const LabelFont* face = nullptr;
    double pixel_scale = 0;
    float line_step = 0;
    std::int64_t inset = 1;
    std::int64_t min_row_height = 1;
    std::int64_t left = 0;
    std::int64_t table_width = 1;
    std::int64_t bottom_limit = 0;
    bool borders = true;
};

// The height the row used, or nullopt when it would end below the bottom limit (then nothing
// is drawn).
std::optional<std::int64_t> draw_table_row(BitmapView& bitmap, const TableRowLayout& layout,
                                           std::int64_t top, const json::Json& item);

// Code-point order after Unicode lower-casing with "ё" read as "е"; not a collation.
std::strong_ordering compare_sort_text(std::string_view a, std::string_view b);
bool sort_rows_by_name(const json::Json* a, const json::Json* b);
bool sort_rows_by_date(const json::Json* a, const json::Json* b);

}  // namespace native_raster
