#pragma once
// The colour family a printer's state is drawn in, the same on every screen that shows it (the
// header chips, the fixed-weight and task tiles, the Diagnostics cards): ready, stopped (it
// answers but will not print now), unreachable, and unknown (not yet asked, not set up, or no
// state in its answer). The inks of each family are the QML singleton PrinterInk's.

#include <QString>
#include <QStringView>

#include <functional>
#include <string_view>

namespace weighing {

enum class PrinterTone { ready, stopped, unreachable, unknown };

// The tone of a printer status word ("ready", "paused", …) as the status check reports it.
PrinterTone printer_tone(std::string_view status, bool reachable);

// The tone of a header chip's line, by the name of its text in the window's text table; a name
// that is no printer chip line is unknown.
PrinterTone chip_tone(QStringView text_name);

// "ready", "stopped", "unreachable" or "unknown", as PrinterInk takes it.
QString tone_name(PrinterTone tone);

// The tone of the chip line `shown`, found among the chip lines as `text` words them in the
// window's language; a line that is none of them is unknown.
PrinterTone shown_chip_tone(const QString& shown, const std::function<QString(QStringView)>& text);

}  // namespace weighing
