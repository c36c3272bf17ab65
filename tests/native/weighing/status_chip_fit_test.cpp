// The weighing screen's status chips at the size classes an operator meets: the operator reads
// the whole state, so the longest state lines the runtime writes fit their chip uncut.

#include "tests/native/support/station_fixture.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>

namespace weighing {
namespace {

QRectF chip_scene_rect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

struct ChipLines {
    const char16_t* scale;
    const char16_t* printer;
    const char16_t* auto_print;  // empty: the chip shows the language's on/off text
    bool on;
};

const ChipLines kLines[] = {
    {u"Весы: подключение", u"Принтер: ожидает завершения операции",
     u"АВТОПЕЧАТЬ: ПРИНТЕР НЕДОСТУПЕН", true},
    {u"Весы: отключены", u"Принтер: состояние неизвестно", u"АВТОПЕЧАТЬ: ВЫБЕРИТЕ ОПЕРАТОРА", true},
    {u"Весы: подключены", u"Принтер: проверка состояния", u"АВТОПЕЧАТЬ: ПОДГОТОВКА", true},
    {u"Весы: ошибка", u"Принтер: не настроен", u"", false},
};

TEST(StatusChips, TheWholeStateFitsEveryChip) {
    const std::pair<int, int> sizes[] = {{1024, 600}, {1024, 768}, {1366, 768}, {1920, 1080}};
    for (auto [w, h] : sizes) {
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
                station.settle();
                for (const char16_t* chip_name :
                     {u"ScaleStatusChip", u"PrinterStatusChip", u"AutoPrintStatusChip"}) {
                    const QString name = QString::fromUtf16(chip_name);
                    const QQuickItem* chip = station.item(name);
                    const QQuickItem* label = station.item(name + u"Text"_qs);
                    ASSERT_NE(chip, nullptr);
                    ASSERT_NE(label, nullptr);
                    const std::string shown = label->property("text").toString().toStdString();
                    EXPECT_FALSE(label->property("truncated").toBool())
                        << shown << " w=" << label->width() << " h=" << label->height()
                        << " lines=" << label->property("lineCount").toInt()
                        << " cw=" << label->property("contentWidth").toDouble() << " px="
                        << label->property("fontInfo").toMap().value(u"pixelSize"_qs).toInt();
                    const QRectF box = chip_scene_rect(chip);
                    const QRectF text = chip_scene_rect(label);
                    EXPECT_LE(label->property("contentWidth").toDouble(), text.width() + 0.5)
                        << shown;
                    EXPECT_LE(label->property("contentHeight").toDouble(), box.height()) << shown;
                    EXPECT_GE(text.left(), box.left()) << shown;
                    EXPECT_LE(text.right(), box.right() + 0.5) << shown;
                    // Shrinking stops where a chip's caption is still read at a glance.
                    EXPECT_GE(label->property("fontInfo").toMap().value(u"pixelSize"_qs).toInt(),
                              10)
                        << shown;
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
            EXPECT_EQ(label->property("text").toString(), line);
            const QRectF box = chip_scene_rect(tile);
            const QRectF text = chip_scene_rect(label);
            EXPECT_LE(label->property("contentWidth").toDouble(), text.width() + 0.5);
            EXPECT_GE(text.left(), box.left());
            EXPECT_LE(text.right(), box.right());
            // A line that fits keeps its size; one that shrinks stays readable.
            const int pixels = label->property("fontInfo").toMap().value(u"pixelSize"_qs).toInt();
            EXPECT_GE(pixels, 9);
            if (w >= 1600) EXPECT_EQ(pixels, 12);
        }
    }
}

}  // namespace
}  // namespace weighing
