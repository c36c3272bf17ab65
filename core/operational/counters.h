#pragma once
// How far production has come, for the working screens after every pack and on every product
// change: the last pack and box numbers, the running totals (kept by the database triggers,
// so no count over the whole history is made), the open pallet and the product's open box.
//
// The reads run in one read transaction under the shared connection's mutex, so the nine
// values are one consistent snapshot even while another connection (the durable print store,
// an import) writes the file.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/operational/shared_database.h"

#include <cstdint>
#include <optional>

namespace operational {

// {"lastPackNumber", "lastBoxNumber", "totalUnits", "totalBoxes", "boxesInPallet",
//  "currentBoxId", "currentBoxNumber", "unitsInBox", "boxNetWeight"}. The current box is the
// newest open box of `product_id`, or of any product when none is given (0 counts as none).
// Errors carry the failing step: "read latest pack number: ..", "read latest box number: ..",
// "read operational totals: ..", "read open pallet: ..", "count boxes in pallet: ..",
// "read open box: ..", "calculate current box counters: ..".
common::Result<json::Json> get_latest_counters(const SharedDatabase& db,
                                               std::optional<std::int64_t> product_id);

}  // namespace operational
