// The weighing screen's status chips at the size classes an operator meets: the operator reads
// the whole state, so the longest state lines the runtime writes fit their chip uncut.

#include "tests/native/support/station_fixture.h"

#include <gtest/gtest.h>

#include <QQuickItem>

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

}  // namespace
}  // namespace weighing
