#include "native/native_runtime/frame/operator_texts.h"

#include "core/pan/record_on_pan.h"
#include "core/printer/model/printer_hold.h"
#include "core/printer/model/spooler_cancel.h"
#include "native/native_print/pack/owed_labels.h"
#include "native/native_print/pack/pallet_sheet.h"
#include "native/native_print/pack/printer_now.h"
#include "native/native_print/print_state.h"
#include "native/native_runtime/frame/qt_strings.h"
#include "native/native_runtime/frame/screen_text.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace native_runtime {

weighing::Language screen_language(const weighing::RootState& root) {
    return weighing::language_from_code(root.language());
}

QString time_of_day(const QDateTime& at, const QTimeZone& zone) {
    return at.toTimeZone(zone).toString(QStringLiteral("HH:mm:ss"));
}

QString date_time_text(const QDateTime& at, const QTimeZone& zone) {
    return at.toTimeZone(zone).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString stored_time_text(std::string_view stored, const QTimeZone& zone) {
    // Qt reads at most milliseconds; the stored clock writes nanoseconds, and the operator
    // reads whole seconds anyway, so the fraction is dropped before parsing.
    static const QRegularExpression rfc3339(QStringLiteral(
        R"(^(\d{4}-\d{2}-\d{2})[Tt ](\d{2}:\d{2}:\d{2})(?:\.\d+)?([Zz]|[+-]\d{2}:\d{2})$)"));
    const QString text = qs(stored).trimmed();
    const auto match = rfc3339.match(text);
    if (match.hasMatch()) {
        const QString zone_text = match.captured(3).toUpper();
        const QDateTime at = QDateTime::fromString(
            match.captured(1) + u'T' + match.captured(2) + zone_text, Qt::ISODate);
        if (at.isValid()) return date_time_text(at, zone);
    }
    return screen_text(stored);
}

QString age_text(const weighing::RootState& root, std::int64_t at_ms, std::int64_t now_ms) {
    const QStringList forms = root.age_texts().split(u'|');
    const auto form = [&](qsizetype i) { return forms.value(i); };
    if (at_ms <= 0) return form(0);
    const std::int64_t seconds = (now_ms > at_ms ? now_ms - at_ms : 0) / 1000;
    if (seconds < 10) return form(1);
    if (seconds < 60) return form(2).arg(seconds);
    if (seconds < 3600) return form(3).arg(seconds / 60);
    if (seconds < 86400) return form(4).arg(seconds / 3600);
    return form(5).arg(seconds / 86400);
}

QString label_name(const weighing::RootState& root, std::string_view kind, std::string_view number,
                   std::string_view product) {
    const QString pattern = kind == "pack"     ? root.label_name_pack_text()
                            : kind == "box"    ? root.label_name_box_text()
                            : kind == "pallet" ? root.label_name_pallet_text()
                                               : root.label_name_other_text();
    QString name = pattern.arg(screen_text(number));
    if (!product.empty()) name += QStringLiteral(" · ") + screen_text(product);
    return name;
}

QString station_refusal_text(const weighing::RootState& root, std::string_view cause) {
    static constexpr std::pair<const char*, const char16_t*> kRefusals[] = {
        {native_print::kCloseBoxBeforeSheet, u"refusal_close_box_before_sheet_text"},
        {native_print::kCloseBoxBeforePallet, u"refusal_close_box_before_pallet_text"},
        {native_print::kNoOpenPallet, u"refusal_no_open_pallet_text"},
        {native_print::kEmptyPallet, u"refusal_empty_pallet_text"},
        {native_print::kNoPalletTemplate, u"refusal_no_pallet_template_text"},
        {native_print::kNoStoredLabel, u"refusal_no_stored_label_text"},
        {native_print::kChooseProductFirst, u"refusal_choose_product_text"},
        {native_print::kNoGrossWeight, u"refusal_no_gross_weight_text"},
        {pan::kNoNetWeight, u"refusal_no_net_weight_text"},
        {native_print::kNoPackTemplate, u"refusal_no_pack_template_text"},
        {native_print::kOperationRunning, u"refusal_operation_running_text"},
        {native_print::kNoLongerOwed, u"refusal_no_longer_owed_text"},
        {native_print::kRedrawNeeded, u"refusal_printer_redraw_text"},
    };
    for (const auto& [refusal, name] : kRefusals)
        if (cause == refusal) return root.table_text(name);
    return {};
}

bool press_refused(std::string_view cause) {
    for (const char* refusal : {native_print::kChooseProductFirst, native_print::kNoGrossWeight,
                                pan::kNoNetWeight, native_print::kNoPackTemplate})
        if (cause == refusal) return true;
    return false;
}

AttentionText print_failure_text(const weighing::RootState& root, std::string_view source,
                                 std::string_view cause) {
    QString what;
    if (source == "pack" || source == "auto-pack")
        what = root.print_failed_pack_text();
    else if (source == "repeat")
        what = root.print_failed_repeat_text();
    else if (source == "box" || source == "box-elsewhere")
        what = root.print_failed_box_text();
    else if (source == "pallet")
        what = root.print_failed_pallet_text();
    else
        what = root.print_failed_other_text();
    if (cause.empty()) return {what, {}};
    // The station's own refusal says what to do: in the window's language it is the whole
    // story, and its Russian source line would only repeat it.
    if (const QString own = station_refusal_text(root, cause); !own.isEmpty()) {
        // A press refused before the record is told as what it is: nothing was recorded.
        if ((source == "pack" || source == "auto-pack") && press_refused(cause))
            what = root.print_refused_pack_text();
        return {what + u'\n' + own, {}};
    }
    // A cause of no known kind (often the station's own refusal, which says what to do) stands
    // beneath the headline as it is.
    const PrintReason reason = failure_reason(cause);
    // A pack the database would not take was never recorded: that, not a label that did not
    // print, is the news (its pack and its label are recorded in one transaction).
    if ((source == "pack" || source == "auto-pack") &&
        (reason == PrintReason::disk_full || reason == PrintReason::database_busy))
        what = root.print_not_recorded_pack_text();
    if (reason == PrintReason::other) return {what, cause_text(root, cause)};
    return {what + u'\n' + reason_text(root, reason), cause_text(root, cause)};
}

AttentionText print_uncertain_text(const weighing::RootState& root, std::string_view source,
                                   std::string_view cause, printer::PrinterHold hold) {
    // A label of which the printer took only part is not "maybe printed": whatever came out
    // may be cut short.
    const bool cut = label_cut_short(cause);
    QString what;
    if (source == "pack" || source == "auto-pack")
        what = cut ? root.print_partial_pack_text() : root.print_uncertain_pack_text();
    else if (source == "repeat" || source == "owed")
        what = cut ? root.print_partial_repeat_text() : root.print_uncertain_repeat_text();
    else if (source == "box" || source == "box-elsewhere")
        what = cut ? root.print_partial_box_text() : root.print_uncertain_box_text();
    else if (source == "pallet")
        what = cut ? root.print_partial_pallet_text() : root.print_uncertain_pallet_text();
    else
        what = cut ? root.print_partial_other_text() : root.print_uncertain_other_text();
    // The headline already says the printer did not confirm it and what to do; a printer that
    // said it holds the label adds that it prints once ready.
    const PrintReason reason = unconfirmed_reason(hold);
    if (reason != PrintReason::unconfirmed) what += u'\n' + reason_text(root, reason);
    // Why it is unconfirmed, in the window's language: the raw cause beneath is for whoever
    // reads logs.
    const QString why = unconfirmed_cause_text(root, unconfirmed_cause(cause));
    if (reason == PrintReason::unconfirmed && !why.isEmpty()) what += u'\n' + why;
    // A system printer's job the print server still holds may yet come out after all.
    if (printer::spooler_cancel_kept(cause))
        what += QStringLiteral(". ") + root.print_uncertain_spooler_kept_text();
    return {what, cause_text(root, cause)};
}

const char16_t* print_held_name(printer::PrinterHold held) {
    switch (held) {
        case printer::PrinterHold::paused:
            return u"print_held_paused_text";
        case printer::PrinterHold::paper_out:
            return u"print_held_paper_out_text";
        case printer::PrinterHold::head_open:
            return u"print_held_head_open_text";
        case printer::PrinterHold::ribbon_out:
            return u"print_held_ribbon_out_text";
        case printer::PrinterHold::paper_jam:
            return u"print_held_paper_jam_text";
        case printer::PrinterHold::error:
            return u"print_held_error_text";
        case printer::PrinterHold::buffer_full:
            return u"print_held_buffer_full_text";
        case printer::PrinterHold::none:
            break;
    }
    return u"";
}

QString print_held_text(const weighing::RootState& root, printer::PrinterHold held) {
    return held == printer::PrinterHold::none ? QString() : root.table_text(print_held_name(held));
}

QString cause_text(const weighing::RootState& root, std::string_view cause) {
    QString text = screen_text(cause);
    for (const auto& entry : printer::kPrinterHolds) {
        const QString english = qs(printer::hold_text(entry.hold));
        if (text.contains(english)) text.replace(english, print_held_text(root, entry.hold));
    }
    // The delivery's "printer "<name>" unreachable (failing fast for <n>ms)".
    static const QRegularExpression failing_fast(
        QStringLiteral(R"re(printer "(.*)" unreachable \(failing fast for (\d+)ms\))re"),
        QRegularExpression::InvertedGreedinessOption);
    for (auto match = failing_fast.match(text); match.hasMatch();
         match = failing_fast.match(text, match.capturedStart() + 1)) {
        const qint64 ms = match.captured(2).toLongLong();
        const QString told = root.table_text(
            u"cause_failing_fast_text",
            {match.captured(1), QString::number(std::max<qint64>((ms + 999) / 1000, 1))});
        text.replace(match.capturedStart(), match.capturedLength(), told);
    }
    return text;
}

}  // namespace native_runtime
