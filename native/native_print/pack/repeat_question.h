#pragma once
// What ПОВТОР asks before it repeats the kept label. The kept label is the last one tried, and
// its own job tells only what became of that one print; what became of its item's label is the
// ledger's (operational/owed_labels.h): a later print of it (a repeat, the start card, the
// queue, the other station) may have printed it, or may have reached a printer, and a retry may
// have failed after a cut one. So the question is read there, on the worker, at the moment of
// the repeat:
//   - a label its own first print put on paper is repeated at once: the operator saw it come
//     out and asks for one more, unless a press was refused just before (the operator may take
//     the repeat for the refused press's label, and it would be a second copy of this one);
//   - a label a later print of its item put on paper (a repeat, or a retry of its own job
//     after the operator was told it failed) is a second copy, asked;
//   - a label of which any print may be on paper (cut, unconfirmed, held by a stopped printer)
//     is a second copy, asked, through any failed retry since;
//   - a label still owed of which nothing reached a printer is its first copy, printed at once.
// An answer "print another" lets the repeat of that very label through, once.
//
// Tables: printer_delivery_jobs, due_labels (read).

#include "core/common/result.h"
#include "core/printer/model/printer_hold.h"
#include "native/native_print/pack/pack_road.h"

#include <optional>
#include <string>

namespace native_print {

// What became of the kept label's item's label.
enum class LabelFate {
    first_copy,       // nothing of it reached a printer: owed, failed, declined or never sent
    printed_by_own,   // the kept label's own first print was accepted
    printed_later,    // its first print failed or was not confirmed; a later one was accepted
    may_be_on_paper,  // a print of it may have reached a printer, and none was accepted
};

struct KeptLabelFate {
    LabelFate fate = LabelFate::first_copy;
    // Of a label that may be on paper: its newest print waits in a stopped printer.
    printer::PrinterHold held = printer::PrinterHold::none;
};

// The answers the operator gave, each naming the kept label it was about (its label_key).
struct RepeatAnswers {
    std::optional<std::string> confirmed;      // "print another", to the question about it
    std::optional<std::string> after_refusal;  // the last label when a press was refused
};

// Errors: the database's ("read the label's fate: ..").
common::Result<KeptLabelFate> kept_label_fate(const PrintServices& services,
                                              const StoredPrint& kept);

// The question ПОВТОР puts before it repeats `kept` of that fate, none when it prints at once.
std::optional<RepeatQuestion> repeat_question(const KeptLabelFate& fate, const StoredPrint& kept,
                                              const RepeatAnswers& answers);

}  // namespace native_print
