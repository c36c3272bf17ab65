#pragma once
// What happens to a box after pack recording opened it: closing it with the caller's final
// weights, deleting one of its packs, deleting the whole box. Packs and boxes are deleted by
// status ("Deleted"), never by removing rows; the production totals follow through the
// database triggers. Deleting lowers the stored weights of the box and its pallet (a NULL
// weight reads as 0, a weight never goes below 0).
//
// Each operation validates its ids first, then holds the shared connection's mutex for its
// whole run and works in one "BEGIN IMMEDIATE" transaction (they read, then write; see
// packs.h for why immediate). Any failure rolls the transaction back.
//
// Tables: boxes, pack, pallet.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/operational/shared_database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace operational {

struct CloseBoxPayload {
    std::int64_t box_id = 0;
    double weight_netto = 0;  // kilograms, the caller's final totals
    double weight_brutto = 0;
};

// {"boxId", "weightNetto", "weightBrutto"} or an array of the three in that order; a missing
// key or a value of the wrong JSON type (boxId written with a fraction or exponent included)
// fails with a message naming the field.
common::Result<CloseBoxPayload> read_close_box_payload(const json::Json& payload);

// True when an open box was closed, false when there is no such open box. Errors: "boxId must be a
// positive integer", "weightNetto must be a finite non-negative number", "weightBrutto must be ..",
// "operational database lock is poisoned", "failed to begin close-box transaction: ..", "failed to
// close box <id>: ..", "failed to commit close-box transaction: ..".
common::Result<bool> close_box(const SharedDatabase& db, const CloseBoxPayload& payload);

struct DeletedPack {
    std::int64_t box_id = 0;  // the box that held the pack
};
struct DeletedBox {
    std::int64_t pallet_id = 0;  // the pallet that held the box
};

// A box a pack filled, as the station's records hold it: its live packs and their weights.
struct ClosedBox {
    std::int64_t id = 0;
    std::string number;
    std::int64_t packs = 0;    // live packs in it
    std::int64_t limit = 0;    // its product's close-box counter
    double weight_netto = 0;   // the sum of its live packs' net weights
    double weight_brutto = 0;  // that plus the box container of its product
};

// Whether a box of `packs` live packs holds a product's close-box counter `limit` (a counter
// below 1: never). Both stations decide a full box by it.
bool box_is_full(std::int64_t limit, std::int64_t packs);

// Inside the caller's write transaction (the one that recorded a pack into `box_id`): closes
// the open box when its live packs reach its product's close-box counter, with the weights of
// those packs. Deciding it in the transaction of the pack that fills the box means two records
// can never both see "full" and close two boxes for one. The packs are counted only for a
// product with a counter: a box that never closes by itself costs its record nothing however
// many packs it holds. None when the box is not full (or not open). Errors: "read box to
// close: ..", "count box packs: ..", "failed to close box <id>: ..".
common::Result<std::optional<ClosedBox>> close_box_when_full(sqlite::Connection& conn,
                                                             std::int64_t box_id);

// The close-box button: closes the open box `box_id` in a transaction of its own with the
// weights of its live packs (never a caller's tally). None when the box is not open (closed by
// another press or page, or deleted). Errors: "boxId must be a positive integer", "в текущем
// коробе нет упаковок", close_box_when_full's, the begin and commit errors.
common::Result<std::optional<ClosedBox>> close_box_with_its_packs(const SharedDatabase& db,
                                                                  std::int64_t box_id);

// Errors: "packId must be a positive integer",
// "Pack not found", "Pack already deleted", "Box not found", "Cannot delete pack from a closed
// box", and the database errors of each step under its context.
common::Result<DeletedPack> delete_pack(const SharedDatabase& db, std::int64_t pack_id);

// Errors: "boxId must be a positive integer",
// the errors of delete_box_rows, the begin and commit errors.
common::Result<DeletedBox> delete_box(const SharedDatabase& db, std::int64_t box_id);

// Marks a box and its live packs "Deleted" and lowers its pallet's weights, inside the
// caller's transaction (delete_box, print-task completion). Errors: "Box not found", "Box
// already deleted", "Pallet not found", "Cannot delete box from a closed pallet", and the
// database errors of each step under its context.
common::Result<DeletedBox> delete_box_rows(sqlite::Connection& conn, std::int64_t box_id);

}  // namespace operational
