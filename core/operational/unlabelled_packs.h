#pragma once
// The labels the station owes and has not got printed: the list the working page shows and
// prints from. Since the record of a pack (and the close of a box with a box label) writes its
// label as due in the same transaction (due_labels.h), the list is read from that ledger: every
// due label not settled and not on its way, pack or box, whichever page recorded it and
// whatever became of that page, with its reason:
//   - "label_refusal": the page refused to draw it (its template asks for more than a label may
//     cost, or holds what no printer can carry), or could not hand it to the print queue; it
//     gets no job by itself and stays listed with that reason, after a restart too;
//   - "label_failure": its newest job failed, not one byte of it sent (the job's last error);
//   - "label_uncertain": its newest job may have reached the printer (the job's last error);
//   - "label_unsent" "not-sent": owed in this run of the station with no job yet: the page that
//     recorded it was taken over, reloaded, closed or lost its answer (the working page prints
//     such a label by itself unless it is its own print still on its way, "request_key" and
//     "label_key" tell it which);
//   - none of these: owed from an earlier run with no job (the station was stopped).
// A label whose newest job is still under way (queued, sending) or was cancelled in the print
// queue is not listed, nor a pack the native station holds a label job for (its own queue
// answers for it).
//
// Packs recorded before the ledger existed keep the older rule: recorded within the last 24
// hours and before this run of the station began, with a stored refusal, with a failed label
// job, or with no job at all; left out once dismissed or once any label of it was taken.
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

// Where this run of the station began: the newest pack recorded before it. Read once at start.
struct RunStart {
    std::int64_t last_pack_id = 0;
};
common::Result<RunStart> read_run_start(const SharedDatabase& db);

// Rows {"kind": "pack" | "box", "id" (the pack's or the box's), "number", "nomenclature_id",
// "product_name", "weight_netto", "weight_brutto", "barcode_value", "box_number",
// "created_at", "production_date", "expiration_date", "batch", "label_refusal",
// "label_failure", "label_uncertain", "label_unsent", "label_key", "request_key", "this_run"},
// a box's with "packs" and "limit" (its live packs and its product's close-box counter) and
// the dates and batch of its newest pack; owed labels newest first, then the older packs; at
// most 50. `run` names this run of the station, as the ledger's rows keep it. Errors as
// query_json_rows reports them.
common::Result<json::Json> unlabelled_packs(const SharedDatabase& db, const RunStart& start,
                                            std::string_view run);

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
