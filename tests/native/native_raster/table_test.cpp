/*
 * Checks the table element from its parts up to the drawn bitmap. The first tests call the helpers
 * for column widths, texts and sort order with literal values. The whole-table tests go through
 * run_table, which draws into a blank bitmap and returns the row counts together with the bytes,
 * so a run can be judged by its numbers or by its dots. The last test places single rows against a
 * bottom limit it moves by one dot.
 */
#include "tests/native/native_raster/raster_fixture.h"

#include "native/native_raster/elements.h"
#include "native/native_raster/table.h"

namespace native_raster::test {
namespace {

TEST(TableColumns, SharesOfTheTableWidth) {
    struct Case {
        Json columns;
        std::vector<std::int32_t> widths;
    };
    // A ratio is a percentage of the 600 dots, and the last column takes what is left instead of
    // its own share, but at least 1 dot. So 50 and 30 give 300 and 600 - 300 = 300, while "25" and
    // 90 give 150 and 540, which overrun the table and leave the last column 1.
    const Case cases[] = {
        {Json::array({{{"key", "a"}}, {{"key", "b"}}, {{"key", "c"}}}), {200, 200, 200}},
        {Json::array({{{"widthRatio", 50}}, {{"widthRatio", 30}}}), {300, 300}},
        {Json::array({{{"widthRatio", "25"}}, {{"widthRatio", 90}}, Json::object()}),
         {150, 540, 1}},
        {Json::array({{{"widthRatio", 0}}, Json::object()}), {1, 599}},
    };
    for (const auto& c : cases) {
        auto columns = prepare_table_columns(c.columns, 600);
        ASSERT_TRUE(columns);
        std::vector<std::int32_t> widths;
        for (const auto& col : *columns) widths.push_back(col.width);
        EXPECT_EQ(widths, c.widths) << c.columns.dump();
    }
    auto titled = prepare_table_columns(
        Json::array({{{"key", "name"}}, {{"key", "w"}, {"title", "Вес"}}}), 100);
    EXPECT_EQ((*titled)[0].title, "name");
    EXPECT_EQ((*titled)[1].title, "Вес");
    // One entry that is not an object refuses the whole list, not just that column.
    auto bad = prepare_table_columns(Json::array({{{"key", "a"}}, "b"}), 600);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().text, "table column must be an object");
}

TEST(TableText, CellsFootersAndGroupTitles) {
    // The number 123 under pack_number is padded with zeros to 12 places, while "12A" is not all
    // digits and stays as it is. Keys are found whatever their case. A key that is not found, or a
    // row that is not an object, gives the placeholder text back.
    const Json item = {{"pack_number", 123}, {"box_number", "12A"}, {"Name", "Сыр"}, {"w", 1.5}};
    EXPECT_EQ(table_cell_text(item, "pack_number"), "000000000123");
    EXPECT_EQ(table_cell_text(item, "PACK_NUMBER"), "123") << "padding looks at the key as written";
    EXPECT_EQ(table_cell_text(item, "box_number"), "12A");
    EXPECT_EQ(table_cell_text(Json{{"box_number", "123456789012"}}, "box_number"), "123456789012");
    EXPECT_EQ(table_cell_text(item, "name"), "Сыр");
    EXPECT_EQ(table_cell_text(item, "w"), "1.5");
    EXPECT_EQ(table_cell_text(item, "batch"), "{{ batch }}");
    EXPECT_EQ(table_cell_text(Json(5), "w"), "{{ w }}");

    EXPECT_EQ(table_footer_text(1, 1), "Стр. 1 / 1   ·   всего 1 позиций");
    // The page count is the total divided by the rows drawn, rounded up: 10 / 4 gives 3 and 3 / 2
    // gives 2. With 0 rows drawn the divisor counts as 1, so 3 rows make 3 pages.
    EXPECT_EQ(table_footer_text(10, 4), "Стр. 1 / 3   ·   показано 4 из 10 позиций");
    EXPECT_EQ(table_footer_text(3, 2), "Стр. 1 / 2   ·   показано 2 из 3 позиций");
    EXPECT_EQ(table_footer_text(3, 0), "Стр. 1 / 3   ·   показано 0 из 3 позиций");

    const Json first = {{"production_date_batch", "01.02.2024"}, {"exp_date_full", "01.03.2024"}};
    EXPECT_EQ(table_group_title(true, "B1", &first),
              "Партия B1 · Произв.: 01.02.2024 · Годен до: 01.03.2024");
    const Json bare = Json::object();
    EXPECT_EQ(table_group_title(true, "—", &bare), "Партия —");
    EXPECT_EQ(table_group_title(false, "Сыр", &first), "Сыр");
}

TEST(TableSort, CodePointOrderAfterCaseFolding) {
    EXPECT_EQ(compare_sort_text("ёлка", "елка"), std::strong_ordering::equal);
    // Ё folds to е, which stands before ж; the code point of ё itself would come after ж.
    EXPECT_EQ(compare_sort_text("Ёлка", "жара"), std::strong_ordering::less);
    EXPECT_EQ(compare_sort_text("Apple", "apple"), std::strong_ordering::equal);
    EXPECT_EQ(compare_sort_text("zebra", "арбуз"), std::strong_ordering::less);
    EXPECT_EQ(compare_sort_text("ab", "abc"), std::strong_ordering::less);
    const Json a = {{"production_date_batch", "01.02.2024"}};
    const Json b = {{"production_date_batch", "15.01.2024"}};
    // The row of 1 February goes ahead of the one of 15 January, which is the order of the two
    // strings as text: "01" stands before "15".
    EXPECT_TRUE(sort_rows_by_date(&a, &b));
    EXPECT_FALSE(sort_rows_by_date(&b, &a));
}

// A table on a label whose canvas is in dots (1 unit = 1 dot at 203 dpi, 464 x 320).
struct TableRun {
    Result<TableCounts> counts;
    std::vector<std::uint8_t> bitmap;
};

TableRun run_table(Json element, const Json& data) {
    TableRun run;
    // A row of 464 dots takes 58 bytes. The bitmap gets its size before the view is made, because
    // the view draws into the vector's storage and a later resize could move it.
    run.bitmap.assign(58 * 320, 0);
    BitmapView view{run.bitmap, 58, 464, 320};
    RasterContext ctx;
    ctx.width_dots = 464;
    ctx.height_dots = 320;
    element["type"] = "table";
    run.counts = draw_table(view, ctx, element, data);
    return run;
}

Json items(int n) {
    Json list = Json::array();
    for (int i = 0; i < n; ++i) {
        list.push_back(
            {{"name", "Item " + std::to_string(i)}, {"batch_number", i % 2 ? "B2" : "B1"}});
    }
    return list;
}

const Json kColumns =
    Json::array({{{"key", "name"}, {"title", "Наименование"}}, {{"key", "batch_number"}}});

TEST(TableElement, TakesItemsAndStopsAtTheFooter) {
    struct Case {
        const char* name;
        Json element;
        Json data;
        std::size_t taken, drawn;
    };
    // With groups, the header and the first title end at 19 + 15 = 34, so rows would end at 53,
    // 72, 91 and 110, and the last is past 105. Three fit only if the B1 rows are drawn together:
    // in list order a B2 title would follow the first row, and the space would run out after two.
    const Case cases[] = {
        {"no items: the data itself is the row",
         {{"columns", kColumns}, {"w", 400}, {"h", 300}},
         Json{{"name", "Сыр"}},
         1,
         1},
        {"empty items",
         {{"columns", kColumns}, {"w", 400}, {"h", 300}},
         Json{{"items", Json::array()}},
         0,
         0},
        {"maxRows keeps the first",
         {{"columns", kColumns}, {"w", 400}, {"h", 300}, {"maxRows", 5}, {"sortBy", "name"}},
         Json{{"items", items(8)}},
         5,
         5},
        {"maxRows 0.4 keeps none",
         {{"columns", kColumns}, {"w", 400}, {"h", 300}, {"maxRows", 0.4}},
         Json{{"items", items(8)}},
         0,
         0},
        // Header 19 dots, rows 19 dots, bottom limit 150 - 45 = 105: rows end at 38, 57, 76,
        // 95, and the fifth (114) no longer fits.
        {"short table",
         {{"columns", kColumns}, {"w", 400}, {"h", 150}},
         Json{{"items", items(10)}},
         10,
         4},
        // A 15-dot title row first leaves room for three rows.
        {"group titles take rows",
         {{"columns", kColumns}, {"w", 400}, {"h", 150}, {"groupBy", "batch"}},
         Json{{"items", items(10)}},
         10,
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = run_table(c.element, c.data);
        ASSERT_TRUE(run.counts) << run.counts.error().text;
        EXPECT_EQ(run.counts->taken, c.taken);
        EXPECT_EQ(run.counts->drawn, c.drawn);
    }
    for (const auto& [element, error] :
         {std::pair{Json{{"w", 10}}, "table has no columns array"},
          std::pair{Json{{"columns", Json::array()}}, "table has no columns"},
          std::pair{Json{{"columns", Json::array({"name"})}}, "table column must be an object"}}) {
        auto run = run_table(element, Json::object());
        ASSERT_FALSE(run.counts);
        EXPECT_EQ(run.counts.error().text, error);
    }
}

TEST(TableElement, GridAndFooterLines) {
    // Dots are packed eight to a byte with the leftmost in the highest bit: x = 10 is byte 1 of
    // the row, mask 0x20. `to` is exclusive.
    auto row_black = [](const TableRun& r, int y, int from, int to) {
        for (int x = from; x < to; ++x) {
            if (!(r.bitmap[y * 58 + x / 8] & (0x80 >> (x % 8)))) return false;
        }
        return true;
    };
    // 10 dots per em: row height 15, footer band 45, bottom limit 10 + 200 - 45 = 165.
    const Json base = {{"columns", kColumns}, {"x", 10}, {"y", 10}, {"w", 300}, {"h", 200}};
    auto bordered = run_table(base, Json{{"items", items(2)}});
    EXPECT_TRUE(row_black(bordered, 10, 10, 310)) << "top line";
    // The box covers rows 10 to 10 + 200 - 1 = 209, so its bottom line lies inside the box.
    EXPECT_TRUE(row_black(bordered, 209, 10, 310)) << "bottom line";
    EXPECT_TRUE(row_black(bordered, 165, 10, 310)) << "footer line";
    Json plain = base;
    plain["showBorders"] = false;
    auto open = run_table(plain, Json{{"items", items(2)}});
    EXPECT_FALSE(row_black(open, 10, 10, 310));
    EXPECT_TRUE(row_black(open, 165, 10, 310)) << "the footer line stays without borders";
    auto empty = run_table(plain, Json{{"items", Json::array()}});
    EXPECT_FALSE(row_black(empty, 165, 10, 310)) << "no footer without items";
}

TEST(TableRow, FitsOnlyAboveTheBottomLimit) {
    std::vector<std::uint8_t> bytes(58 * 320, 0);
    BitmapView view{bytes, 58, 464, 320};
    const std::vector<TableColumn> columns = {{"name", "name", 40}, {"w", "w", 220}};
    const auto& face = select_label_font("Inter", false);
    // The layout points to `columns` and `face`, so both must outlive it.
    TableRowLayout layout{{0, 0, 464, 320},
                          &columns,
                          &face,
                          font_pixel_scale(face, 10),
                          11.0f,
                          4,
                          15,
                          0,
                          260,
                          0,
                          true};
    const Json one_line = {{"name", "Сыр"}, {"w", 1}};
    // A row may end exactly on the limit: 100 + 19 = 119 fits, and one dot less gives nullopt
    // instead of a height.
    layout.bottom_limit = 100 + 19;  // one line: round(11) + 2 * 4 = 19
    EXPECT_EQ(draw_table_row(view, layout, 100, one_line), 19);
    layout.bottom_limit = 100 + 18;
    EXPECT_EQ(draw_table_row(view, layout, 100, one_line), std::nullopt);
    // A cell breaking into three lines makes the row three line steps plus two insets high.
    layout.bottom_limit = 320;
    // The tallest cell sets the row height. Each word needs its own line in the 40-dot column,
    // while the missing `w` leaves the other cell with its short placeholder.
    EXPECT_EQ(draw_table_row(view, layout, 0, Json{{"name", "один два три"}}), 33 + 8);
}

}  // namespace
}  // namespace native_raster::test
