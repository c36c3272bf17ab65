#include "native/native_runtime/catalogue/product_search.h"

#include "native/native_runtime/catalogue/catalogue_state.h"
#include "native/native_runtime/frame/sort_text.h"

#include <algorithm>
#include <utility>

namespace native_runtime {

std::u32string fold_search_text(std::string_view text) {
    // Articles, and many names, are plain ASCII, where lower-casing is A-Z alone; a search folds
    // every product, so those skip the round trip through QString.
    if (std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::u32string out(text.size(), U'\0');
        std::ranges::transform(text, out.begin(), [](char c) {
            return static_cast<char32_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        });
        return out;
    }
    return fold_sort_chars(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower());
}

bool like_match(std::u32string_view pattern, std::u32string_view text) {
    // Greedy with one backtrack point: the last "%" seen and where its run ended. One point is
    // enough only while every "%" of the pattern is taken as the wildcard; matched as a literal
    // against a "%" in the name (a fat content "45%") it would swallow the pattern's own
    // trailing "%" and leave nothing to backtrack to.
    std::size_t p = 0, t = 0;
    std::size_t star = std::u32string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == U'%') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && (pattern[p] == U'_' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (star != std::u32string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'%') ++p;
    return p == pattern.size();
}

native_ui::ProductMatcher product_matcher(std::string_view query) {
    const std::string text = native_ui::search_text(query);
    if (text.empty()) return {};
    std::u32string pattern = U"%" + fold_search_text(text) + U"%";
    return [pattern = std::move(pattern)](std::string_view name, std::string_view article) {
        return like_match(pattern, fold_search_text(name)) ||
               like_match(pattern, fold_search_text(article));
    };
}

common::Result<native_ui::CatalogPage> load_catalogue_page(
    const native_ui::ProductionServices& services, std::optional<std::int64_t> selected,
    const std::string& query, std::size_t limit) {
    const auto matcher = product_matcher(query);
    return matcher ? native_ui::load_matching_products(services, selected, matcher, limit)
                   : native_ui::load_products(services, selected, "", limit);
}

common::Result<std::vector<native_ui::NativeProduct>> search_picker_products(
    const native_ui::ProductionServices& services, const std::string& query) {
    const auto matcher = product_matcher(query);
    return matcher ? native_ui::search_matching_products(services, matcher, native_ui::kSearchLimit)
                   : native_ui::search_products(services, "");
}

QString picker_query(const QString& text) {
    const QList<uint> chars = text.trimmed().toUcs4();
    const auto kept = chars.mid(0, static_cast<qsizetype>(kPickerQueryChars));
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

}  // namespace native_runtime
