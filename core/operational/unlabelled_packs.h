#pragma once
// The labels the web road owes and has not got printed: the list the working page shows and
// prints from, read from the ledger (owed_labels.h): every owed label of a pack or a box not on
// its way, whichever page recorded it and whatever became of that page, however old, with its
// reason:
//   - "label_refusal": the page refused to draw it (its template asks for more than a label may
//     cost, or holds what no printer can carry), or could not hand it to the print queue; it
//     gets no job by itself and stays listed with that reason, after a restart too;
//   - "label_failure": its newest job failed, or was cancelled in the print queue, and no job
//     of it ever may have reached a printer (the job's last error);
//   - "label_uncertain": a job of it may have reached the printer, and every job since failed
//     (the newest job's last error): its next print is a second copy;
//   - "label_unsent" "not-sent": owed in this run of the station with no job yet: the page that
//     recorded it was taken over, reloaded, closed or lost its answer (the working page prints
//     such a label by itself unless it is its own print still on its way, "request_key" and
//     "label_key" tell it which);
//   - none of these: owed from an earlier run with no job (the station was stopped).
// The native station's labels, and any the native station holds a job for, are its own
// screens' (its queue answers for them). Packs of the
// days before the ledger were written into it once, when it first opened (due_labels_schema.h).
//
// Tables: due_labels, pack, boxes, nomenclature, printer_delivery_jobs (read),
// pack_label_dismissals, pack_label_refusals.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/operational/shared_database.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace operational {

// How many owed labels the working page is answered at once, unless it asks for more: a station
// that owes thousands (a printer off for a shift) answers a page of them and their count, not one
// reply of every one on each read.
inline constexpr std::size_t kOwedPage = 200;

// {"labels": [rows], "total": <how many the web road owes and lists, shown or not>}: the newest
// `limit` owed labels (at least one), newest first. Rows {"kind": "pack" | "box", "id" (the
// pack's or the box's), "number", "nomenclature_id", "product_name", "weight_netto",
// "weight_brutto", "barcode_value", "box_number", "created_at", "production_date",
// "expiration_date", "batch", "label_standing" ("not_sent", "refused", "not_printed",
// "may_be_on_paper", the ledger's word), "label_job_state" (its newest job's, or null),
// "label_refusal", "label_failure", "label_uncertain", "label_unsent", "label_key",
// "request_key", "this_run"}, a box's with "packs" and "limit" (its live packs and its product's
// close-box counter) and the dates and batch of its newest pack. `run` names this run of the
// station, as the ledger's rows keep it. Errors: "read owed labels: ..", as query_json_rows
// reports them.
common::Result<json::Json> unlabelled_packs(const SharedDatabase& db, std::string_view run,
                                            std::size_t limit = kOwedPage);

// What the page draws the label of the live pack `pack_id` from, whether it is owed or not: a
// row of unlabelled_packs with its item's fields and "label_key" alone; none when the pack is
// gone or deleted. Errors: "read owed labels: ..".
common::Result<std::optional<json::Json>> pack_label_row(const SharedDatabase& db,
                                                         std::int64_t pack_id);

// The operator saw the pack and wants no label for it: its owed label is declined. Errors:
// "packId must be a positive integer", "failed to dismiss unlabelled pack: ...".
common::Status dismiss_unlabelled_pack(const SharedDatabase& db, std::int64_t pack_id);

// The longest refusal reason kept; a longer one is cut at a character boundary.
inline constexpr std::size_t kMaxLabelRefusalBytes = 2048;

// Why the pack's label was refused; the latest reason replaces an earlier one. Errors: "packId
// must be a positive integer", "reason must not be empty", "failed to store the label refusal:
// ...".
common::Status note_pack_label_refusal(const SharedDatabase& db, std::int64_t pack_id,
                                       std::string_view reason);

}  // namespace operational
