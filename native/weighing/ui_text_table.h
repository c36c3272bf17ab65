#pragma once
// The translated texts of the station window: one row per text property with its Russian,
// English, German and Ukrainian literal, read from ui_texts.tsv (compiled into the program).
// "en", "de" and "uk" choose their column; every other language code means Russian.

#include <QHash>
#include <QString>
#include <QStringView>

#include <array>

namespace weighing {

enum class Language { ru = 0, en = 1, de = 2, uk = 3 };

Language language_from_code(QStringView code);

class UiTextTable {
  public:
    // Parses the table from its tab-separated form; lines starting with "#" are comments.
    static UiTextTable parse(QStringView tsv);
    // The table compiled into the program; empty when its resource is missing.
    static UiTextTable built_in();

    // The text in that language; the empty text for a name the table does not hold.
    QString text(QStringView name, Language language) const;
    bool contains(QStringView name) const { return rows_.contains(name.toString()); }
    qsizetype size() const { return rows_.size(); }

  private:
    QHash<QString, std::array<QString, 4>> rows_;
};

}  // namespace weighing
