#pragma once
// Packs whose label may have been lost. On the web-view road a pack is committed several calls
// before its label job exists in the durable print queue (under the key "record-pack:<id>"); a
// station that dies in between leaves a recorded pack without a label and nothing showing it.
// After a restart the page asks for these packs and lets the operator print each one (under
// that key, so a label that did make it is not printed twice) or dismiss it. Nothing is
// printed by itself.
//
// A pack whose label the page refused to draw (its template asks for more than a label may
// cost, or holds what no printer can carry) has no label job either, and never gets one by
// itself: the page stores why (table pack_label_refusals) and the pack is listed with that
// reason from then on, in this run and after a restart, until it is printed or dismissed.
//
// A pack whose web-road label job ("record-pack:<id>") failed, not one byte of it sent, is listed
// too, in this run and after a restart, with that job's last error: the pack is recorded
// (its row says "Printed", which is what the station server is told of every pack), but its
// label never left the station. A label the page could not even hand to the print queue has
// no job; the page stores its cause as the pack's refusal, so it is listed with it as well.
//
// A pack of this run whose label job never started is listed too, once the caller knows that
// none will start by itself (UnsentLabels): the page that recorded it was closed or reloaded
// before it sent the label, or a page open at its record went away and its grace passed with
// no job. Such a row says why in "label_unsent": "page-closed" or "overdue". A pack of this run
// whose label is still on its way is not named by the caller, and not listed.
//
// Recent means: recorded within the last 24 hours, the newest 50, and before this run of the
// station began, with a stored refusal, with a failed label job, or of this run and known to
// get no label job by itself. Deleted packs and
// dismissed ones (table pack_label_dismissals) are left out, and so is a pack any label of
// which was taken (its job or a repeat, either station, pack_label_jobs.h), one whose newest
// label job is still under way, may be on paper or was cancelled, and one the native station
// holds a label job for (its own queue answers for it).
//
// Tables: pack, boxes, nomenclature, printer_delivery_jobs (read), pack_label_dismissals,
// pack_label_refusals.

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

// Packs of this run whose label job will not start by itself, as the caller knows it.
struct UnsentLabels {
    std::vector<std::int64_t> page_closed;  // every page open at its record went away
    std::vector<std::int64_t> overdue;      // a page open at its record went away, long ago
};

// Rows {"id", "number", "nomenclature_id", "product_name", "weight_netto", "weight_brutto",
// "barcode_value", "box_number", "created_at", "production_date", "expiration_date",
// "batch", "label_refusal", "label_failure", "label_unsent"}, newest first; "label_refusal" is
// the stored reason or null, "label_failure" the last error of the pack's failed label job or
// null, "label_unsent" why a pack of this run has no job ("page-closed", "overdue") or null.
// Errors as query_json_rows reports them.
common::Result<json::Json> unlabelled_packs(const SharedDatabase& db, const RunStart& run,
                                            const UnsentLabels& unsent = {});

// The operator saw the pack and wants no label for it. Errors: "packId must be a positive
// integer", "failed to dismiss unlabelled pack: ...".
common::Status dismiss_unlabelled_pack(const SharedDatabase& db, std::int64_t pack_id);

// The longest refusal reason kept; a longer one is cut at a character boundary.
inline constexpr std::size_t kMaxLabelRefusalBytes = 2048;

// Why the pack's label was refused; the latest reason replaces an earlier one. Errors: "packId
// must be a positive integer", "reason must not be empty", "failed to store the label refusal:
// ...".
common::Status note_pack_label_refusal(const SharedDatabase& db, std::int64_t pack_id,
                                       std::string_view reason);

}  // namespace operational
