// The action button's face under the pointer: on a touch screen the pointer rests on the button
// just pressed, so the hovered face must keep its caption readable (WCAG contrast of at least
// 4.5:1, computed from the colours the face and its caption really take).

#include "tests/native/support/station_fixture.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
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
