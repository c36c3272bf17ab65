/*
 * Turns label texts into UTF-32 strings whose plain comparison gives the sort order. The fold
 * functions only replace one letter; compare_sort_text also lower-cases both sides.
 */
#include "native/native_runtime/frame/sort_text.h"

#include <QList>
#include <QString>

namespace native_runtime {

namespace {

std::u32string code_points(const QString& text) {
    const QList<uint> chars = text.toUcs4();
    std::u32string out;
    out.reserve(static_cast<std::size_t>(chars.size()));
    for (char32_t c : chars) out.push_back(c == U'\u0451' ? U'\u0435' : c);
    return out;
}

QString from_utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::u32string fold_sort_text(std::string_view text) {
    return code_points(from_utf8(text));
}

std::u32string fold_sort_chars(const QString& text) {
    return code_points(text);
}

std::strong_ordering compare_sort_text(std::string_view a, std::string_view b) {
    // Lower-casing must come before the fold, which knows only the small letter: "Ё" becomes "ё"
    // and then "е".
    const std::u32string left = code_points(from_utf8(a).toLower());
    const std::u32string right = code_points(from_utf8(b).toLower());
    return left <=> right;
}

}  // namespace native_runtime
