#pragma once
// Pack recording, the station's main write. After a stable weighing the UI sends one pack;
// record_pack stores it in its product's newest open box, first opening a box (and, when no
// pallet is open, a pallet), and settles the pack's barcode value, which may carry the number
// of the box the pack really went into. All of it is one "BEGIN IMMEDIATE" transaction on the
// shared connection, under its mutex: a pack is stored with its box or not at all. Immediate,
// because the durable print store writes the same file through its own connection: a
// deferred transaction that read first would fail at once with "database is locked" when
// that writer got in between; an immediate one waits for it (up to the busy timeout).
//
// Tables: boxes, pallet, pack (read and insert), operational_totals (read on a box number
// collision). Called by the command layer on its worker threads.

#include "core/barcode/barcode.h"
#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/operational/shared_database.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace operational {

struct RecordPackPayload {
    std::string number;      // pack number, 1..512 characters
    std::string box_number;  // number for a box opened by this call, 1..512 characters
    std::int64_t nomenclature_id = 0;
    double weight_netto = 0;   // kilograms
    double weight_brutto = 0;  // kilograms
    std::string barcode_value;
    std::optional<std::string> station_number;
    std::optional<std::string> production_date;  // stored as sent (an ISO timestamp)
    std::optional<std::string> expiration_date;
    std::optional<std::string> batch;
    std::optional<barcode::BarcodeSpec> barcode_spec;
    // The page's key of one weighing (1..128 characters). A call whose reply was lost is sent
    // again with the same key and must not record the pack twice.
    std::optional<std::string> request_key;
};

// Reads a pack payload: a JSON object with snake_case keys (unknown keys ignored) or an array
// of the same values in the order of the struct. Missing required keys and wrong JSON types
// fail with messages naming the field. Value rules are checked by record_pack.
common::Result<RecordPackPayload> read_record_pack_payload(const json::Json& payload);

// The logged-in operator recorded with the pack.
struct PackOperator {
    std::string uuid;
    std::string full_name;
};

struct RecordPackResult {
    std::int64_t pack_id = 0;
    std::string number;  // the stored pack number (the first record's, for a record sent again)
    std::int64_t box_id = 0;
    std::string box_number;  // the stored number, which can differ from the requested one
    bool new_box_created = false;
    std::string barcode_value;
    // Read with the open box the record went into, so the box decision needs no read of its own:
    // the product's packs per box (0: none) and, where that is set, the box's live packs with
    // this one. None for a record that opened its box or was answered from an earlier call.
    std::optional<std::int64_t> box_limit;
    std::int64_t box_packs = 0;
};

// Validates the payload ("number must contain 1..512 characters", "box_number must contain
// 1..512 characters", "nomenclature_id must be a positive integer", "weight_netto must be a
// finite non-negative number", "weight_brutto must be a finite non-negative number"), then
// records the pack. Errors: "operational database lock is poisoned", "failed to begin
// record-pack transaction: ..", "find open box: ..", "find open pallet: ..", the pallet
// opener's texts, "count boxes after number collision: ..", "failed to create box: ..",
// "Could not find a unique box number after 50 attempts", "insert pack: ..", "failed to commit
// record-pack transaction: ..". A failed call leaves no new pack, box or pallet.
//
// A request key that an earlier call committed answers that call's result, and nothing is
// recorded ("request_key must contain 1..128 characters" for a bad one). The newest 1,000
// keys (and up to 99 older ones) are kept, in table pack_requests, in the transaction of their
// pack.
//
// A requested box number that is taken (by a box of any status) is replaced: an all-digit
// number by the next free number from total_boxes + 1 upwards, any other by "<number>_<n>".
common::Result<RecordPackResult> record_pack(const SharedDatabase& db,
                                             const RecordPackPayload& payload,
                                             const std::optional<PackOperator>& op);

// Work that must commit with the pack or not at all (the native station registers the pack's
// durable label job here): called on the transaction's connection after the pack row is in,
// before the commit. Its error rolls the whole recording back and is returned unchanged.
using RecordPackStep =
    std::function<common::Status(sqlite::Connection& conn, const RecordPackResult& recorded)>;

// record_pack with `before_commit` inside its transaction. A request key answered earlier
// skips the step along with the recording.
common::Result<RecordPackResult> record_pack(const SharedDatabase& db,
                                             const RecordPackPayload& payload,
                                             const std::optional<PackOperator>& op,
                                             const RecordPackStep& before_commit);

// A check that must hold when the recording starts (the native station's label was built from
// counters that must still be current): called on the transaction's connection before
// anything is written. Its error rolls back and is returned unchanged.
using RecordPackCheck = std::function<common::Status(sqlite::Connection& conn)>;

// Two live packs never share a number: for a check inside a record's transaction (a record
// sent again is known by its request key, which record_pack answers before any check runs).
// Errors: "упаковка с номером «<number>» уже записана", "find pack number: ..".
common::Status check_number_free(sqlite::Connection& conn, const std::string& number);

// record_pack with `before_write` first and `before_commit` last inside its transaction.
common::Result<RecordPackResult> record_pack(const SharedDatabase& db,
                                             const RecordPackPayload& payload,
                                             const std::optional<PackOperator>& op,
                                             const RecordPackCheck& before_write,
                                             const RecordPackStep& before_commit);

}  // namespace operational
