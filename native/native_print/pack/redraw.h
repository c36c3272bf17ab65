#pragma once
// A stored label drawn again from its item's record, for a printer its stored bytes do not suit
// (printer_now.h). The run that drew it may be gone, and with it the document and data it was
// drawn from; the item's record is not: the pack, the box as recorded (numbers, weights, dates,
// batch, the barcode the pack was recorded with, the station and the operator that recorded
// it), its product as the catalogue has it now, or as it was kept with its open box once
// withdrawn, and the template it was drawn from, or its product's template now. Drawn so, as
// the first print drew it (prepare.cpp, build_job.cpp, box_close.cpp),
// it is the same label of the same item, under the same key: still its one label.
//
// Runs on a worker; reads through the operational database's lock, and draws outside it.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "native/native_print/pack/pack_road.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace native_print {

// The label the job under `key` ("native-pack:<id>", "native-box:<id>", or a repeat of one)
// carries, drawn for the printer `printer_config` from template `template_id` when it still is
// in the catalogue (else its product's own), under that key. Errors: kRedrawNeeded when its
// item, product or template is gone or names no template, or it is a pallet sheet; the render
// and request texts.
common::Result<DeliveryRequest> redraw_from_record(const PrintServices& services,
                                                   std::string_view key,
                                                   const json::Json& printer_config,
                                                   std::optional<std::int64_t> template_id);

}  // namespace native_print
