#pragma once
// One open box at a time over one data folder, whichever front end records: a pack of one
// product beside another product's open box that holds packs would open a second box out of
// the sight of the screen that shows the first, so such a record is refused before anything is
// written, naming that box. The box can always be closed with close_box_with_its_packs, whatever
// the catalogue says of its product now: its count and weight are the station's own records.
//
// Tables: boxes, pack, nomenclature, print_jobs (read).

#include "core/common/result.h"
#include "core/operational/packs.h"
#include "core/operational/shared_database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace operational {

// Another product's open box, as the operator is told of it.
struct OpenBoxElsewhere {
    std::int64_t box_id = 0;
    std::string box_number;
    std::int64_t product_id = 0;  // 0 for a box that names no product
    // The catalogue's name; for a product the catalogue no longer has (withdrawn by a
    // synchronisation), the name its print tasks were taken in under, else empty.
    std::string product_name;
    bool product_in_catalogue = false;
    // Its close prints a box label: the catalogue's product names a box label template, or,
    // for a product the catalogue no longer has, one was kept with the box.
    bool has_box_label = false;
    std::int64_t packs = 0;  // its live packs
};

// The newest open box of a product other than `product` that holds live packs, or none.
// Error: "read open box of another product: ..".
common::Result<std::optional<OpenBoxElsewhere>> open_box_of_another_product(
    sqlite::Connection& conn, std::int64_t product);
common::Result<std::optional<OpenBoxElsewhere>> open_box_of_another_product(
    const SharedDatabase& db, std::int64_t product);

// The error text of a record refused beside another product's open box.
inline constexpr std::string_view kBoxOfAnotherProductOpen =
    "открыт короб другого товара: упаковка не записана";

// A check for record_pack's `before_write` that refuses a pack of `product` beside another
// product's open box: it fills `found` with that box and fails with kBoxOfAnotherProductOpen,
// so nothing is recorded. Deciding it in the record's own transaction means no other record
// can open a box between the check and the write.
RecordPackCheck refuse_beside_open_box(std::int64_t product,
                                       std::optional<OpenBoxElsewhere>& found);

}  // namespace operational
