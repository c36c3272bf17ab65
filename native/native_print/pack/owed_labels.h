#pragma once
// The labels the native station owes that wait for the operator, as the ledger tells them
// (operational/owed_labels.h): its pack, box and pallet labels owed since their record, however
// old, of which nothing is on its way and whose question was not answered:
//   - a label that may be on paper (a stop cut it, a stopped printer held it when the station
//     stopped, or it failed after bytes went), and stays so through every failed retry: the
//     operator is told what to look at and may print it again as a second copy is asked, or
//     answer that no copy is wanted, which is kept;
//   - a label not printed, not one byte of it sent (its job failed, or was cancelled in the
//     queue): printed on "print", or declined in words, the item staying without a label.
// The start asks each in turn, and the working screens name the newest with how many more.
//
// Printing an owed label sends its newest job again (the queue's retry) at the printer its role
// names now (printer_now.h), once: a second press while it is on its way, or within a second
// after it, sends nothing (the repeat window). Runs on a worker; reads through the operational
// database's lock.

#include "core/common/result.h"
#include "native/native_print/pack/pack_road.h"

#include <cstddef>
#include <string>
#include <vector>

namespace native_print {

struct OwedLabel {
    std::string label_key;  // the ledger's ("record-pack:<id>", "record-box:<id>", ..)
    std::string job_id;     // its newest job, the one sent again
    std::string kind;       // "pack", "box", "pallet"
    std::string number;
    std::string product_name;  // empty when unknown (a pallet, a product gone)
    bool cut = false;          // it may be on paper; else it was not printed
    std::string cause;         // the newest job's stored error
};

// At most this many are read at a time.
inline constexpr std::size_t kMaxOwedLabels = 20;

struct OwedNow {
    std::vector<OwedLabel> labels;
    std::size_t total = 0;  // every one that waits, listed or not
};

// `oldest_first` for the start's questions, else the newest first. Errors: the database's
// ("read owed labels: ...").
common::Result<OwedNow> owed_labels(const PrintServices& services, bool oldest_first = true,
                                    std::size_t limit = kMaxOwedLabels);

// Sends the owed label's newest job again. The outcome names the label as a repeat's does
// (`repeated`, its `first_uncertain` set for a label that may be on paper) and is `alreadySent`
// when the window kept it back. Errors: the operation flag's, "этикетка уже не нужна: ..." when
// it is owed no more (its item deleted, a label of it taken, or it is on its way meanwhile),
// the delivery's.
common::Result<NativePrintOutcome> print_owed_label(const PrintServices& services,
                                                    const OwedLabel& label);

// The operator declined the owed label in words: the ledger settles it and its job, if it still
// waits, is cancelled. Errors: the ledger's, the store's.
common::Status decline_owed_label(const PrintServices& services, const OwedLabel& label);

// The operator answered the question about a label that may be on paper without a copy: kept,
// so no start asks it again. Errors: the ledger's.
common::Status keep_owed_label_answer(const PrintServices& services, const OwedLabel& label);

inline constexpr const char* kNoLongerOwed = "этикетка уже не нужна";

}  // namespace native_print
