#pragma once
// Why a label did not print, as the operator reads it: a few kinds of reason, each with a
// sentence in the window's language that says what happened and what to do. The transport's
// and the database's own words ("Connection refused (os error 111)", "database is locked")
// are English for the people who read logs; the screens show them only as a smaller detail
// beneath the reason. UI thread for the texts; the classifiers are plain functions.

#include "core/printer/model/receipt.h"
#include "native/weighing/root_state.h"

#include <QString>

#include <string_view>

namespace native_runtime {

enum class PrintReason {
    unconfirmed,    // the label may be on paper: the printer did not confirm it
    held,           // the printer has the label but is stopped; it prints once ready
    refused,        // the printer refused the connection: nothing was sent
    unreachable,    // the printer could not be reached (time-out, no route, no device)
    database_busy,  // the station's database was busy: nothing was recorded or sent
    disk_full,      // the station's disk had no room: nothing was recorded or sent
    queue_held,     // the system print queue held the label unstarted: it did not print
    other,          // any other failure: the detail says what
};

// An unconfirmed delivery, from what the delivery itself reports: a printer that answered it
// holds the label is `held`, any other is `unconfirmed`.
PrintReason unconfirmed_reason(printer::PrinterHold hold = printer::PrinterHold::none);

// Why an unconfirmed label is unconfirmed, as the operator reads it: the printer took the label
// but did not answer behind it, closed the connection before confirming it, or stopped reading
// it part way. From the transport's own words (the delivery carries nothing else); `unknown`
// when they say none of these.
enum class UnconfirmedCause { unknown, no_answer, closed, stopped_reading };
UnconfirmedCause unconfirmed_cause(std::string_view text);

// The cause's sentence in the window's language; empty for `unknown`.
QString unconfirmed_cause_text(const weighing::RootState& root, UnconfirmedCause cause);

// Only part of the label reached the printer, by the transport's own count: the printer (or the
// print server) took some of its bytes but not all ("acknowledged 1024 of 2671 bytes", "took
// 100 of 900 bytes"), or a write failed after some bytes had gone. What is on paper, if
// anything, may be cut short.
bool label_cut_short(std::string_view text);

// A print that failed, from its error's text: the failed roads carry nothing but the text, and
// the stored queue rows keep nothing else. Never `unconfirmed` or `held`: whether a label may
// be on paper is decided on the delivery's flag or the job's state, not on words.
PrintReason failure_reason(std::string_view text);

// The reason's sentence in the window's language.
QString reason_text(const weighing::RootState& root, PrintReason reason);

// What the attention dialog shows: the text in the window's language, and the raw cause that
// stands smaller beneath it (empty when there is none).
struct AttentionText {
    QString text;
    QString detail;
};

}  // namespace native_runtime
