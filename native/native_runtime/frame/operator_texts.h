#pragma once
// Texts the operator reads on the station's screens, built from what the core reports in its
// own terms: times in the station's local time and the window's language, and a failed print
// named by what was being printed, with the technical cause kept as a second line. UI thread.

#include "native/native_runtime/frame/print_reasons.h"
#include "native/weighing/root_state.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <string_view>

namespace native_runtime {

// The window's language as the text table knows it.
weighing::Language screen_language(const weighing::RootState& root);

// "HH:MM:SS" of `at` in `zone`.
QString time_of_day(const QDateTime& at, const QTimeZone& zone = QTimeZone::systemTimeZone());

// Date and time to the second in `zone`: "17.12.2026 23:07:41". Every screen writes its
// dates in this one form whatever the language, as the marking and production dates are.
QString date_time_text(const QDateTime& at, const QTimeZone& zone = QTimeZone::systemTimeZone());

// A stored RFC 3339 time ("2026-12-17T20:07:41.603032337Z", any fraction, "Z" or an offset)
// as date_time_text; a text that is no such time is shown as it stands, cut to screen size.
QString stored_time_text(std::string_view stored,
                         const QTimeZone& zone = QTimeZone::systemTimeZone());

// How long ago `at_ms` (Unix ms) was, seen at `now_ms`, in the window's language: no data for
// 0 or less, "just now" under 10 s, then whole seconds, minutes, hours or days.
QString age_text(const weighing::RootState& root, std::int64_t at_ms, std::int64_t now_ms);

// A label as the operator knows it, in the window's language: its kind ("pack", "box",
// "pallet"; any other is "label"), number and product, "pack No. 2 · Milk 3.2%". An empty
// product is left out.
QString label_name(const weighing::RootState& root, std::string_view kind, std::string_view number,
                   std::string_view product);

// One of the print roads' own refusals ("нет открытой паллеты", …) in the window's language;
// empty for any other cause.
QString station_refusal_text(const weighing::RootState& root, std::string_view cause);

// Whether a pack road's error is one of its refusals before it records anything (no product, no
// weight, no pack template): no pack was recorded, so no label was due, and none failed.
bool press_refused(std::string_view cause);

// The attention text of a print that failed: what was being printed ("pack", "auto-pack",
// "repeat", "box", "pallet") and why (refused, unreachable, database busy, …), in the window's
// language; the cause as it was reported is the detail, cut to screen size.
AttentionText print_failure_text(const weighing::RootState& root, std::string_view source,
                                 std::string_view cause);

// The attention text of a label the printer did not confirm: it may be on paper, so the
// operator looks at the printer before printing it again; in the window's language, with the
// printer's hold when it said it has the label, and the reported cause as the detail. Sources
// as print_failure_text's; any other is "the label".
AttentionText print_uncertain_text(const weighing::RootState& root, std::string_view source,
                                   std::string_view cause,
                                   printer::PrinterHold hold = printer::PrinterHold::none);

// The printer holds the label, stopped: what stops it (paused, out of paper, open) and that the
// label prints once it is ready, in the window's language; empty for PrinterHold::none.
QString print_held_text(const weighing::RootState& root, printer::PrinterHold held);

// A delivery's cause as the operator reads it, beneath the reason: the printer transport's own
// English phrasings the station knows (a printer that holds the label, one the station does not
// try again for a while) in the window's language, with their names and numbers; any other
// cause as it stands.
QString cause_text(const weighing::RootState& root, std::string_view cause);
// Its name in the text table (empty for none).
const char16_t* print_held_name(printer::PrinterHold held);

}  // namespace native_runtime
