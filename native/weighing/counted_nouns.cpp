#include "native/weighing/counted_nouns.h"

#include <QList>

#include <algorithm>

namespace weighing {

PluralForm plural_form(std::int64_t count, Language language) {
    // The magnitude decides: "-1 товар" agrees as "1 товар". Negative counts do not appear on
    // screens, but a wrong sign must not pick a wrong word either.
    const std::uint64_t n =
        count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    if (language == Language::en || language == Language::de)
        return n == 1 ? PluralForm::one : PluralForm::many;
    const std::uint64_t last = n % 10;
    const std::uint64_t last_two = n % 100;
    if (last == 1 && last_two != 11) return PluralForm::one;
    if (last >= 2 && last <= 4 && (last_two < 12 || last_two > 14)) return PluralForm::few;
    return PluralForm::many;
}

QString counted_noun(std::int64_t count, QStringView forms, Language language) {
    const QList<QStringView> parts = forms.split(u'|');
    const PluralForm form = plural_form(count, language);
    qsizetype index = 0;
    if (form != PluralForm::one) {
        // Two forms ("one|other") give the second to every count that is not one.
        index = parts.size() == 2 ? 1 : static_cast<qsizetype>(form);
    }
    return parts.at(std::min(index, parts.size() - 1)).toString();
}

QString counted_text(std::int64_t count, QStringView forms, Language language) {
    return QString::number(count) + u' ' + counted_noun(count, forms, language);
}

}  // namespace weighing
