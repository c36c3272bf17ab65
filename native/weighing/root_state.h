#pragma once
// The root state of the station window: every root property (declared once, in
// root_properties.txt, and expanded into RootProperties by the build), the translated texts
// (ui_texts.tsv) and every root callback. QML binds to this object and calls it; nothing else
// crosses between the screens and the runtime.
//
// Callbacks: each holds at most one handler. Installing replaces the earlier handler; a
// callback without a handler does nothing and yields the empty value of its result; while a
// handler runs its own callback has no handler, so a handler cannot re-enter itself.
// Everything here runs on the UI thread.

#include "native/weighing/derived_sizes.h"
#include "native/weighing/notice_board.h"
#include "native/weighing/root_generated.h"
#include "native/weighing/ui_text_table.h"

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>

namespace weighing {

class RootState : public RootProperties {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the runtime creates the root state")

  public:
    using Handler = std::function<QVariant(const QVariantList& args)>;

    explicit RootState(QObject* parent = nullptr);

    // False for a name that is no root callback, so a misspelt handler fails loudly in tests.
    bool install(QStringView callback, Handler handler);
    static bool is_callback(QStringView name);
    // Runs a callback as the window would: its handler, the operator gate and the guard
    // against re-entry as for a press.
    QVariant call(QStringView callback, const QVariantList& args = {}) {
        return invoke_callback(callback, args);
    }
    // The callback whose handler runs innermost now; empty outside every handler. A question
    // put by a handler names the press to repeat when the operator answers yes.
    QString running_callback() const { return calling_.isEmpty() ? QString() : calling_.last(); }

    // The operator login or its PIN dialog is up: nobody has taken the station, and the
    // callbacks that need an operator (operator_gate.h) are refused.
    bool operator_gate_shut() const;

    // Size classes and every length derived from them, from the window's physical size and
    // scale factor. Sizes that are not positive or not finite count as 1366 x 768.
    void apply_window_size(double physical_width, double physical_height, double scale);

    // Weekday captions, Monday first, in the current language.
    static QStringList weekday_names(QStringView language);

    // A count with its noun in the window's language ("3 товара"); the screens pass the noun's
    // forms from the text table, so a binding follows a change of language.
    Q_INVOKABLE QString count_with_noun(qint64 count, const QString& forms) const;
    // The noun alone in the form `count` asks for ("упаковок" for 10), for a count written
    // apart from it ("6 / 10 упаковок").
    Q_INVOKABLE QString noun_for(qint64 count, const QString& forms) const;
    // Whether an auto-print state says the printer cannot print the next load (stopped, out of
    // reach, failed, refused beside another product's open box): the screens draw such a line
    // as a warning, never in the colours of ready.
    Q_INVOKABLE bool auto_print_warns(const QString& status) const;
    // The colour family ("ready", "stopped", "unreachable", "unknown") of a printer chip's
    // line, as every screen draws that state (printer_tone.h).
    Q_INVOKABLE QString printer_chip_tone(const QString& shown) const;
    // The on-screen keyboard's layout for a search among `rows` (each with its "name"): the
    // window's language's alphabet (Latin, 1, for English and German, else Cyrillic, 0), but
    // Cyrillic in a Latin window over names written nearly all in Cyrillic (fewer than a
    // quarter of their letters Latin).
    Q_INVOKABLE int names_keyboard_layout(const QVariantList& rows) const;

    // Writes the text table's `name` (its "%1", "%2" … filled from `args`) into the string
    // property `property`, and writes it again in the new language whenever `language`
    // changes, for as long as the property still shows what was written here: a state word
    // on screen then follows the language without waiting for the next state. False for a
    // name that is no string property, so a misspelt property fails loudly in tests.
    bool show_text(const char* property, QStringView name, const QStringList& args = {});
    // The text table's `name` in the window's language, "%1" … filled from `args` in one pass.
    QString table_text(QStringView name, const QStringList& args = {}) const;
    // The table name show_text last wrote into `property`, while the property still shows what
    // it wrote; empty otherwise.
    QString shown_name(const char* property) const;
    // The arguments it wrote the name with.
    QStringList shown_args(const char* property) const;

    // A toast asked for while a dialog is open (`dialog_open`) waits for the last dialog to
    // close and then stands its full time: drawn at once it would lie across the card the
    // operator is reading. The latest such toast is the one shown; a warning's notice keeps
    // its detail and its look.
    void hold_toast(const QString& text, const QString& detail = {}, bool warning = false) {
        held_toast_ = text;
        held_toast_detail_ = detail;
        held_toast_warning_ = warning;
    }

    // A warning the operator has nothing to answer, under `key` (notice_board.h); `lasting`: its
    // cause ends by itself and withdraw_notice says so.
    void post_notice(const QString& key, const QString& text, const QString& detail,
                     bool lasting = false);
    void withdraw_notice(const QString& key);

  signals:
    // After a change of `language`, once the state words written by show_text follow it: the
    // runtime rebuilds the rows it wrote from data it already holds.
    void language_applied();
    // The operator closed the standing notice posted under `key`.
    void notice_closed(const QString& key);

  protected:
    QString ui_text(QStringView name) const override;
    QVariant invoke_callback(QStringView name, const QVariantList& args) override;

  private:
    // What show_text wrote into one property, so it can be written again in another language.
    struct ShownText {
        QString name;
        QStringList args;
        QString written;
    };

    void follow_language();
    void refresh_derived();
    void install_markup_handlers();
    void show_standing_notice();

    UiTextTable texts_ = UiTextTable::built_in();
    LogicalSize window_size_{1366, 768};
    QHash<QString, Handler> handlers_;
    QSet<QString> running_;
    QStringList calling_;
    QHash<QByteArray, ShownText> shown_texts_;
    QString held_toast_;
    QString held_toast_detail_;
    bool held_toast_warning_ = false;
    NoticeBoard notices_;
};

}  // namespace weighing
