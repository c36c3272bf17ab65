/*
 * Holds the window's state behind its properties: it dispatches named callbacks to installed
 * handlers, derives the layout sizes, words texts in the current language and publishes the notice
 * board. The constructor connects the change signals that keep dependent properties current, then
 * fills their first values and installs the handlers. Texts written through show_text are
 * remembered with their name and arguments, so a language change can word them again. Sizes flow
 * from apply_window_size through the size classes into refresh_derived, which also runs when the
 * rail or the box changes.
 */
#include "native/weighing/root_state.h"

#include "native/weighing/counted_nouns.h"
#include "native/weighing/handler_support.h"
#include "native/weighing/operator_gate.h"
#include "native/weighing/printer_tone.h"

#include <QDateTime>
#include <QMetaProperty>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <utility>

namespace weighing {

namespace {

constexpr double kFallbackWidth = 1366;
constexpr double kFallbackHeight = 768;

// Rejects NaN and infinity as well as zero and negative lengths.
bool usable_length(double value) {
    return std::isfinite(value) && value > 0;
}

// Counts characters as a reader sees them, not UTF-16 units: a letter followed by a combining
// accent is one, and so is an emoji stored as a surrogate pair. toNextBoundary returns -1 past the
// end, which stops the loop.
int grapheme_count(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0) ++count;
    return count;
}

}  // namespace

RootState::RootState(QObject* parent) : RootProperties(parent) {
    // These three properties feed the derived sizes but change without a new window size, so each
    // starts the calculation itself.
    auto refresh = [this] { refresh_derived(); };
    connect(this, &RootProperties::nav_user_collapsedChanged, this, refresh);
    connect(this, &RootProperties::box_package_countChanged, this, refresh);
    connect(this, &RootProperties::box_capacityChanged, this, refresh);
    connect(this, &RootProperties::pin_entryChanged, this,
            [this] { set_pin_length(grapheme_count(pin_entry())); });
    // The attention dialog tells a newer outcome than the passing toast ("working…" under
    // "not printed"), so the toast goes.
    connect(this, &RootProperties::alert_visibleChanged, this, [this] {
        if (alert_visible()) set_toast_visible(false);
    });
    // A toast never lies across a dialog: one standing when a dialog opens goes, as it does
    // before the attention dialog; one asked for meanwhile comes once the last has closed.
    connect(this, &RootProperties::dialog_openChanged, this, [this] {
        if (dialog_open()) {
            set_toast_visible(false);
        } else if (!held_toast_.isEmpty()) {
            // The dialog is closed by now, so the toast is shown and not held again.
            // show_brief_toast clears the detail and the warning mark, so the held ones must
            // follow it; exchange empties the store so that the toast does not come back after the
            // next dialog.
            show_brief_toast(*this, std::exchange(held_toast_, QString()));
            set_toast_detail_text(std::exchange(held_toast_detail_, QString()));
            set_toast_warning(std::exchange(held_toast_warning_, false));
        }
    });
    install(u"close_notice", [this](const QVariantList&) {
        // The key is copied first, because close() removes the notice that front() points to.
        const QString key = notices_.front() ? notices_.front()->key : QString();
        if (notices_.close()) {
            show_standing_notice();
            // Sent after the next notice is on display, so a listener sees the board already moved
            // on.
            Q_EMIT notice_closed(key);
        }
        return QVariant();
    });
    // The detail beneath the attention text is the cause of that text only: a new text comes
    // without one unless its writer gives it one after the text.
    connect(this, &RootProperties::alert_textChanged, this,
            [this] { set_alert_detail_text(QString()); });
    connect(this, &RootProperties::languageChanged, this, [this] {
        set_calendar_weekdays(QVariant(weekday_names(language())).toList());
        follow_language();
    });
    // The connection above runs on a change of language, so the first names are set here by hand.
    set_calendar_weekdays(QVariant(weekday_names(language())).toList());
    refresh_derived();
    install_markup_handlers();
}

bool RootState::is_callback(QStringView name) {
    return std::ranges::any_of(kCallbackNames,
                               [&](const char16_t* known) { return name == QStringView(known); });
}

// A name missing from kCallbackNames is refused with false. Installing on the same name again
// replaces the earlier handler.
bool RootState::install(QStringView callback, Handler handler) {
    if (!is_callback(callback)) return false;
    handlers_.insert(callback.toString(), std::move(handler));
    return true;
}

// Runs the handler installed for a name and returns its answer. An invalid QVariant comes back
// when there is no handler, when the gate refuses, or when the same callback is still running, so
// a handler that leads back to its own name does not recurse. Different callbacks may nest.
QVariant RootState::invoke_callback(QStringView name, const QVariantList& args) {
    const QString key = name.toString();
    auto it = handlers_.constFind(key);
    if (it == handlers_.cend() || !*it || running_.contains(key)) return {};
    if (operator_gate_shut() && needs_operator(name)) return {};
    // A copy: the handler may install another handler on a different callback meanwhile.
    Handler handler = *it;
    // The set answers whether a name is running; the list keeps the order of nested calls, with
    // the innermost last. Both are undone after the handler returns.
    running_.insert(key);
    calling_.push_back(key);
    QVariant result = handler(args);
    calling_.removeLast();
    running_.remove(key);
    return result;
}

bool RootState::operator_gate_shut() const {
    return operator_login_visible() || pin_dialog_visible();
}

// Recognises a warning by its wording, so the status must be in the same language as the texts it
// is compared with.
bool RootState::auto_print_warns(const QString& status) const {
    // An empty status is no warning, even if one of the texts were empty too.
    return !status.isEmpty() &&
           (status == auto_print_printer_stopped_text() ||
            status == auto_print_printer_unavailable_text() ||
            status == auto_print_print_error_text() || status == auto_print_scale_lost_text() ||
            status == auto_print_no_scale_text() || status == auto_print_box_elsewhere_text());
}

// Returns 0 for the Cyrillic layout and 1 for the Latin one, judged by the letters in the rows'
// "name" values. Digits, signs and letters of other scripts count for neither.
int RootState::names_keyboard_layout(const QVariantList& rows) const {
    qsizetype cyrillic = 0;
    qsizetype latin = 0;
    for (const QVariant& row : rows) {
        for (const QChar c : row.toMap().value(QStringLiteral("name")).toString()) {
            if (!c.isLetter()) continue;
            if (c.script() == QChar::Script_Cyrillic) ++cyrillic;
            if (c.script() == QChar::Script_Latin) ++latin;
        }
    }
    // A Cyrillic window keeps its alphabet: the list is sorted by name, and its first rows may
    // well be Latin names of a Cyrillic catalogue. A Latin one over names written nearly all in
    // Cyrillic (the station's usual catalogue) types Cyrillic.
    if (language() != u"en" && language() != u"de") return 0;
    // Cyrillic is chosen when Latin letters make up less than a quarter. With 81 Cyrillic and 19
    // Latin letters, 76 < 100 gives 0; with 75 and 25, 100 < 100 fails and gives 1. Rows without
    // letters give 1 as well.
    return cyrillic > 0 && latin * 4 < cyrillic + latin ? 0 : 1;
}

// The chip holds finished words, so its tone is found by wording the known chip lines with
// table_text and comparing.
QString RootState::printer_chip_tone(const QString& shown) const {
    return tone_name(shown_chip_tone(shown, [this](QStringView name) { return table_text(name); }));
}

QString RootState::count_with_noun(qint64 count, const QString& forms) const {
    return counted_text(count, forms, language_from_code(language()));
}

QString RootState::noun_for(qint64 count, const QString& forms) const {
    return counted_noun(count, forms, language_from_code(language()));
}

// Replaces %1 to %9 with the matching argument: "%1 / %2" with "3" and "8" becomes "3 / 8". A
// placeholder without an argument stays as written, and "%12" is read as %1 followed by a 2.
QString RootState::table_text(QStringView name, const QStringList& args) const {
    // One pass, so an argument that itself holds "%2" (a product named "45%") stays as it is.
    const QString pattern = ui_text(name);
    QString text;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // Gives -1 for a character that is no digit and at the end of the pattern, so a closing
        // "%" is copied as it is.
        const qsizetype digit = i + 1 < pattern.size() ? pattern[i + 1].digitValue() : -1;
        if (pattern[i] == u'%' && digit >= 1 && digit <= args.size()) {
            text += args[digit - 1];
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

// Writes a worded text into a property found by name and records where it came from. False means
// that nothing was recorded: the property is unknown, is not a QString or cannot be written.
bool RootState::show_text(const char* property, QStringView name, const QStringList& args) {
    const int index = metaObject()->indexOfProperty(property);
    if (index < 0) return false;
    const QMetaProperty meta = metaObject()->property(index);
    if (meta.metaType() != QMetaType::fromType<QString>() || !meta.isWritable()) return false;
    const QString text = table_text(name, args);
    // Recorded before the write, so a change handler that asks shown_name during the write already
    // finds the new record.
    shown_texts_.insert(QByteArray(property), ShownText{name.toString(), args, text});
    return meta.write(this, text);
}

// Gives the table name behind a property's text, or an empty string once the property holds
// something other than what show_text wrote.
QString RootState::shown_name(const char* property) const {
    const auto shown = shown_texts_.find(QByteArray(property));
    if (shown == shown_texts_.end() || this->property(property).toString() != shown->written)
        return {};
    return shown->name;
}

// Goes through shown_name, so arguments of an overwritten text are not returned.
QStringList RootState::shown_args(const char* property) const {
    return shown_name(property).isEmpty() ? QStringList()
                                          : shown_texts_.value(QByteArray(property)).args;
}

void RootState::follow_language() {
    // A copy: writing a property runs its bindings and handlers, which may show texts too.
    const auto shown = shown_texts_;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        const char* property_name = it.key().constData();
        // Looked up again in the live table, since an earlier write in this loop may have led a
        // handler to show another text here. That record differs from the copy and is skipped.
        auto current = shown_texts_.find(it.key());
        if (current == shown_texts_.end() || current->written != it->written) continue;
        // Something else was written since: that newer text is not ours to translate.
        if (property(property_name).toString() != it->written) {
            shown_texts_.erase(current);
            continue;
        }
        // The record is brought up to date before the property, so handlers run by the write find
        // the two in agreement.
        current->written = table_text(it->name, it->args);
        setProperty(property_name, QString(current->written));
    }
    // Comes after the loop, when the remembered texts are in the new language.
    Q_EMIT language_applied();
}

QString RootState::ui_text(QStringView name) const {
    return texts_.text(name, language_from_code(language()));
}

// Monday comes first. Russian is returned after the switch, so it also serves as the fallback.
QStringList RootState::weekday_names(QStringView language) {
    switch (language_from_code(language)) {
        case Language::en:
            return {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};
        case Language::de:
            return {"MO", "DI", "MI", "DO", "FR", "SA", "SO"};
        case Language::uk:
            return {"ПН", "ВТ", "СР", "ЧТ", "ПТ", "СБ", "НД"};
        case Language::ru:
            break;
    }
    return {"ПН", "ВТ", "СР", "ЧТ", "ПТ", "СБ", "ВС"};
}

// Takes a new window size, stores it with its size classes and recalculates the layout.
void RootState::apply_window_size(double physical_width, double physical_height, double scale) {
    LogicalSize size = logical_size(physical_width, physical_height, scale);
    // One unusable length replaces both, so a real width is not paired with a fallback height.
    if (!usable_length(size.width) || !usable_length(size.height)) {
        size = {kFallbackWidth, kFallbackHeight};
    }
    // The size and the classes must be in place before refresh_derived, which reads them back
    // instead of taking arguments.
    window_size_ = size;
    const SizeClasses classes = size_classes(size);
    set_compact_window(classes.compact_window);
    set_narrow_window(classes.narrow_window);
    set_short_window(classes.short_window);
    set_wide_window(classes.wide_window);
    set_tall_window(classes.tall_window);
    refresh_derived();
}

// Recalculates the layout from the stored size, the class properties and the operator's rail
// choice, so it can run without a new window size. It writes none of the three properties whose
// changes start it, and so does not set itself off again.
void RootState::refresh_derived() {
    const SizeClasses classes{compact_window(), narrow_window(), short_window(), wide_window(),
                              tall_window()};
    const DerivedSizes d = derive_sizes(window_size_, classes, nav_user_collapsed());
    set_window_width(window_size_.width);
    set_root_window_height(window_size_.height);
    set_nav_collapsed(d.nav_collapsed);
    // These entries share the rail's collapsed state; a new one has to be added here to fold with
    // the rest.
    for (auto setter :
         {&RootProperties::set_nav_weighing_collapsed,
          &RootProperties::set_nav_fixed_weight_collapsed,
          &RootProperties::set_nav_print_tasks_collapsed,
          &RootProperties::set_nav_products_collapsed, &RootProperties::set_nav_station_collapsed,
          &RootProperties::set_nav_update_collapsed, &RootProperties::set_nav_settings_collapsed,
          &RootProperties::set_nav_exit_collapsed}) {
        (this->*setter)(d.nav_collapsed);
    }
    set_nav_rail_width(d.nav_rail_width);
    set_rail_padding_top(d.rail_padding);
    set_rail_padding_bottom(d.rail_padding);
    set_rail_padding_left(d.rail_padding);
    set_rail_padding_right(d.rail_padding);
    set_rail_inner_width(d.rail_inner_width);
    for (auto setter :
         {&RootProperties::set_nav_entry_inner_width, &RootProperties::set_nav_exit_inner_width,
          &RootProperties::set_nav_status_inner_width, &RootProperties::set_nav_brand_inner_width,
          &RootProperties::set_rail_entries_width, &RootProperties::set_nav_header_inner_width,
          &RootProperties::set_nav_weighing_width, &RootProperties::set_nav_fixed_weight_width,
          &RootProperties::set_nav_print_tasks_width, &RootProperties::set_nav_products_width,
          &RootProperties::set_nav_station_width, &RootProperties::set_nav_update_width,
          &RootProperties::set_nav_settings_width}) {
        (this->*setter)(d.rail_inner_width);
    }
    set_nav_header_height(d.nav_header_height);
    set_rail_footer_height(d.rail_footer_height);
    set_rail_entry_spacing(d.rail_entry_spacing);
    set_nav_rail_inner_width(d.nav_rail_inner_width);
    // Two less than the rail's inner width: 200 gives 198.
    for (auto setter :
         {&RootProperties::set_info_segment_1_width, &RootProperties::set_info_segment_2_width,
          &RootProperties::set_info_segment_3_width, &RootProperties::set_info_segment_4_width}) {
        (this->*setter)(d.nav_rail_inner_width - 2);
    }
    set_rail_content_width(d.rail_content_width);
    set_content_width(d.content_width);
    set_content_offset_x(d.content_offset_x);
    set_content_padding(d.content_padding);
    set_column_gap(d.column_gap);
    // One value goes to several properties, which must stay equal for the columns to line up.
    set_right_column_width(d.right_column_width);
    set_right_column_width_copy_1(d.right_column_width);
    set_right_column_width_copy_2(d.right_column_width);
    set_action_column_width(d.right_column_width);
    set_left_card_width(d.left_card_width);
    set_page_content_height(d.page_content_height);
    set_page_content_height_copy(d.page_content_height);
    set_dialog_margin(d.dialog_margin);
    set_dialog_max_height(d.dialog_max_height);
    set_dialog_width(d.dialog_width);
    set_small_dialog_width(d.small_dialog_width);
    set_compact_dialog_width(d.compact_dialog_width);
    set_operator_panel_width(d.operator_panel_width);
    set_operator_panel_height(d.operator_panel_height);
    set_status_chip_height(d.status_chip_height);
    set_session_stats_padding(d.session_stats_padding);
    set_session_stats_spacing(d.session_stats_spacing);
    set_session_stats_content_width(d.session_stats_content_width);
    set_box_fill_block_height(d.box_fill_block_height);
    // Depends on the box's count and capacity, which is why their changes run this method. The
    // qualified name picks the namespace's function, not a member.
    set_box_fill_width(weighing::box_fill_width(d.session_stats_content_width, box_package_count(),
                                                box_capacity()));
}

void RootState::post_notice(const QString& key, const QString& text, const QString& detail,
                            bool lasting) {
    // Read once, so the time and the date agree even at midnight.
    const QDateTime now = QDateTime::currentDateTime();
    if (notices_.post(key, text, detail, lasting, now.toString(QStringLiteral("HH:mm:ss")),
                      now.date()))
        show_standing_notice();
    // Published even if the front did not change: the notice may have joined the queue behind it
    // or raised a count in the log.
    set_notice_waiting(notices_.waiting());
    set_notice_log(notices_.log());
}

// The log is left alone, as a withdrawn notice keeps its row in the day's list.
void RootState::withdraw_notice(const QString& key) {
    if (notices_.withdraw(key)) show_standing_notice();
    // Needed here too, since the withdrawn notices may have been waiting behind a front that
    // stays.
    set_notice_waiting(notices_.waiting());
}

// Copies the front notice into the window's properties; with an empty queue the texts become empty
// and the count 0.
void RootState::show_standing_notice() {
    const NoticeBoard::Notice* front = notices_.front();
    // The text first: the banner reads both together.
    set_notice_detail_text(front ? front->detail : QString());
    set_notice_count(front ? front->count : 0);
    set_notice_last_time(front ? front->last_time : QString());
    set_notice_text(front ? front->text : QString());
    set_notice_waiting(notices_.waiting());
}

}  // namespace weighing
