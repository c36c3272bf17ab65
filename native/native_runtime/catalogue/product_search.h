#pragma once
// How the catalogue and the product picker match a typed search: in a name or an article,
// without regard to letter case in any alphabet, with "ё" and "е" taken as one letter, and with
// "%" and "_" standing for any run of characters and any one character as in LIKE.

#include "native/native_ui/products.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace native_runtime {

// The matcher for `query` (trimmed, first 256 characters); none for an empty query, which
// lists everything.
native_ui::ProductMatcher product_matcher(std::string_view query);

// The catalogue's page for `query`, up to `limit` rows (more than a hundred matches), with
// `selected` kept chosen while it is listed.
common::Result<native_ui::CatalogPage> load_catalogue_page(
    const native_ui::ProductionServices& services, std::optional<std::int64_t> selected,
    const std::string& query, std::size_t limit);

// The product picker's rows for `query`: at most fifty.
common::Result<std::vector<native_ui::NativeProduct>> search_picker_products(
    const native_ui::ProductionServices& services, const std::string& query);

// Whether `pattern` (with % and _) matches the whole of `text`; both folded already.
bool like_match(std::u32string_view pattern, std::u32string_view text);

// Lower-cased with "ё" as "е".
std::u32string fold_search_text(std::string_view text);

// The picker's query: trimmed and cut to its first 96 characters.
QString picker_query(const QString& text);

}  // namespace native_runtime
