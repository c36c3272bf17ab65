#pragma once
// Ordering of texts in sorted label tables: without regard to case, and with the Russian 'ё'
// counted as 'е' so words spelt either way sort together instead of 'ё' falling behind 'я'.

#include <QString>

#include <compare>
#include <string>
#include <string_view>

namespace native_runtime {

// The characters of `text` (UTF-8, normally already lower-cased) with U+0451 turned into
// U+0435; everything else passes unchanged. Invalid bytes become U+FFFD.
std::u32string fold_sort_text(std::string_view text);
// The same for text already in Qt's form.
std::u32string fold_sort_chars(const QString& text);

// Lower-cases both texts, folds them and compares code point by code point; a prefix sorts
// first.
std::strong_ordering compare_sort_text(std::string_view a, std::string_view b);

}  // namespace native_runtime
