#pragma once
// How far production has come, for the working screens after every pack and on every product
// change: the last pack and box numbers, the running totals (kept by the records and triggers,
// so no count over the whole history is made), the open pallet and the product's open box.
//
// The reads run in one read transaction under the shared connection's mutex, so the nine
// values are one consistent snapshot even while another connection (the durable print store,
// an import) writes the file.

#include "core/common/result.h"
#include "core/operational/shared_database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace operational {

struct CurrentBox {
    std::int64_t id = 0;
    std::string number;
    friend bool operator==(const CurrentBox&, const CurrentBox&) = default;
};

struct Counters {
    std::string last_pack_number = "0";  // "0" while there is none
    std::string last_box_number = "0";
    std::int64_t total_units = 0;
    std::int64_t total_boxes = 0;
    std::int64_t boxes_in_pallet = 0;  // live boxes on the open pallet
    std::optional<CurrentBox> current_box;
    std::int64_t units_in_box = 0;  // live packs in the current box
    double box_net_weight = 0;      // their net weight sum; may be non-finite from a bad row
    friend bool operator==(const Counters&, const Counters&) = default;
};

// The current box is the newest open box of `product_id`, or of any product when none is
// given (0 counts as none).
// Errors carry the failing step: "read latest pack number: ..", "read latest box number: ..",
// "read operational totals: ..", "read open pallet: ..", "count boxes in pallet: ..",
// "read open box: ..", "calculate current box counters: ..".
common::Result<Counters> get_latest_counters(const SharedDatabase& db,
                                             std::optional<std::int64_t> product_id);

// The same reads on a connection the caller already holds, inside its own transaction
// (product 0: none).
common::Result<Counters> read_counters(sqlite::Connection& conn, std::int64_t product_id);

}  // namespace operational
