// The action button's face under the pointer: on a touch screen the pointer rests on the button
// just pressed, so the hovered face must keep its caption readable (WCAG contrast of at least
// 4.5:1, computed from the colours the face and its caption really take).

#include "tests/native/support/station_fixture.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace weighing {
namespace {

double relative_luminance(const QColor& colour) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = relative_luminance(a);
    const double lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ButtonFace, TheCaptionStaysReadableUnderThePointer) {
    native_test::WidgetGallery gallery(R"(
        width: 600; height: 300
        Column {
            x: 100; y: 60; spacing: 20
            ActionButton { objectName: "primary"; width: 230; caption: "ЗАПУСТИТЬ ПАРТИЮ" }
            ActionButton { objectName: "plain"; width: 230; style: "plain"; caption: "ОБНОВИТЬ" }
        })",
                                       600, 300);
    for (const char16_t* name : {u"primary", u"plain"}) {
        const QString face_name = QString::fromUtf16(name);
        QQuickItem* face = gallery.item(face_name);
        QQuickItem* caption = gallery.item(face_name + u"Caption"_qs);
        ASSERT_NE(face, nullptr);
        ASSERT_NE(caption, nullptr);
        QTest::mouseMove(&gallery.window(), QPoint(5, 5));
        gallery.settle();
        const QColor resting = face->property("color").value<QColor>();
        QTest::mouseMove(&gallery.window(), gallery.centre(face_name).toPoint());
        gallery.settle();
        const QColor hovered = face->property("color").value<QColor>();
        ASSERT_NE(hovered, resting) << face_name.toStdString() << ": the pointer did not reach it";
        EXPECT_GE(contrast(hovered, caption->property("color").value<QColor>()), 4.5)
            << face_name.toStdString() << " hovered: " << hovered.name().toStdString();
    }
}

// The contrast of a button as the window drew it: the pixels inside its rounded corners, the
// commonest colour taken as its face and the one furthest from it in luminance as its caption.
double drawn_contrast(native_test::StationWindow& station, const QQuickItem* button) {
    const QRectF box = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
    const QImage picture = station.window().grabWindow().convertToFormat(QImage::Format_RGB32);
    const QRect inside = box.adjusted(8, 4, -8, -4).toAlignedRect() & picture.rect();
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[picture.pixel(x, y)];
    if (counts.isEmpty()) return 0;
    const QRgb face =
        std::max_element(counts.keyValueBegin(), counts.keyValueEnd(),
                         [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    const double face_luminance = relative_luminance(QColor(face));
    double ink = face_luminance;
    for (auto it = counts.keyBegin(); it != counts.keyEnd(); ++it) {
        const double l = relative_luminance(QColor(*it));
        if (std::abs(l - face_luminance) > std::abs(ink - face_luminance)) ink = l;
    }
    return (std::max(ink, face_luminance) + 0.05) / (std::min(ink, face_luminance) + 0.05);
}

// The answers of the station's questions that record, print or go elsewhere: at rest and under
// the pointer that just opened the question (on a touch screen it rests where the finger was),
// their captions stand out from their faces at 4.5:1 at least, in every language.
TEST(ButtonFace, TheQuestionsAnswersAreReadableAsDrawn) {
    struct Question {
        const char* dialog;
        void (RootState::*put)(const QString&);
    };
    const Question questions[] = {
        {"PanPackQuestion", &RootState::set_pan_ask_text},
        {"ReprintQuestion", &RootState::set_reprint_ask_text},
        {"BoxElsewhereQuestion", &RootState::set_box_elsewhere_text},
    };
    for (const char* language : {"ru", "en", "de"}) {
        for (const Question& question : questions) {
            SCOPED_TRACE(testing::Message() << language << " " << question.dialog);
            native_test::StationWindow station(1024, 600);
            station.root().set_language(QString::fromUtf8(language));
            (station.root().*question.put)(u"Весы не опустели после упаковки №12."_qs);
            station.settle();
            const QString name = QString::fromUtf8(question.dialog) + u"Confirm"_qs;
            QQuickItem* answer = station.item(name);
            ASSERT_TRUE(answer && answer->isVisible());
            QTest::mouseMove(&station.window(), QPoint(2, 2));
            station.settle();
            EXPECT_GE(drawn_contrast(station, answer), 4.5) << "at rest";
            QTest::mouseMove(&station.window(), station.centre(name).toPoint());
            station.settle();
            EXPECT_GE(drawn_contrast(station, answer), 4.5) << "under the pointer";
        }
    }
}

// A screen reader hears a shared button as it is drawn: disabled while drawn disabled, and not
// shown while the band it scrolls in clips it away.
TEST(ButtonFace, AScreenReaderHearsWhatTheFaceDraws) {
    native_test::WidgetGallery gallery(R"(
        width: 600; height: 300
        Flickable {
            objectName: "band"; x: 20; y: 20; width: 300; height: 100; clip: true
            contentHeight: 400
            PillButton { objectName: "shown"; width: 200; caption: "ПОВТОРИТЬ" }
            ActionButton { objectName: "dimmed"; y: 50; width: 200; caption: "ОБНОВИТЬ"
                           enabled_flag: false }
            ActionButton { objectName: "away"; y: 200; width: 200; caption: "ДАЛЕЕ" }
        })",
                                       600, 300);
    const auto state = [&](const char* name) {
        QAccessibleInterface* button =
            QAccessible::queryAccessibleInterface(gallery.item(QString::fromUtf8(name)));
        EXPECT_NE(button, nullptr) << name;
        EXPECT_EQ(button ? button->role() : QAccessible::NoRole, QAccessible::Button) << name;
        return button ? button->state() : QAccessible::State{};
    };
    EXPECT_FALSE(state("shown").disabled);
    EXPECT_FALSE(state("shown").offscreen);
    EXPECT_TRUE(state("dimmed").disabled);
    EXPECT_FALSE(state("away").disabled);
    EXPECT_TRUE(state("away").offscreen);
    gallery.item(u"band"_qs)->setProperty("contentY", 180);
    gallery.settle();
    EXPECT_TRUE(state("shown").offscreen);
    EXPECT_FALSE(state("away").offscreen);
}

}  // namespace
}  // namespace weighing
