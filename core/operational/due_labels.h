#pragma once
// The labels the station owes. On the web road a pack is recorded by one call and its label is
// drawn and sent by the page a few calls later; a box is closed by the record that fills it (or
// by КОРОБ) and labelled after. Whatever separates the page from the station's answer in
// between (a take-over, a reload, a lost answer, a killed page or station) must not leave the
// item unlabelled and unlisted: so the record of a pack, and the close of a box whose product
// has a box label, write the label as due in table due_labels, in the very transaction that
// records the pack or closes the box. From that commit on the label is the station's debt, not
// the page's.
//
// A due label is settled, once, when
//   - a printer accepted a job of its key or of a repeat of it, from either station on the data
//     folder ("printed": a trigger of the schema settles it in the acceptance's own statement;
//     a cancelled job settles nothing);
//   - the operator declined it in words, on a question that says the item stays without a
//     label ("declined");
//   - its pack or box was deleted ("deleted": a trigger as well).
// Until then it is owed (owed_labels.h tells what, and why, to every screen).
//
// Keys: a pack's label "record-pack:<pack id>", a box's "record-box:<box id>", a pallet
// sheet's "record-pallet:<pallet id>", whichever front end owes it (its `origin`); a repeat of
// a web label is one more label under "record-repeat:<pack id>:<n>" / "record-box-repeat:<box
// id>:<n>", the native station's jobs and repeats are keyed as owed_labels.h and
// due_labels_schema.h tell. A label key names the one label of one item: it reaches a printer once,
// whichever printer and whoever sends it (the durable print store knows it by names_item_label).
//
// Each due row keeps the request key of the record that wrote it (the page knows its own print
// by it) and the run of the station it was written in: a label owed in this run may still be
// printed by itself, one left by an earlier run is only listed.
//
// Tables: due_labels (insert, update), nomenclature, labels, boxes (read), pack_label_dismissals.

#include "core/common/result.h"
#include "core/operational/shared_database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace operational {

inline constexpr std::string_view kWebBoxLabelKey = "record-box:";
inline constexpr std::string_view kWebBoxRepeatKey = "record-box-repeat:";

std::string pack_label_key(std::int64_t pack_id);
std::string box_label_key(std::int64_t box_id);

// Whether `key` is an item's own label key ("record-pack:<id>", "record-box:<id>", a positive
// decimal id): one label of one item, not a repeat.
bool names_item_label(std::string_view key);

// The box of a box label key or of its repeat ("record-box:<id>", "record-box-repeat:<id>:<n>"),
// none for any other key.
std::optional<std::int64_t> box_of_label_key(std::string_view key);

// The label of pack `pack_id` is due, from the record's transaction on `conn`. `request_key`
// is the record's (may be none), `run` the station's run. Errors: "owe the pack label: ..".
common::Status owe_pack_label(sqlite::Connection& conn, std::int64_t pack_id,
                              const std::optional<std::string>& request_key, std::string_view run);

// The label of box `box_id`, just closed in the caller's transaction on `conn`, is due when its
// product has a box label template; answers whether it is. Errors: "owe the box label: ..".
common::Result<bool> owe_box_label(sqlite::Connection& conn, std::int64_t box_id,
                                   const std::optional<std::string>& request_key,
                                   std::string_view run);

// The label of the native station's pack, box or pallet sheet (`kind` "pack", "box", "pallet")
// is due, from the transaction on `conn` that records the pack, closes the box or registers the
// sheet with its job: the native road draws the label before it records, so it owes one
// whenever it records. Errors: "owe the <kind> label: ..".
common::Status owe_native_label(sqlite::Connection& conn, std::string_view kind,
                                std::int64_t item_id);

// The operator declined the owed label `label_key` in words: it is owed no more (a pack's is
// also kept among the dismissed packs). Errors: "labelKey must name a pack's or a box's label"
// (a pallet's "record-pallet:<id>" is declined too),
// "failed to decline the label: ..".
common::Status decline_label(const SharedDatabase& db, std::string_view label_key);

// Why the box's label was refused (its template cannot be drawn, or it never reached the print
// queue); the latest reason replaces an earlier one, kept with the owed label. Errors: "boxId
// must be a positive integer", "reason must not be empty", "failed to store the label refusal:
// ..".
common::Status note_box_label_refusal(const SharedDatabase& db, std::int64_t box_id,
                                      std::string_view reason);

// How a label stands in the ledger: none (never owed), or owed until settled.
struct DueLabel {
    std::string label_key;
    std::optional<std::string> settled;  // "printed", "declined", "deleted"; none while owed
};
common::Result<std::optional<DueLabel>> due_label(const SharedDatabase& db,
                                                  std::string_view label_key);

}  // namespace operational
