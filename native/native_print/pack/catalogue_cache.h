#pragma once
// What a pack's label takes from the catalogue and the settings, kept between packs: the
// product row, its pack template, pack printer, barcode fields, box tare and box label plan,
// and the numbering settings. It stays valid while the catalogue's change count (table
// catalogue_changes, counted by triggers on every write of nomenclature, container, barcodes
// and labels, an import's and another station's included) and the printer and numbering
// settings are as they were when it was read; after an import or a settings save the next
// pack reads everything again. Only the worker holding the print operation flag uses it.

#include "core/common/result.h"
#include "native/native_print/pack/pack_road.h"

#include <cstdint>

namespace native_print {

struct PackCatalogue {
    std::int64_t product_id = 0;
    std::int64_t generation = -1;
    json::Json printer_settings;  // "printer-config.json" as it was read
    json::Json numbering;
    json::Json product;
    json::Json document;
    json::Json printer_config;
    json::Json barcode_fields;
    double box_tare = 0;
    BoxLabelPlan box_plan;
};

// The pack's label prepared as prepare_pack_label does, the catalogue part from the print
// state's cache while it is valid. Errors: find_product's, "товар #<id> не найден в локальной
// базе", prepare_pack_label's, the database's reading the change count.
common::Result<PreparedPackLabel> prepare_pack(const PrintServices& services,
                                               const PackPrintRequest& request);

}  // namespace native_print
