/*
 * Checks the text order used for sorting: fold_sort_text yields code points with ё replaced by е,
 * and compare_sort_text orders two UTF-8 strings by that rule while ignoring case.
 */
#include "native/native_runtime/frame/sort_text.h"

#include <gtest/gtest.h>

namespace native_runtime {
namespace {

TEST(SortText, FoldsYoIntoYeAndNothingElse) {
    EXPECT_EQ(fold_sort_text("ёлка"), fold_sort_text("елка"));
    // The fold leaves capital Ё alone; ignoring case belongs to the comparison, where Ёж still
    // equals еж.
    EXPECT_EQ(fold_sort_text("Ё"), std::u32string{U'\u0401'});
    EXPECT_TRUE(fold_sort_text("").empty());
}

TEST(SortText, ComparesWithoutCaseAndWithYoAsYe) {
    struct Case {
        const char* a;
        const char* b;
        std::strong_ordering expected;
    };
    // By bare code point ё (U+0451) comes after я (U+044F), which would put ёж behind яма. Read as
    // еж it falls between дом and жук. A prefix sorts before the longer text, and the empty string
    // before both.
    const Case cases[] = {
        {"ёж", "еж", std::strong_ordering::equal}, {"Ёж", "еж", std::strong_ordering::equal},
        {"дом", "ёж", std::strong_ordering::less}, {"ёж", "жук", std::strong_ordering::less},
        {"ёж", "яма", std::strong_ordering::less}, {"zebra", "арбуз", std::strong_ordering::less},
        {"9", "a", std::strong_ordering::less},    {"", "a", std::strong_ordering::less},
        {"", "", std::strong_ordering::equal},     {"ab", "abc", std::strong_ordering::less},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compare_sort_text(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    }
}

}  // namespace
}  // namespace native_runtime
