#pragma once
// What a box's label is drawn from, kept with the station's records while the box is open: the
// product row and the box label template as they were when the box took its first pack of this
// station. A synchronisation that withdraws the product (the catalogue and its templates are
// replaced whole) leaves an open box whose packs, count and weight are still the station's own
// records; kept here, its label can still be drawn when the box is closed, and the operator is
// never left with a box that cannot be closed.
//
// Table native_box_label_sources of the operational database (its schema makes it; a reset and a
// demonstration's switch clear and put it back with the boxes it speaks of). A
// row is written in the transaction that records a box's first pack on this station and taken
// away in the one that closes the box; it is read only when the catalogue no longer has the
// box's product. Callers hold the operational connection (its lock, and the transaction).

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/sqlite/connection.h"

#include <cstdint>
#include <optional>
#include <string>

namespace native_print {

struct PreparedPackLabel;

struct KeptBoxLabelSource {
    json::Json product;         // the product row as the pack road read it
    json::Json document;        // the box label template; null: the product had none
    json::Json barcode_fields;  // of that template
    double box_tare = 0;        // kilograms
};

// Keeps what `prepared` knows of the box label for box `box_id` unless the box has its row
// already. Errors: the database's ("keep box label source: ...").
common::Status keep_box_label_source(sqlite::Connection& conn, std::int64_t box_id,
                                     const std::string& box_number,
                                     const PreparedPackLabel& prepared);

// The kept source of box `box_id` numbered `box_number` (a reset that reused the id does not
// mix two boxes), or none.
common::Result<std::optional<KeptBoxLabelSource>> kept_box_label_source(
    sqlite::Connection& conn, std::int64_t box_id, const std::string& box_number);

// The product name kept for box `box_id` numbered `box_number`, or none.
common::Result<std::optional<std::string>> kept_box_product_name(sqlite::Connection& conn,
                                                                 std::int64_t box_id,
                                                                 const std::string& box_number);

// The box is closed: its source goes with the close.
common::Status forget_box_label_source(sqlite::Connection& conn, std::int64_t box_id);

}  // namespace native_print
