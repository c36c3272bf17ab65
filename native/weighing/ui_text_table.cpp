/*
 * Turns tab-separated rows into a hash from name to four literals; a look-up then uses the
 * language's enum value as the index into the row.
 */
#include "native/weighing/ui_text_table.h"

#include <QFile>

namespace weighing {

Language language_from_code(QStringView code) {
    if (code == u"en") return Language::en;
    if (code == u"de") return Language::de;
    if (code == u"uk") return Language::uk;
    return Language::ru;
}

UiTextTable UiTextTable::parse(QStringView tsv) {
    UiTextTable table;
    for (QStringView line : tsv.split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const auto cells = line.split(u'\t');
        // A row with a missing or extra tab is dropped silently, so its name looks unknown later.
        if (cells.size() != 5) continue;
        // The cell order must follow the values of Language: de is 2, so it gets cells[3]. For a
        // repeated name the last row wins.
        table.rows_.insert(cells[0].toString(), {cells[1].toString(), cells[2].toString(),
                                                 cells[3].toString(), cells[4].toString()});
    }
    return table;
}

UiTextTable UiTextTable::built_in() {
    QFile file(QStringLiteral(":/Morvenkast/Weighing/ui_texts.tsv"));
    if (!file.open(QIODevice::ReadOnly)) return UiTextTable{};
    return parse(QString::fromUtf8(file.readAll()));
}

QString UiTextTable::text(QStringView name, Language language) const {
    auto it = rows_.constFind(name.toString());
    if (it == rows_.cend()) return {};
    return (*it)[static_cast<std::size_t>(language)];
}

}  // namespace weighing
