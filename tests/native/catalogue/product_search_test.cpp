// How a typed search matches product names and articles.
#include "native/native_runtime/catalogue/product_search.h"

#include <gtest/gtest.h>

namespace native_runtime {
namespace {

TEST(ProductSearch, MatchesWithoutCaseWithYoAsYeAndWithLikeWildcards) {
    struct Case {
        const char* query;
        const char* name;
        const char* article;
        bool expected;
    };
    const Case cases[] = {
        {"молоко", "Молоко 3,2%", "", true},  // Cyrillic case, which LIKE does not fold
        {"МОЛОКО", "молоко", "", true},
        {"ежик", "Ёжик", "", true},  // ё and е are one letter
        {"ёжик", "Ежик", "", true},
        {"ЁЖ", "ежевика", "", true},
        {"cheese", "CHEESE 45", "", true},
        {"cheddar", "Сыр CHEDDAR", "", true},  // Latin case inside a Cyrillic name
        {"СЫР", "сыр", "", true},
        {"ab-1", "Сыр", "AB-12", true},  // an ASCII article folds the same
        {"ab-1", "Сыр", "AB-21", false},
        {"4600", "Сыр", "460001", true},  // the article counts too
        {"46_0", "Сыр", "460001", true},  // "_" is any one character
        {"сыр%45", "Сыр Российский 45%", "", true},
        {"сырок", "Сыр", "", false},
        {"  ", "anything", "", true},  // blank lists everything
        {"%", "", "", true},
        {"_", "", "", false},
        // A "%" in the name after the typed text: the pattern's own trailing "%" is still the
        // wildcard.
        {"45", "Сыр Гауда 45% жирности", "", true},
        {"45%", "Сыр Гауда 45% жирности", "", true},
        {"45% ж", "Сыр Гауда 45% жирности", "", true},
        {"3", "Молоко 3% 3%", "", true},
        {"%", "Скидка 10%", "", true},
        {"10_", "Скидка 10%", "", true},
        {"10_", "Скидка 10", "", false},
        {"_", "Сыр", "", true},
        {"a_b", "a_b", "", true},
        {"\\", "Папка C:\\x", "", true},  // a backslash is an ordinary character
        {"\\", "Папка C:/x", "", false},
        {"гауда 45", "СЫР ГАУДА 45%", "", true},                                // Cyrillic case
        {"Сыр Гауда 45% жирности, брус", "Сыр Гауда 45% жирности", "", false},  // longer
        {"", "Сыр", "", true},
        {"😀_", "Торт 😀x", "", true},  // a character beyond 16 bits is one character
    };
    for (const auto& c : cases) {
        const auto matcher = product_matcher(c.query);
        const bool matched = !matcher || matcher(c.name, c.article);
        EXPECT_EQ(matched, c.expected) << c.query << " / " << c.name;
    }
}

TEST(ProductSearch, LikeMatchBacktracksOverRunsOfAnything) {
    struct Case {
        std::u32string_view pattern;
        std::u32string_view text;
        bool expected;
    };
    const Case cases[] = {
        {U"%ab%", U"aab", true},         {U"%aab%", U"aaab", true}, {U"a%b", U"acbcb", true},
        {U"a%b", U"acbc", false},        {U"%%", U"", true},        {U"a_c", U"abc", true},
        {U"a_c", U"ac", false},          {U"", U"", true},          {U"", U"x", false},
        {U"%45%", U"сыр 45% жир", true}, {U"%a%", U"%%a%%", true},  {U"%a%b%", U"a%%b%", true},
        {U"a%", U"b%", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(like_match(c.pattern, c.text), c.expected);
    }
}

TEST(ProductSearch, PickerQueryIsTrimmedAndCutToNinetySixCharacters) {
    EXPECT_EQ(picker_query(u"  сыр \t"_qs), u"сыр"_qs);
    QString long_text;
    for (int i = 0; i < 100; ++i) long_text += QChar(u'ж');
    EXPECT_EQ(picker_query(long_text).size(), 96);
    // A character beyond the 16-bit plane counts once.
    QString emoji = QString::fromUcs4(U"😀").repeated(100);
    EXPECT_EQ(picker_query(emoji).toUcs4().size(), 96);
}

}  // namespace
}  // namespace native_runtime
