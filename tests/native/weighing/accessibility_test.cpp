// What a screen reader learns from the shared widgets: roles, names, values and actions, as
// Qt hands them to AT-SPI.

#include "native/weighing/station_window.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace weighing {
namespace {

// Each test gets its own engine and window, filled with one sample of each shared widget. The
// window's clicks and last_edit properties record what the widgets signal, so a test can tell that
// an accessibility call reached the QML handler.
class Widgets : public testing::Test {
  protected:
    void SetUp() override {
        // The types and the import path have to be in place before setData compiles the import
        // line. Otherwise create() yields null and the assertion below stops the test with the
        // component's error text.
        register_qml_types();
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import Morvenkast.Weighing
            Window {
                width: 600; height: 300; visible: true
                property int clicks: 0
                property string last_edit: ""
                Column {
                    TextLabel { objectName: "label"; text: "Весы: подключены" }
                    PillButton { objectName: "pill"; caption: "Проверить все"; onClicked: clicks++ }
                    TextField {
                        objectName: "field"; placeholder: "Название или артикул"
                        onEdited: text => last_edit = text
                    }
                    Picture { objectName: "picture" }
                }
            })",
                          QUrl(QStringLiteral("qrc:/widgets_test.qml")));
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Finds the interface for an objectName. A text field keeps its editable part in a child named
    // with the suffix Input, so "field" resolves to "fieldInput" when that child exists; the other
    // widgets answer for themselves. An unknown name gives null.
    QAccessibleInterface* accessible(const char* name) {
        auto* item = window->findChild<QQuickItem*>(name);
        if (!item) return nullptr;
        if (auto* input = item->findChild<QQuickItem*>(QString(name) + "Input")) item = input;
        return QAccessible::queryAccessibleInterface(item);
    }

    // Declared before the window so that it is destroyed after it: the window's QML objects still
    // need their engine while they are torn down.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

TEST_F(Widgets, LabelsButtonsImagesAndInputsCarryTheirRoles) {
    QAccessibleInterface* label = accessible("label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->role(), QAccessible::StaticText);
    EXPECT_EQ(label->text(QAccessible::Name), QStringLiteral("Весы: подключены"));

    QAccessibleInterface* pill = accessible("pill");
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->role(), QAccessible::Button);
    EXPECT_EQ(pill->text(QAccessible::Name), QStringLiteral("Проверить все"));
    // The press goes through the accessibility action, with no mouse event, and must still run
    // onClicked once: clicks goes from 0 to 1.
    ASSERT_NE(pill->actionInterface(), nullptr);
    pill->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(window->property("clicks").toInt(), 1);

    QAccessibleInterface* picture = accessible("picture");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->role(), QAccessible::Graphic);
}

TEST_F(Widgets, ATextInputShowsItsValueAndCanBeSet) {
    QAccessibleInterface* field = accessible("field");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->role(), QAccessible::EditableText);
    // This is the outer TextField, while the interface above may belong to its inner input.
    // Writing to one and reading from the other shows that the two stay in step in both
    // directions.
    auto* item = window->findChild<QQuickItem*>("field");
    item->setProperty("text", QStringLiteral("ART-0001"));
    EXPECT_EQ(field->text(QAccessible::Value), QStringLiteral("ART-0001"));
    // What AT-SPI's set_value reaches: the input's value.
    field->setText(QAccessible::Value, QStringLiteral("молоко"));
    EXPECT_EQ(item->property("text").toString(), QStringLiteral("молоко"));
    // last_edit is filled by onEdited alone, so a value set through accessibility counts as an
    // edit by the user.
    EXPECT_EQ(window->property("last_edit").toString(), QStringLiteral("молоко"));
}

}  // namespace
}  // namespace weighing
