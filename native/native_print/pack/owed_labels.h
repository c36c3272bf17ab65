#pragma once
// The labels the station still owes when it starts, so none is owed unseen: the station's own
// pack, box and pallet labels ("native-pack:", "native-box:", "native-pallet:") that
//   - the last stop cut: sent when the run ended, their answer never in (the print store found
//     them "sending" at open and made them "uncertain"): each may be on paper or not, so the
//     operator is told what to look at and may print it again as a second copy is asked;
//   - failed within the last day, not one byte of them sent, and not given up by the operator:
//     the label was never printed and is still due.
// A label whose pack or box was deleted since, or that a later label of the same pack, box or
// pallet (its repeat, on any printer) has given, is not owed. Queued jobs are not listed: the
// recovery delivers them by itself.
//
// Printing an owed label sends its own stored job again (the queue's retry) at the printer its
// role names now (printer_now.h), once: a second
// press while it is on its way, or within a second after it, sends nothing (the repeat
// window). Declining a failed one cancels its job, as the queue's cancel does, so it is not
// owed at the next start either. Runs on a worker; reads through the print store's lock.

#include "core/common/result.h"
#include "native/native_print/pack/pack_road.h"

#include <string>
#include <vector>

namespace native_print {

struct OwedLabel {
    std::string job_id;
    std::string kind;  // "pack", "box", "pallet"
    std::string number;
    std::string product_name;  // empty when unknown (a pallet, a product gone)
    bool cut = false;          // the stop cut it (it may be on paper); else it failed
    std::string cause;         // the job's stored error
};

// At most this many, oldest first.
inline constexpr std::size_t kMaxOwedLabels = 20;

// Errors: the database's ("read owed labels: ...").
common::Result<std::vector<OwedLabel>> owed_labels(const PrintServices& services);

// Sends the owed label's job again. The outcome names the label as a repeat's does
// (`repeated`, its `first_uncertain` set for a label the stop cut) and is `alreadySent` when the
// window kept it back. Errors: the operation flag's, "этикетка уже не нужна: ..." when it is
// owed no more (its item deleted, another label of it taken, the job done or changed
// meanwhile), the delivery's.
common::Result<NativePrintOutcome> print_owed_label(const PrintServices& services,
                                                    const OwedLabel& label);

// The operator declined a failed owed label: its job is cancelled. Errors: the store's.
common::Status decline_owed_label(const PrintServices& services, const OwedLabel& label);

inline constexpr const char* kNoLongerOwed = "этикетка уже не нужна";

}  // namespace native_print
