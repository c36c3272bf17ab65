#pragma once
// Counted nouns that agree with their number: "1 товар", "3 товара", "5 товаров" in Russian and
// Ukrainian (one/few/many), "1 product", "2 products" in English and German (one/other). The
// forms come from the UI text table, one text per noun with the forms separated by "|".

#include "native/weighing/ui_text_table.h"

#include <QString>
#include <QStringView>

#include <cstdint>

namespace weighing {

enum class PluralForm { one = 0, few = 1, many = 2 };

// The form a count takes in `language`. English and German know only one and many (their
// "other"): every count but 1 takes the plural.
PluralForm plural_form(std::int64_t count, Language language);

// The form of `forms` ("one|few|many" or "one|other") that `count` takes; the last form given
// stands in for a missing one, so a text without "|" is used for every count.
QString counted_noun(std::int64_t count, QStringView forms, Language language);

// The count in decimal digits, a space and its agreeing noun: "3 товара".
QString counted_text(std::int64_t count, QStringView forms, Language language);

}  // namespace weighing
