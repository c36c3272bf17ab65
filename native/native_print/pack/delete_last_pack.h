#pragma once
// The button that takes back the last pack of the product: the newest live pack in an open
// box is marked deleted, its weights come off its box and pallet, and its stored label is
// forgotten so it cannot be reprinted. Closed boxes are never touched.

#include "core/common/result.h"
#include "native/native_print/pack/pack_road.h"

#include <cstdint>
#include <optional>
#include <string>

namespace native_print {

// The newest live pack of the product in an open box, as the question before its deletion
// names it.
struct LastPack {
    std::int64_t id = 0;
    std::string number;
};

// The pack delete_last_pack would take back now, or none. Errors: "nomenclatureId must be a
// positive integer", "read latest active pack: <cause>".
common::Result<std::optional<LastPack>> find_last_pack(const PrintServices& services,
                                                       std::int64_t product_id);

// The deleted pack's id: `named` when given (the pack the operator was asked about, even when
// a newer one was recorded since), else the newest. Errors: the operation flag's,
// "nomenclatureId must be a positive integer", "read latest active pack: <cause>", "в текущем
// коробе нет упаковок для удаления", and the deletion's texts (the database is then unchanged;
// a named pack deleted already or in a closed box is refused so).
common::Result<std::int64_t> delete_last_pack(const PrintServices& services,
                                              std::int64_t product_id,
                                              std::optional<std::int64_t> named = std::nullopt);

}  // namespace native_print
