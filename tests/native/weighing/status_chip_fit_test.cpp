// The weighing screen's status chips at the size classes an operator meets: the operator reads
// the whole state, so the longest state lines the runtime writes fit their chip uncut.

#include "tests/native/support/station_fixture.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <iterator>
#include <vector>

namespace weighing {
namespace {

// Maps the item's own rectangle, from its origin to its width and height, into scene coordinates.
// Items with different parents, such as a tile and a nested label, can then be compared edge by
// edge.
QRectF chip_scene_rect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// One combination of texts shown together, because the three chips share a row and the length of
// one affects the room left for the others. The pointers refer to string literals, which outlive
// every test.
struct ChipLines {
    const char16_t* scale;
    const char16_t* printer;
    const char16_t* auto_print;  // empty: the chip shows the language's on/off text
    bool on;
};

// These texts are fixed Russian, so they stay Russian when the window is switched to English. The
// exception is the last row, whose empty auto-print text lets the chip fall back to the wording of
// the current language.
const ChipLines kLines[] = {
    {u"Весы: подключение", u"Принтер: ожидает завершения операции",
     u"АВТОПЕЧАТЬ: ПРИНТЕР НЕДОСТУПЕН", true},
    {u"Весы: отключены", u"Принтер: состояние неизвестно", u"АВТОПЕЧАТЬ: ВЫБЕРИТЕ ОПЕРАТОРА", true},
    {u"Весы: подключены", u"Принтер: проверка состояния", u"АВТОПЕЧАТЬ: ПОДГОТОВКА", true},
    {u"Весы: ошибка", u"Принтер: не настроен", u"", false},
};

// The whole line is read: not cut, inside its chip, and not shrunk below 10 px.
void expect_chips_fit(native_test::StationWindow& station) {
    for (const char16_t* chip_name :
         {u"ScaleStatusChip", u"PrinterStatusChip", u"AutoPrintStatusChip"}) {
        const QString name = QString::fromUtf16(chip_name);
        const QQuickItem* chip = station.item(name);
        const QQuickItem* label = station.item(name + u"Text"_qs);
        // A fatal assertion leaves this helper only, not the test that called it, so after a
        // missing chip the caller goes on with its next line. The checks must come before the
        // first property read, which would dereference null.
        ASSERT_NE(chip, nullptr);
        ASSERT_NE(label, nullptr);
        const std::string shown = label->property("text").toString().toStdString();
        EXPECT_FALSE(label->property("truncated").toBool())
            << shown << " w=" << label->width() << " h=" << label->height()
            << " lines=" << label->property("lineCount").toInt()
            << " cw=" << label->property("contentWidth").toDouble()
            << " px=" << label->property("fontInfo").toMap().value(u"pixelSize"_qs).toInt();
        const QRectF box = chip_scene_rect(chip);
        const QRectF text = chip_scene_rect(label);
        // The half pixel of slack absorbs fractional layout widths. Width is measured against the
        // label and height against the chip, so a label lower than its text still passes as long
        // as the chip is high enough.
        EXPECT_LE(label->property("contentWidth").toDouble(), text.width() + 0.5) << shown;
        EXPECT_LE(label->property("contentHeight").toDouble(), box.height()) << shown;
        EXPECT_GE(text.left(), box.left()) << shown;
        EXPECT_LE(text.right(), box.right() + 0.5) << shown;
        // Shrinking stops where a chip's caption is still read at a glance.
        EXPECT_GE(label->property("fontInfo").toMap().value(u"pixelSize"_qs).toInt(), 10) << shown;
    }
}

// Width and height of the window. One window is built per pair and reused for the languages and
// lines inside it, so each pass must set again whatever the previous one changed.
const std::pair<int, int> kSizes[] = {{1024, 600}, {1024, 768}, {1366, 768}, {1920, 1080}};

TEST(StatusChips, TheWholeStateFitsEveryChip) {
    for (auto [w, h] : kSizes) {
        native_test::StationWindow station(w, h);
        auto& root = station.root();
        for (const char* language : {"ru", "en"}) {
            for (const ChipLines& lines : kLines) {
                SCOPED_TRACE(testing::Message() << w << "x" << h << " " << language << " "
                                                << QString::fromUtf16(lines.printer).toStdString());
                root.set_language(QString::fromUtf8(language));
                root.set_scale_status_line(QString::fromUtf16(lines.scale));
                root.set_printer_status_text(QString::fromUtf16(lines.printer));
                root.set_auto_print_status(QString::fromUtf16(lines.auto_print));
                root.set_auto_print_enabled(lines.on);
                // Settling comes after all the setters, so the chips are measured with the
                // complete set of lines and not with a mix of this pass and the last.
                station.settle();
                expect_chips_fit(station);
            }
        }
    }
}

// Every state line the runtime writes into a chip, in each of the four languages: English
// and German lines run longer than the Russian ones.
const char16_t* const kScaleLines[] = {
    u"scale_connected_text",
    u"scale_chip_connecting_text",
    u"scale_offline_text",
    u"scale_chip_error_text",
};
// These are keys for UiTextTable::text(), not texts to show. With 19 entries this is the longest
// of the three lists and so sets the number of passes in the test below.
const char16_t* const kPrinterLines[] = {
    u"printer_chip_connecting_text",    u"printer_chip_configured_text",
    u"printer_chip_unconfigured_text",  u"printer_chip_unknown_text",
    u"printer_unavailable_text",        u"printer_ready_text",
    u"printer_chip_printing_text",      u"printer_chip_busy_text",
    u"printer_chip_paused_text",        u"printer_chip_error_text",
    u"printer_chip_printer_error_text", u"printer_chip_head_open_text",
    u"printer_chip_paper_out_text",     u"printer_chip_paper_jam_text",
    u"printer_chip_ribbon_out_text",    u"printer_chip_buffer_full_text",
    u"printer_chip_checking_text",      u"printer_chip_not_ready_text",
    u"printer_config_damaged_text",
};
// Also read by auto_print_lines(), so a key added here is measured under the weight and on the
// fixed-weight page too. It is used there without arg(), so its text should hold no placeholder.
const char16_t* const kAutoPrintLines[] = {
    u"auto_print_ready_text",
    u"auto_print_preparing_text",
    u"auto_print_waiting_text",
    u"auto_print_choose_product_text",
    u"auto_print_no_template_text",
    u"auto_print_choose_operator_text",
    u"auto_print_simulator_text",
    u"auto_print_batch_mode_text",
    u"auto_print_out_of_tolerance_text",
    u"auto_print_printer_unavailable_text",
    u"auto_print_printing_text",
    u"auto_print_remove_item_text",
    u"auto_print_print_error_text",
    u"auto_print_manual_printing_text",
};

TEST(StatusChips, EveryStateLineFitsItsChipInEveryLanguage) {
    const UiTextTable table = UiTextTable::built_in();
    // The longest list decides: max(4, 19, 14) gives 19 passes, enough for each key of every list
    // to be shown at least once.
    const std::size_t rows =
        std::max({std::size(kScaleLines), std::size(kPrinterLines), std::size(kAutoPrintLines)});
    for (auto [w, h] : kSizes) {
        native_test::StationWindow station(w, h);
        auto& root = station.root();
        root.set_auto_print_enabled(true);
        for (const char* code : {"ru", "en", "de", "uk"}) {
            root.set_language(QString::fromUtf8(code));
            // The window and the table take the language separately, one as a code and the other
            // as a Language. Both must come from the same code, or the lines would be measured in
            // a window of another language.
            const Language language = language_from_code(QString::fromUtf8(code));
            // Each pass shows one line of every chip; the shorter lists start over.
            for (std::size_t i = 0; i < rows; ++i) {
                // The generic parameter is taken by reference so that it binds to the array itself
                // and std::size still knows its length. At i = 17 the scale list gives entry 17 %
                // 4 = 1, the printer list entry 17 and the auto-print list entry 17 % 14 = 3.
                const auto text = [&](const auto& names) {
                    const QString line = table.text(names[i % std::size(names)], language);
                    // An empty line would fit any chip, and an empty auto-print status would bring
                    // up the on/off text instead, so a text missing from the table must fail here
                    // and not pass as a good fit.
                    EXPECT_FALSE(line.isEmpty()) << code << " " << i;
                    return line;
                };
                root.set_scale_status_line(text(kScaleLines));
                root.set_printer_status_text(text(kPrinterLines));
                root.set_auto_print_status(text(kAutoPrintLines));
                // The message is built when the trace is created and reads the texts back from the
                // root, so it has to follow the setters; placed earlier, it would name the lines
                // of the previous pass.
                SCOPED_TRACE(testing::Message() << w << "x" << h << " " << code << " "
                                                << root.printer_status_text().toStdString() << " / "
                                                << root.auto_print_status().toStdString());
                station.settle();
                expect_chips_fit(station);
            }
        }
    }
}

// The chip row gives each chip its one-line width and shares what is left equally, with the
// gap of the window's size class: a state line breaks only when the row as a whole is short.
TEST(StatusChips, EachChipTakesItsLineAndAnEqualShareOfTheRest) {
    const UiTextTable table = UiTextTable::built_in();
    for (auto [w, h] : kSizes) {
        native_test::StationWindow station(w, h);
        auto& root = station.root();
        root.set_auto_print_enabled(true);
        for (const char* code : {"ru", "en", "de", "uk"}) {
            root.set_language(QString::fromUtf8(code));
            const Language language = language_from_code(QString::fromUtf8(code));
            for (const char16_t* auto_print : {u"auto_print_ready_text", u"auto_print_waiting_text",
                                               u"auto_print_printer_unavailable_text"}) {
                root.set_scale_status_line(table.text(u"scale_connected_text", language));
                root.set_printer_status_text(table.text(u"printer_ready_text", language));
                root.set_auto_print_status(table.text(auto_print, language));
                station.settle();
                SCOPED_TRACE(testing::Message() << w << "x" << h << " " << code << " "
                                                << root.auto_print_status().toStdString());
                const QQuickItem* row = station.item(u"WeighingStatusChips"_qs);
                ASSERT_NE(row, nullptr);
                const double gap = root.short_window() ? 6 : 8;
                // Three chips have two gaps between them, so the sum starts at 12 in a short
                // window and at 16 otherwise, before the chips' one-line widths are added.
                double preferred = 2 * gap;
                std::vector<const QQuickItem*> chips;
                for (const char16_t* name :
                     {u"ScaleStatusChip", u"PrinterStatusChip", u"AutoPrintStatusChip"}) {
                    chips.push_back(station.item(QString::fromUtf16(name)));
                    ASSERT_NE(chips.back(), nullptr);
                    preferred += chips.back()->implicitWidth();
                }
                // What the row has left after the one-line widths and gaps, split in three. For a
                // row of 1000 with widths 200, 300 and 350 and a gap of 8, preferred is 866 and
                // the share (1000 - 866) / 3 = 44.67, so the chips become 244.67, 344.67 and
                // 394.67 wide. A negative share means that the one-line widths do not fit
                // together.
                const double share = (row->width() - preferred) / 3;
                for (std::size_t i = 0; i < chips.size(); ++i) {
                    const QQuickItem* chip = chips[i];
                    if (i > 0) {
                        const QQuickItem* before = chips[i - 1];
                        // x() is relative to the parent, so this comparison needs the chips to be
                        // siblings in the row. It stands before the skip below because the gap
                        // must hold even when the row is short.
                        EXPECT_NEAR(chip->x() - (before->x() + before->width()), gap, 0.5);
                    }
                    if (share < 0) continue;  // the row is short: shrinking is the solver's
                    EXPECT_NEAR(chip->width(), chip->implicitWidth() + share, 0.5)
                        << chip->objectName().toStdString();
                    const QQuickItem* label = station.item(chip->objectName() + u"Text"_qs);
                    ASSERT_NE(label, nullptr);
                    // A chip that got its one-line width plus a share has no reason to wrap, so a
                    // second line here means that the implicit width is less than the text needs.
                    EXPECT_EQ(label->property("lineCount").toInt(), 1)
                        << label->property("text").toString().toStdString();
                }
            }
        }
    }
}

// The line under a stable gross weight says what the automatic print does; its longest states
// stay inside the gross tile, read whole, at every window size.
TEST(StabilityLine, TheWholeStateFitsTheGrossTile) {
    const std::pair<int, int> sizes[] = {{1024, 600}, {1024, 768}, {1366, 768}, {1920, 1080}};
    for (auto [w, h] : sizes) {
        native_test::StationWindow station(w, h);
        auto& root = station.root();
        root.set_weight_stable(true);
        root.set_auto_print_enabled(true);
        for (const char16_t* status :
             {u"АВТОПЕЧАТЬ: ВЫБЕРИТЕ ОПЕРАТОРА", u"АВТОПЕЧАТЬ: ПРИНТЕР НЕДОСТУПЕН",
              u"АВТОПЕЧАТЬ: СИМУЛЯТОР ВЕСОВ"}) {
            const QString line = QString::fromUtf16(status);
            SCOPED_TRACE(testing::Message() << w << "x" << h << " " << line.toStdString());
            root.set_auto_print_status(line);
            station.settle();
            const QQuickItem* tile = station.item(u"GrossWeightTile"_qs);
            const QQuickItem* label = station.item(u"StabilityBadgeText"_qs);
            ASSERT_NE(tile, nullptr);
            ASSERT_NE(label, nullptr);
            // The badge's row places the dot and the line when the window is drawn.
            tile->window()->grabWindow();
            // Confirms that the badge shows the status just set; otherwise the measurements below
            // would describe some other text.
            EXPECT_EQ(label->property("text").toString(), line);
            const QRectF box = chip_scene_rect(tile);
            const QRectF text = chip_scene_rect(label);
            EXPECT_LE(label->property("contentWidth").toDouble(), text.width() + 0.5);
            EXPECT_GE(text.left(), box.left());
            EXPECT_LE(text.right(), box.right());
            // A line that fits keeps its size; one that shrinks stays readable.
            const int pixels = label->property("fontInfo").toMap().value(u"pixelSize"_qs).toInt();
            EXPECT_GE(pixels, 9);
            // Of the sizes above this applies to 1920x1080 alone, where the line must keep its
            // full 12 px. The narrower windows may shrink it, down to 9.
            if (w >= 1600) {
                EXPECT_EQ(pixels, 12);
            }
        }
    }
}

}  // namespace
}  // namespace weighing

namespace weighing {
namespace {

// Where a text paints its lines (centred ones from the middle of their box), which may reach
// past the box itself.
QRectF painted_rect(const QQuickItem* text) {
    const QRectF box = chip_scene_rect(text);
    const double width = text->property("contentWidth").toDouble();
    const double height = text->property("contentHeight").toDouble();
    const bool centred = text->property("horizontalAlignment").toInt() == Qt::AlignHCenter;
    const bool middle = text->property("verticalAlignment").toInt() == Qt::AlignVCenter;
    return QRectF(box.left() + (centred ? (box.width() - width) / 2 : 0),
                  box.top() + (middle ? (box.height() - height) / 2 : 0), width, height);
}

// Rows place their children when the window polishes for a frame.
void frame(native_test::StationWindow& station) {
    // The first settle lets the property changes through before the frame is drawn, and the second
    // lets through what the drawing itself set off. The grabbed image is dropped, since it is the
    // rendering that matters. Without it, positions read afterwards could still belong to the
    // previous line.
    station.settle();
    (void)station.window().grabWindow();
    station.settle();
}

// Every line the automatic print writes under the gross weight and into the auto-print chips,
// the pan's lines (what the station knows of the load) with a pack number and the print button
// filled in.
QStringList auto_print_lines(const UiTextTable& table, Language language) {
    // The result holds 27 lines: the 14 shared keys, five more states, three with the button
    // caption, three with the pack number and two with both. Texts with placeholders are filled in
    // because the bare pattern would be shorter than what is really shown.
    QStringList lines;
    for (const char16_t* name : kAutoPrintLines) lines << table.text(name, language);
    const QString button = table.text(u"weighing_print_button_caption", language);
    const QString number = u"00012345"_qs;
    // The weight in the last of these is passed as a string, so its decimal comma appears as
    // written whatever the locale.
    lines << table.text(u"auto_print_printer_stopped_text", language)
          << table.text(u"auto_print_rearming_text", language)
          << table.text(u"auto_print_tare_only_text", language)
          << table.text(u"auto_print_crept_text", language)
          << table.text(u"auto_print_under_floor_text", language).arg(u"0,050"_qs);
    for (const char16_t* name : {u"auto_print_before_start_text", u"auto_print_scale_return_text",
                                 u"auto_print_new_load_text"})
        lines << table.text(name, language).arg(button);
    for (const char16_t* name :
         {u"auto_print_before_start_pack_text", u"auto_print_scale_return_pack_text",
          u"auto_print_pack_on_pan_text"})
        lines << table.text(name, language).arg(number);
    // Both values go into one arg() call, so the number takes the lower placeholder and the button
    // the higher, in whatever order a translation places them. The single pass also leaves the
    // inserted texts themselves untouched.
    for (const char16_t* name : {u"auto_print_pack_unknown_text", u"auto_print_pack_other_text"})
        lines << table.text(name, language).arg(number, button);
    return lines;
}

// The line under the weight is read whole inside the gross tile (on two lines where one is too
// short), never below 9 px; the header chip and the fixed-weight screen's tile hold it too.
TEST(StatusChips, EveryLineUnderTheWeightFitsItsTile) {
    const UiTextTable table = UiTextTable::built_in();
    // Three sizes, four languages, 27 lines and two pages make 648 drawn frames, so another size
    // adds 216 more.
    for (auto [w, h] : {std::pair{1024, 600}, std::pair{1366, 768}, std::pair{1920, 1080}}) {
        native_test::StationWindow station(w, h);
        auto& root = station.root();
        root.set_auto_print_enabled(true);
        root.set_weight_stable(true);
        for (const char* code : {"ru", "en", "de", "uk"}) {
            root.set_language(QString::fromUtf8(code));
            // The other two chips keep ordinary lines throughout, so within a language the
            // auto-print line is what changes the demand on the row.
            root.set_scale_status_line(
                table.text(u"scale_connected_text", language_from_code(root.language())));
            root.set_printer_status_text(
                table.text(u"printer_ready_text", language_from_code(root.language())));
            const QStringList lines = auto_print_lines(table, language_from_code(root.language()));
            // Needed for each language, because the previous one ended on page 5 and the gross
            // tile and the chips are looked up on this page.
            root.set_current_page(0);
            for (const QString& line : lines) {
                SCOPED_TRACE(testing::Message()
                             << w << "x" << h << " " << code << " " << line.toStdString());
                root.set_auto_print_status(line);
                frame(station);
                const QQuickItem* tile = station.item(u"GrossWeightTile"_qs);
                const QQuickItem* text = station.item(u"StabilityBadgeText"_qs);
                ASSERT_NE(tile, nullptr);
                ASSERT_NE(text, nullptr);
                EXPECT_EQ(text->property("text").toString(), line);
                EXPECT_FALSE(text->property("truncated").toBool())
                    << text->property("lineCount").toInt() << " lines at "
                    << text->property("fontInfo").toMap().value(u"pixelSize"_qs).toInt()
                    << " px in " << text->width() << "x" << text->height();
                // The tile is widened by half a pixel on each side to absorb rounding, then tested
                // against the painted area and not the label's box, which a long line may
                // overflow.
                const QRectF box = chip_scene_rect(tile).adjusted(-0.5, -0.5, 0.5, 0.5);
                const QRectF painted = painted_rect(text);
                EXPECT_TRUE(box.contains(painted))
                    << "painted " << painted.left() << "," << painted.top() << " "
                    << painted.width() << "x" << painted.height() << " in tile " << box.left()
                    << "," << box.top() << " " << box.width() << "x" << box.height();
                // Inside the line's own box too: the tile's digits stand right above it.
                const QQuickItem* badge = station.item(u"StabilityBadge"_qs);
                ASSERT_NE(badge, nullptr);
                const QRectF own = chip_scene_rect(badge).adjusted(-0.5, -0.5, 0.5, 0.5);
                EXPECT_TRUE(own.contains(painted))
                    << "painted " << painted.top() << " " << painted.height() << " in its box "
                    << own.top() << " " << own.height() << ", "
                    << text->property("lineCount").toInt() << " lines";
                EXPECT_GE(text->property("fontInfo").toMap().value(u"pixelSize"_qs).toInt(), 9);
                // Uses the frame just drawn to check the same line in the header chip, where the
                // lower limit is 10 px and not the 9 allowed under the weight.
                expect_chips_fit(station);
            }
            // The same lines run again on the fixed-weight page, with the language and the other
            // states left as set above.
            root.set_current_page(5);
            for (const QString& line : lines) {
                SCOPED_TRACE(testing::Message()
                             << w << "x" << h << " " << code << " fixed " << line.toStdString());
                root.set_auto_print_status(line);
                frame(station);
                const QQuickItem* fixed = station.item(u"auto_print_tile"_qs);
                // The label is found by its tile's name plus "Text", as with the chips. This tile
                // follows the chips' limit of 10 px too.
                const QQuickItem* fixed_text = station.item(u"auto_print_tileText"_qs);
                ASSERT_NE(fixed, nullptr);
                ASSERT_NE(fixed_text, nullptr);
                EXPECT_FALSE(fixed_text->property("truncated").toBool());
                EXPECT_TRUE(chip_scene_rect(fixed)
                                .adjusted(-0.5, -0.5, 0.5, 0.5)
                                .contains(painted_rect(fixed_text)));
                EXPECT_GE(fixed_text->property("fontInfo").toMap().value(u"pixelSize"_qs).toInt(),
                          10);
            }
        }
    }
}

}  // namespace
}  // namespace weighing
