/*
 * Checks the text rules of the on-screen keypads: each function takes the text shown so far and a
 * key or a step, and returns the whole new text. They keep no state of their own, so text that is
 * already too long or malformed is put in order on each call, before the key or step is applied.
 * Control keys arrive as words between double underscores and share the key argument with ordinary
 * characters.
 */
#include "native/native_runtime/frame/input_rules.h"

#include <gtest/gtest.h>

namespace native_runtime {
namespace {

TEST(InputRules, QuantityKeypadKeepsOneToFiveThousand) {
    struct Case {
        const char16_t* text;
        const char16_t* key;
        const char16_t* expected;
    };
    // A key that would lead past 5000 is dropped: 500 and 1 would make 5001, so 500 stays. The old
    // text is first reduced to its digits and cut to four, so 123456 becomes 1234, and backspace
    // then leaves 123. A zero cannot start a number, but one already there is kept. A key must be
    // a single ASCII digit.
    const Case cases[] = {
        {u"", u"0", u""},
        {u"", u"7", u"7"},
        {u"500", u"0", u"5000"},
        {u"500", u"1", u"500"},
        {u"5000", u"9", u"5000"},
        {u"12a3", u"4", u"1234"},
        {u"123456", u"7", u"1234"},
        {u"123456", u"__BACKSPACE__", u"123"},
        {u"", u"__BACKSPACE__", u""},
        {u"77x", u"__CLEAR__", u""},
        {u"12", u"34", u"12"},
        {u"12", u"a", u"12"},
        {u"12", u"", u"12"},
        {u"12", u"٣", u"12"},
        {u"0", u"5", u"05"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const QString key = QString::fromUtf16(c.key);
        EXPECT_EQ(append_quantity_digit(text, key), QString::fromUtf16(c.expected))
            << text.toStdString() << " + " << key.toStdString();
    }
}

TEST(InputRules, KeyboardTextFollowsShiftAndKeepsNinetySixCharacters) {
    const QString full(96, u'я');
    const QString long_text(100, u'я');
    // 94 letters and one emoji are 95 characters but 96 UTF-16 units. The limit counts characters,
    // so one more letter fits, and backspace takes away both halves of the emoji.
    const QString emoji_95 = QString(94, u'a') + QString::fromUtf16(u"😀");
    struct Case {
        QString text;
        QString key;
        bool shift;
        QString expected;
    };
    // Shift alone sets the case, whatever case the key came in. Upper-casing can lengthen a key: ß
    // becomes SS, and with 95 characters present only its first S fits. Text of 100 characters is
    // cut to 96 before the key is applied, so backspace leaves 95.
    const Case cases[] = {
        {u"ab"_qs, u"Я"_qs, false, u"abя"_qs},
        {u"ab"_qs, u"я"_qs, true, u"abЯ"_qs},
        {u"Ab"_qs, u"Q"_qs, false, u"Abq"_qs},
        {u""_qs, u"ß"_qs, true, u"SS"_qs},
        {u"x"_qs, u"ǅ"_qs, false, u"xǆ"_qs},
        {u"x"_qs, u"1"_qs, true, u"x1"_qs},
        {u"x"_qs, u" "_qs, true, u"x "_qs},
        {full, u"Я"_qs, true, full},
        {full, u"__BACKSPACE__"_qs, false, QString(95, u'я')},
        {full, u"__CLEAR__"_qs, false, u""_qs},
        {QString(95, u'я'), u"ab"_qs, false, QString(95, u'я') + u"a"_qs},
        {QString(95, u'я'), u"ß"_qs, true, QString(95, u'я') + u"S"_qs},
        {long_text, u"a"_qs, false, full},
        {long_text, u"__BACKSPACE__"_qs, false, QString(95, u'я')},
        {emoji_95, u"__BACKSPACE__"_qs, false, QString(94, u'a')},
        {emoji_95, u"b"_qs, false, emoji_95 + u"b"_qs},
        {u""_qs, u"__BACKSPACE__"_qs, false, u""_qs},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(append_keyboard_text(c.text, c.key, c.shift), c.expected)
            << c.text.toStdString() << " + " << c.key.toStdString() << " shift " << c.shift;
    }
}

TEST(InputRules, BatchCountStepsWithinOneToFiveThousand) {
    struct Case {
        const char16_t* text;
        std::int32_t delta;
        const char16_t* expected;
    };
    // Text that is no whole number counts as 1, hence an empty field plus 1 gives 2; so does a
    // number too long to hold. A readable number is brought into 1 to 5000 before the step: -5
    // becomes 1, then 2. A step is limited to 100 either way, so 10 plus 250 gives 110, and the
    // result is limited again.
    const Case cases[] = {
        {u"", 1, u"2"},
        {u"  ", 1, u"2"},
        {u"abc", -1, u"1"},
        {u"+", 1, u"2"},
        {u"-", 1, u"2"},
        {u"+-5", 1, u"2"},
        {u"4999", 1, u"5000"},
        {u"5000", 1, u"5000"},
        {u"9999", -1, u"4999"},
        {u"-5", 1, u"2"},
        {u"10", 250, u"110"},
        {u"300", -250, u"200"},
        {u" +42 ", 1, u"43"},
        {u"007", 1, u"8"},
        {u"12.5", 1, u"2"},
        {u"99999999999999999999", -1, u"1"},
        {u"1", -1, u"1"},
        {u"1", INT32_MIN, u"1"},
        {u"4990", INT32_MAX, u"5000"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(step_batch_count(text, c.delta), QString::fromUtf16(c.expected))
            << text.toStdString() << " by " << c.delta;
    }
}

}  // namespace
}  // namespace native_runtime
