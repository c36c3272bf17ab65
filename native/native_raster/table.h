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

// The columns of a table `table_width` dots wide: every column but the last gets its share
// (widthRatio percent, else an equal share), the last takes what is left, each at least one
// dot. Errors: "table column must be an object".
Result<std::vector<TableColumn>> prepare_table_columns(const json::Json& columns,
                                                       std::int64_t table_width);

// The cell text of `item` for a column key: exact key, else the first key equal when both are
// lower-cased; pack and box numbers padded to 12 digits; "{{ key }}" when there is none. The
// comparing of every key is paid from `budget`; once that is spent the cell has none.
std::string table_cell_text(const json::Json& item, const std::string& key,
                            font::WorkBudget* budget = nullptr);

// "Стр. 1 / 1   ·   всего N позиций" when every item was drawn, else the page count and
// "показано S из N".
std::string table_footer_text(std::size_t taken, std::size_t drawn);

// The title row of a group: the key itself, or for batches "Партия <key>" with the first
// item's production and best-before dates when it has them.
std::string table_group_title(bool by_batch, const std::string& key, const json::Json* first);

// Code-point order after Unicode lower-casing with "ё" read as "е"; not a collation.
std::strong_ordering compare_sort_text(std::string_view a, std::string_view b);
bool sort_rows_by_name(const json::Json* a, const json::Json* b);
bool sort_rows_by_date(const json::Json* a, const json::Json* b);

}  // namespace native_raster
