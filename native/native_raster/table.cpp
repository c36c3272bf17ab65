/*
 * Draws a table element onto the label bitmap and reports how many items it took and how many rows
 * it drew. Positions and sizes are turned into dots first, then columns are prepared, rows picked
 * from the label data, cut to a maximum and sorted. Header and borders go down before the body,
 * and a vertical cursor then moves through group titles and rows until one does not fit. The
 * footer comes last because it needs the final count of drawn rows. Row, column and key work is
 * charged to the bitmap's budget before it is done, and a spent budget ends the table early
 * without an error.
 */
#include "native/native_raster/table.h"
#include "native/native_raster/drawing_cost.h"
#include "native/native_raster/elements.h"
#include "native/native_raster/numbers.h"
#include "native/native_raster/unicode.h"

#include <algorithm>
#include <cmath>
#include <expected>
#include <unordered_map>

namespace native_raster {

namespace {

// A value of another type, such as the string "false", counts as absent, so the caller's default
// applies.
std::optional<bool> bool_member(const json::Json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

// A missing key and a non-object item both give an empty string, so callers treat the two alike.
// The pointer itself must not be null.
std::string item_text(const json::Json* item, std::string_view key) {
    if (!item->is_object()) return {};
    const auto it = item->find(key);
    return it == item->end() ? std::string() : value_text(*it);
}

// Lower-casing must come first: a capital "Ё" is then already "ё" and the single replacement
// covers both. The result serves comparison only; the label still prints the original spelling.
std::u32string sort_form(std::string_view text) {
    std::u32string out = utf32(unicode_lower(text));
    std::replace(out.begin(), out.end(), U'\u0451', U'\u0435');
    return out;
}

// Sorts stably by name (in sort_rows_by_name's order) or by production date, each row's key
// made once; false when the budget cannot pay for the keys.
bool sort_rows(std::vector<const json::Json*>& items, bool by_name, font::WorkBudget* budget) {
    // Only the field that matches the sort mode is filled; the other stays empty. The item pointer
    // still refers to the caller's JSON.
    struct Keyed {
        std::u32string name;
        std::string date;
        const json::Json* item;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(items.size());
    for (const json::Json* item : items) {
        std::string text = item_text(item, by_name ? "name" : "production_date_batch");
        // Paid by the raw text's bytes before the costlier lower-casing. Leaving here keeps
        // `items` in its old order, since it is rewritten only after the sort.
        if (!font::spend(budget, text.size() * kTableWorkPerSortByte)) return false;
        if (by_name) {
            keyed.push_back({sort_form(text), {}, item});
        } else {
            keyed.push_back({{}, std::move(text), item});
        }
    }
    // Rows with equal keys keep their data order, and rows without the field have an empty key and
    // so come first. Dates are compared as plain text and not parsed: "2024-02-01" comes before
    // "2024-10-01".
    std::stable_sort(keyed.begin(), keyed.end(), [by_name](const Keyed& a, const Keyed& b) {
        return by_name ? a.name < b.name : a.date < b.date;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) items[i] = keyed[i].item;
    return true;
}

}  // namespace

// An empty array yields an empty list; the division by the count is never reached because the loop
// does not run.
Result<std::vector<TableColumn>> prepare_table_columns(const json::Json& columns,
                                                       std::int64_t table_width) {
    std::vector<TableColumn> out;
    const double count = static_cast<double>(columns.size());
    std::int64_t used = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const json::Json& c = columns[i];
        if (!c.is_object()) return common::fail("table column must be an object");
        TableColumn column;
        if (const std::string* key = string_member(c, "key")) column.key = *key;
        const std::string* title = string_member(c, "title");
        column.title = title && !title->empty() ? *title : column.key;
        const double share = number_or(c, "widthRatio", 100.0 / count);
        // With a table 400 dots wide and three columns without widthRatio, the share is 33.33, so
        // the first two get 133 dots and the last gets 400 - 266 = 134. Giving the last column the
        // remainder keeps rounding from leaving a gap at the right edge. When the earlier columns
        // already use up the table, the last still gets one dot.
        const std::int64_t width =
            i + 1 < columns.size()
                ? std::max<std::int64_t>(
                      1, round_to_i64(share * static_cast<double>(table_width) / 100.0))
                : std::max<std::int64_t>(table_width - used, 1);
        // The running sum uses the clamped width, the one that will be drawn, so the last column's
        // remainder agrees with the real column edges.
        column.width = static_cast<std::int32_t>(std::clamp<std::int64_t>(width, 1, INT32_MAX));
        used += column.width;
        out.push_back(std::move(column));
    }
    return out;
}

std::string table_footer_text(std::size_t taken, std::size_t drawn) {
    if (drawn == taken) return "Стр. 1 / 1   ·   всего " + std::to_string(taken) + " позиций";
    // With 25 items taken and 10 drawn this gives (25 + 9) / 10 = 3 pages. A drawn count of zero
    // is read as one per page to avoid dividing by zero. The floor of two matters for one item
    // with none drawn, where the division alone would claim a single page although the item is not
    // shown.
    const std::size_t per_page = std::max<std::size_t>(drawn, 1);
    const std::size_t pages = std::max<std::size_t>(2, (taken + per_page - 1) / per_page);
    return "Стр. 1 / " + std::to_string(pages) + "   ·   показано " + std::to_string(drawn) +
           " из " + std::to_string(taken) + " позиций";
}

// `first` is read only for batches. The dates come from that one item, even when later items of
// the same batch carry others.
std::string table_group_title(bool by_batch, const std::string& key, const json::Json* first) {
    if (!by_batch) return key;
    std::string title = "Партия " + key;
    if (const std::string produced = item_text(first, "production_date_batch"); !produced.empty()) {
        title += " · Произв.: " + produced;
    }
    if (const std::string best_before = item_text(first, "exp_date_full"); !best_before.empty()) {
        title += " · Годен до: " + best_before;
    }
    return title;
}

// Both sort forms are built anew on each call, which is why sort_rows compares keys prepared once
// per row. Both go through sort_form, so a change there keeps the two orders equal.
std::strong_ordering compare_sort_text(std::string_view a, std::string_view b) {
    const std::u32string fa = sort_form(a);
    const std::u32string fb = sort_form(b);
    return fa <=> fb;
}

bool sort_rows_by_name(const json::Json* a, const json::Json* b) {
    return compare_sort_text(item_text(a, "name"), item_text(b, "name")) < 0;
}

bool sort_rows_by_date(const json::Json* a, const json::Json* b) {
    return item_text(a, "production_date_batch") < item_text(b, "production_date_batch");
}

// Bad columns are errors, while a spent budget returns normally with the counts reached so far,
// zeros if that happens before grouping. Header and borders may already be on the bitmap by then.
Result<TableCounts> draw_table(BitmapView& bitmap, const RasterContext& ctx,
                               const json::Json& element, const json::Json& data) {
    const auto columns_it = element.find("columns");
    if (columns_it == element.end() || !columns_it->is_array()) {
        return common::fail("table has no columns array");
    }
    if (columns_it->empty()) return common::fail("table has no columns");

    const std::int64_t left = to_dots(number_or(element, "x", 0), ctx.scale_x);
    const std::int64_t top = to_dots(number_or(element, "y", 0), ctx.scale_y);
    const std::int64_t table_w = to_size_dots(number_or(element, "w", 0), ctx.scale_x);
    const std::int64_t table_h = to_size_dots(number_or(element, "h", 0), ctx.scale_y);
    const double font_size = std::min(number_or(element, "fontSize", 10), largest_font_size(ctx));
    const bool show_headers = bool_member(element, "showHeaders").value_or(true);
    const bool show_borders = bool_member(element, "showBorders").value_or(true);
    const std::string* family_text = string_member(element, "fontFamily");
    const std::string family = family_text ? *family_text : "Inter";
    const LabelFont& regular = select_label_font(family, false);
    const LabelFont& bold = select_label_font(family, true);

    const auto label_w = static_cast<std::int64_t>(ctx.width_dots);
    const auto label_h = static_cast<std::int64_t>(ctx.height_dots);
    // The part of the table that lies on the label. On a label 400 dots wide, a table at -20 with
    // width 300 is clipped to 0..280.
    const DotRect clip{std::max<std::int64_t>(left, 0), std::max<std::int64_t>(top, 0),
                       std::min(label_w, left + table_w), std::min(label_h, top + table_h)};
    // The size in dots never drops below 6: fontSize 2 at scale 2 would give 4 and is raised. Row
    // height, line step and footer band all derive from this value.
    const double f = std::max(font_size * ctx.scale_y, 6.0);
    const double cell_scale = font_pixel_scale(regular, f);
    const double bold_scale = font_pixel_scale(bold, f);
    const std::int64_t inset =
        std::max<std::int64_t>(1, round_to_i64(4.0f * std::min(ctx.scale_x, ctx.scale_y)));
    const std::int64_t row_height = std::max<std::int64_t>(1, round_to_i64(1.5 * f));
    const auto line_step = static_cast<float>(1.1 * f);
    // For f = 20 a row is at least 30 dots high, so 90 dots are kept for the footer and rows must
    // end by top + table_h - 90. The band is reserved even when no item is taken and no footer is
    // drawn.
    const std::int64_t footer_band = round_to_i64(3.0 * static_cast<double>(row_height));
    const std::int64_t bottom_limit = top + table_h - footer_band;

    // The budget is spent: the rasteriser names this table.
    if (!font::spend(bitmap.budget, columns_it->size() * kTableWorkPerColumn)) return TableCounts{};
    const auto prepared = prepare_table_columns(*columns_it, table_w);
    if (!prepared) return std::unexpected(prepared.error());
    const std::vector<TableColumn>& columns = *prepared;

    // Every label-data row the table takes is paid for before it is looked at: a table over
    // any number of rows costs what its rows do, and no more than the label may.
    const json::Json* rows = nullptr;
    if (const auto it = data.find("items");
        data.is_object() && it != data.end() && it->is_array()) {
        rows = &*it;
    }
    // Without an "items" array the whole data value acts as a single row.
    std::size_t keep = rows != nullptr ? rows->size() : 1;
    // Zero, negative or absent maxRows means no limit. A positive value that rounds to 0 keeps no
    // rows, which also leaves out the footer.
    if (const auto max_rows = finite_member(element, "maxRows"); max_rows && *max_rows > 0) {
        keep = std::min(
            keep, static_cast<std::size_t>(std::max<std::int64_t>(round_to_i64(*max_rows), 0)));
    }
    // The budget is spent: the rasteriser names this table.
    if (!font::spend(bitmap.budget, keep * kTableWorkPerRow)) return TableCounts{};
    // These point into `data`, so nothing is copied and `data` must stay unchanged while the table
    // is drawn.
    std::vector<const json::Json*> items;
    items.reserve(keep);
    if (rows != nullptr) {
        for (std::size_t i = 0; i < keep; ++i) items.push_back(&(*rows)[i]);
    } else if (keep > 0) {
        items.push_back(&data);
    }
    // Sorting follows the maxRows cut, so it reorders the first rows of the data and does not
    // choose which ones are taken. Other sortBy values keep the data order.
    const std::string* sort_by = string_member(element, "sortBy");
    if (sort_by && (*sort_by == "name" || *sort_by == "date")) {
        if (!sort_rows(items, *sort_by == "name", bitmap.budget)) return TableCounts{};
    }

    std::int64_t header_h = 0;
    if (show_headers) {
        std::vector<std::vector<std::string>> titles;
        std::size_t most = 1;
        for (const auto& column : columns) {
            // A column narrower than its two insets still gets a width of one dot to wrap in.
            const std::int64_t room = std::max<std::int64_t>(column.width - 2 * inset, 1);
            titles.push_back(wrap_text_lines(bold, bold_scale, column.title,
                                             static_cast<double>(room), bitmap.budget));
            most = std::max(most, titles.back().size());
        }
        // The column title with the most lines sets the height for the whole header. With row
        // height 30, inset 4 and line step 22, one line gives 8 + 22 = 30 and two give 52.
        // Wrapping therefore has to finish for every column before the height is known.
        header_h =
            std::max(row_height, 2 * inset + round_to_i64(static_cast<double>(most) * line_step));
        std::int64_t column_left = left;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            for (std::size_t j = 0; j < titles[c].size(); ++j) {
                draw_glyph_run(
                    bitmap, clip, bold, bold_scale, bold_scale, titles[c][j],
                    static_cast<double>(column_left + inset),
                    static_cast<double>(top + inset) + static_cast<double>(j) * line_step);
            }
            column_left += columns[c].width;
        }
    }

    const std::int64_t clip_w = clip.right - clip.left;
    const std::int64_t clip_h = clip.bottom - clip.top;
    // Lines sit at the table's own edges while their lengths come from the clip, so a table that
    // runs off the label gets no false border at the label's edge.
    if (show_borders) {
        fill_dots(bitmap, clip.left, top, clip_w, 1);
        fill_dots(bitmap, clip.left, top + table_h - 1, clip_w, 1);
        fill_dots(bitmap, left, clip.top, 1, clip_h);
        fill_dots(bitmap, left + table_w - 1, clip.top, 1, clip_h);
        if (show_headers) fill_dots(bitmap, clip.left, top + header_h, clip_w, 1);
        std::int64_t edge = left;
        // The last column is skipped because the outer right border already closes it.
        for (std::size_t c = 0; c + 1 < columns.size(); ++c) {
            edge += columns[c].width;
            fill_dots(bitmap, edge, clip.top, 1, clip_h);
        }
    }

    // The values follow the field order of TableRowLayout, so reordering that struct means
    // reordering this list. It keeps pointers to `columns` and the font, which must outlive it.
    TableRowLayout layout{clip,       &columns, &regular, cell_scale,   line_step,   inset,
                          row_height, left,     table_w,  bottom_limit, show_borders};
    std::int64_t y = top + header_h;
    std::size_t drawn = 0;
    // Draws the items in order; false once one no longer fits, which ends the table.
    const auto draw_rows = [&](const std::vector<const json::Json*>& rows) {
        for (const json::Json* item : rows) {
            // No value means the row did not fit or the budget ran out. The cursor and the count
            // advance only after a row is really drawn, so the footer's figures match the label.
            const auto used = draw_table_row(bitmap, layout, y, *item);
            if (!used) return false;
            y += *used;
            ++drawn;
        }
        return true;
    };

    const std::string* group_by = string_member(element, "groupBy");
    const bool by_batch = group_by && *group_by == "batch";
    const bool by_name = group_by && *group_by == "nomenclature";
    if (!by_batch && !by_name) {
        draw_rows(items);
    } else {
        // The map has no order of its own; this list keeps groups in the order their first item
        // appears, which follows any sorting done above.
        std::vector<std::string> order;
        std::unordered_map<std::string, std::vector<const json::Json*>> groups;
        for (const json::Json* item : items) {
            std::string key = item_text(item, by_batch ? "batch_number" : "name");
            // Long keys cost their bytes, as sort keys do; the rasteriser names this table.
            if (!font::spend(bitmap.budget, key.size() * kTableWorkPerSortByte))
                return TableCounts{items.size(), drawn};
            // Items without a key share one group under this dash, together with any whose key
            // really is a dash.
            if (key.empty()) key = "—";
            auto [it, fresh] = groups.try_emplace(key);
            if (fresh) order.push_back(key);
            it->second.push_back(item);
        }
        for (const std::string& key : order) {
            // Checks room for the title row alone; whether the group's first item fits is decided
            // later by draw_rows.
            if (y + row_height > bottom_limit) break;
            const std::string title = table_group_title(by_batch, key, groups[key].front());
            // The run is placed by the top of its box, so half the box height is taken off the
            // row's middle: y = 100, row height 30 and box 24 give 103. The title is not wrapped;
            // what passes the clip is cut.
            draw_glyph_run(
                bitmap, clip, bold, bold_scale, bold_scale, title,
                static_cast<double>(left + inset),
                static_cast<double>(y) + static_cast<double>(row_height) / 2 - bold_scale / 2);
            if (show_borders) fill_dots(bitmap, clip.left, y + row_height, clip_w, 1);
            y += row_height;
            // One item that does not fit ends the later groups as well, even if a shorter row of
            // theirs would have fitted.
            if (!draw_rows(groups[key])) break;
        }
    }

    if (!items.empty()) {
        fill_dots(bitmap, clip.left, bottom_limit, clip_w, 1);
        // The total counts items after the maxRows cut: 50 data rows with maxRows 20 are reported
        // as 20.
        const std::string footer = table_footer_text(items.size(), drawn);
        // Starts from the element's font size, not from the dots in `f`: fontSize 10 gives 18, and
        // fontSize 6 gives 11, raised to 13. At scale 2 these become 36 and 26 dots.
        const double footer_size = std::max(
            1.0, static_cast<double>(ctx.scale_y) * static_cast<double>(std::max<std::int64_t>(
                                                        round_to_i64(1.8 * font_size), 13)));
        const double footer_scale = font_pixel_scale(bold, footer_size);
        draw_glyph_run(bitmap, clip, bold, footer_scale, footer_scale, footer,
                       static_cast<double>(left + 2 * inset),
                       static_cast<double>(bottom_limit) + static_cast<double>(footer_band) / 2 -
                           footer_scale / 2);
    }
    return TableCounts{items.size(), drawn};
}

}  // namespace native_raster
