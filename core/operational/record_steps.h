#pragma once
// What the web station's record does in the transaction that records the pack, after the pack
// row is in: the pack's label becomes due (due_labels.h), and the pack that fills its box closes
// it with the box's own packs (close_box_when_full) and makes the box's label due. One commit
// holds the pack, its owed label, the close and the box's owed label, so two records can never
// both find the box full and no page's fate decides whether either label is printed or listed.
//
// Tables: due_labels (insert), boxes (read, update), pack, nomenclature, container, labels
// (read). Called on the record's connection inside record_pack's transaction.

#include "core/common/result.h"
#include "core/operational/boxes.h"
#include "core/operational/packs.h"

#include <optional>
#include <string>

namespace operational {

struct RecordSteps {
    std::optional<std::string> request_key;  // the record's, kept with its owed labels
    std::string run;                         // the station's run
    std::optional<ClosedBox> closed;         // the box this record closed, once it did

    // The pack's label owed. Errors: owe_pack_label's.
    common::Status owe_pack(sqlite::Connection& conn, const RecordPackResult& recorded);
    // The box closed when this pack fills it, and its label owed then. Errors:
    // close_box_when_full's, owe_box_label's.
    common::Status close_when_full(sqlite::Connection& conn, const RecordPackResult& recorded);
    // Both, in that order, as record_pack's step before the commit. Refers to this object.
    RecordPackStep before_commit();
};

}  // namespace operational
