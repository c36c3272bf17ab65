#pragma once
// The button that takes back the last pack of the product: the newest live pack in an open
// box is marked deleted, its weights come off its box and pallet, and its stored label is
// forgotten so it cannot be reprinted. Closed boxes are never touched.

#include "core/common/result.h"
#include "native/native_print/pack/pack_road.h"

#include <cstdint>

namespace native_print {

// The deleted pack's id. Errors: the operation flag's, "nomenclatureId must be a positive
// integer", "read latest active pack: <cause>", "в текущем коробе нет упаковок для удаления",
// and the deletion's texts (the database is then unchanged).
common::Result<std::int64_t> delete_last_pack(const PrintServices& services,
                                              std::int64_t product_id);

}  // namespace native_print
