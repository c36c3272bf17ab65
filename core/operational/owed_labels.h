#pragma once
// What the station owes, and why: the one answer every screen, list and start of both front ends
// reads about a label's fate. The ledger (due_labels.h) holds a row per owed label of a pack, a
// closed box or a pallet sheet, written with its record by either front end; this reads its open
// rows by index, and for each the newest print job of that label (its own key or a repeat's,
// either station's, on any printer), the item's number and product, and what the ledger keeps of
// its past:
//   - a label of which any job may have reached a printer (a stop cut it, it failed after bytes
//     went, a stopped printer held it) stays "may be on paper" through every later failure, so
//     its next print is a second copy and asked as one;
//   - the operator's answer to that question without a copy ("no-copy") is kept, so a start
//     after it tells it from no answer: the label stays owed but is asked no more;
//   - a cancel of its job in the print queue settles nothing: the label is owed until a printer
//     accepted a label of its item, the operator declined it in words, or its item was deleted.
// No time window: a label owed a week is listed as one owed a minute. The cost is that of the
// owed labels, not of the packs ever recorded.
//
// Tables: due_labels, pack, boxes, pallet, nomenclature, pack_label_refusals,
// printer_delivery_jobs (read); due_labels (the answer).

#include "core/common/result.h"
#include "core/operational/shared_database.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace operational {

inline constexpr std::string_view kPalletLabelKey = "record-pallet:";
std::string pallet_label_key(std::int64_t pallet_id);

// Which front end's road owes the label: each prints what its own road drew.
enum class LabelOrigin { web, native };
std::string_view origin_text(LabelOrigin origin);

// A print job of an owed label.
struct LabelJob {
    std::string job_id;
    std::string key;    // its idempotency key
    std::string state;  // "queued", "rendering", "sending", "failed", "uncertain", "cancelled"
    std::string last_error;
    std::string connection;  // "tcp", "serial", "windows_spooler", "windows_driver", ..
};

// What became of an owed label so far.
enum class OwedStanding {
    on_its_way,       // its newest job is queued or being sent
    not_sent,         // no job, and no refusal (the road that owed it never sent it)
    refused,          // no job: its drawing was refused (the refusal says why)
    not_printed,      // its newest job failed or was cancelled, and no job of it may be on paper
    may_be_on_paper,  // a job of it may have reached a printer, and none is on its way
};

struct OwedLabel {
    std::int64_t due_id = 0;
    std::string label_key;  // "record-pack:<id>", "record-box:<id>", "record-pallet:<id>"
    std::string kind;       // "pack", "box", "pallet"
    std::int64_t item_id = 0;
    LabelOrigin origin = LabelOrigin::web;
    std::string number;        // the item's
    std::string product_name;  // empty when unknown (a pallet, a product gone)
    std::optional<std::string> request_key;
    std::string run;
    std::string created_at;
    std::optional<std::string> refusal;
    std::optional<LabelJob> job;  // the newest
    bool may_be_on_paper = false;
    bool answered = false;  // "no-copy" was answered to its may-be-on-paper question
    OwedStanding standing = OwedStanding::not_sent;

    // Waits for the operator: nothing of it is on its way and its question was not answered.
    bool waits_for_operator() const { return standing != OwedStanding::on_its_way && !answered; }
};

struct OwedQuery {
    std::optional<LabelOrigin> origin;  // none: both front ends'
    bool on_their_way = false;          // also labels whose newest job is on its way
    bool answered = true;               // also labels whose question was answered "no-copy"
    std::size_t limit = 0;              // at most this many listed; 0: every one
    bool oldest_first = false;          // else newest first
};

struct OwedLabels {
    std::vector<OwedLabel> labels;
    std::size_t total = 0;  // every owed label the query matches, listed or not
};

// Labels of live items only. Errors: "read owed labels: ..".
common::Result<OwedLabels> owed_labels(sqlite::Connection& conn, const OwedQuery& query);
common::Result<OwedLabels> owed_labels(const SharedDatabase& db, const OwedQuery& query);

// The label `label_key` names while it is owed (its item live); none once settled or never owed.
common::Result<std::optional<OwedLabel>> owed_label(sqlite::Connection& conn,
                                                    std::string_view label_key);

// The ledger key of the label a job's key carries ("native-repeat:12:x" -> "record-pack:12"),
// read on `conn` (a pallet's sheet names its pallet by number); none for a key of no item.
common::Result<std::optional<std::string>> label_key_of_job(sqlite::Connection& conn,
                                                            std::string_view job_key);

// The newest job of the label of item `item_id` of `kind`, by every key that carries it.
common::Result<std::optional<LabelJob>> newest_job_of_label(sqlite::Connection& conn,
                                                            std::string_view kind,
                                                            std::int64_t item_id);

// Whether a printer accepted any job that carries that label.
common::Result<bool> label_accepted(sqlite::Connection& conn, std::string_view kind,
                                    std::int64_t item_id);

// The failed and uncertain jobs that carry no owed or settled label of the ledger (a test print,
// a task's label, a label from before the ledger): the queue tells those by their state alone.
common::Result<std::int64_t> jobs_outside_ledger_waiting(sqlite::Connection& conn);

// The operator answered the may-be-on-paper question of the owed label without a copy: kept,
// so no start asks it again, until a later job of it may be on paper again. Errors: "labelKey
// must name a pack's, a box's or a pallet's label", "failed to keep the answer: ..".
common::Status answer_no_copy(const SharedDatabase& db, std::string_view label_key);

}  // namespace operational
