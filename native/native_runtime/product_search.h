#pragma once
// How the catalogue and the product picker match a typed search: in a name or an article,
// without regard to letter case in any alphabet, with "ё" and "е" taken as one letter, and with
// "%" and "_" standing for any run of characters and any one character as in LIKE.

#include "native/native_ui/products.h"

#include <QList>
#include <QString>

#include <string>
#include <string_view>

namespace native_runtime {

// The matcher for `query` (trimmed, first 256 characters); none for an empty query, which
// lists everything.
native_ui::ProductMatcher product_matcher(std::string_view query);

// Whether `pattern` (with % and _) matches the whole of `text`; both folded already.
bool like_match(std::u32string_view pattern, std::u32string_view text);

// Lower-cased with "ё" as "е".
std::u32string fold_search_text(std::string_view text);

// The picker's query: trimmed and cut to its first 96 characters.
QString picker_query(const QString& text);

}  // namespace native_runtime
