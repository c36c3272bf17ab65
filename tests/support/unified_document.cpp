/*
 * Builds one JSON document from the counts and identity fields in the shape. The record lists are
 * made first, with ids running from 1, and are then placed under "payload" beside the "meta" and
 * "station" blocks. Products refer to containers and labels, and labels to barcodes, by ids
 * computed with a remainder, so the references stay inside the lists as long as the counts allow
 * it. Nothing is random or read from the clock: equal shapes give equal documents.
 */
#include "tests/support/unified_document.h"

namespace support {

nlohmann::json make_unified_document(const UnifiedDocumentShape& shape) {
    using nlohmann::json;
    // An explicit array, so a count of 0 gives [] and not the null of a default json value.
    json containers = json::array();
    for (int i = 1; i <= shape.containers; ++i) {
        containers.push_back(
            {{"id", i}, {"name", "Лоток №" + std::to_string(i)}, {"weight", 0.01 * i}});
    }
    json barcodes = json::array();
    for (int i = 1; i <= shape.barcodes; ++i) {
        barcodes.push_back(
            {{"id", i},
             {"name", "EAN-13 весовой " + std::to_string(i)},
             {"structure",
              {{"type", "ean13"},
               {"fields", json::array({{{"kind", "fixed"}, {"value", "2" + std::to_string(i)}},
                                       {{"kind", "article"}, {"length", 5}},
                                       {{"kind", "weight"}, {"length", 5}, {"scale", 1000}}})}}}});
    }
    json labels = json::array();
    for (int i = 1; i <= shape.labels; ++i) {
        // templateId runs through 2, 3, 1, 2 and so on, so a shape with labels needs at least 3
        // barcodes for each reference to resolve.
        labels.push_back(
            {{"id", i},
             {"name", "Этикетка 58×40 вариант " + std::to_string(i)},
             {"structure",
              {{"canvas", {{"width", 58}, {"height", 40}, {"dpi", 203}}},
               {"elements",
                json::array({{{"type", "text"}, {"text", "{{name}}"}, {"x", 2}, {"y", 2}},
                             {{"type", "barcode"}, {"templateId", 1 + i % 3}}})}}},
             {"created_at", "2024-03-01T08:00:00Z"},
             {"updated_at", "2024-03-02T09:30:00Z"}});
    }
    json products = json::array();
    for (int i = 1; i <= shape.products; ++i) {
        // With products, containers and labels must be at least 1, as both are divisors here. With
        // the default 12 and 8, product 10 gets portion container 1 + 10 % 12 = 11, box container
        // 1 + 11 % 12 = 12, pack label 3 and box label 5.
        json product = {{"id", i},
                        {"name", "Продукт " + std::to_string(i) + " охлаждённый"},
                        {"article", std::to_string(460000 + i)},
                        {"exp_date", 5 + i % 30},
                        {"portion_container", {{"id", 1 + i % shape.containers}, {"name", "tray"}}},
                        {"box_container_id", 1 + (i + 1) % shape.containers},
                        {"templates_pack_label", 1 + i % shape.labels},
                        {"templates_box_label", 1 + (i + 2) % shape.labels},
                        {"templates_pallet_label", nullptr},
                        {"close_box_counter", 6 + i % 6},
                        {"extra_data", {{"price", 100 + i}, {"origin", "RU"}}},
                        {"is_fixed_weight", i % 10 == 0}};
        // Every tenth product has a fixed weight and no min or max keys at all; the others have
        // the two limits and no fixed weight. The upper limit is a fraction, so a reader must take
        // more than integers.
        if (i % 10 == 0) {
            product["fixed_weight_grams"] = 500;
        } else {
            product["min_weight_grams"] = 50;
            product["max_weight_grams"] = 5000.5;
        }
        products.push_back(std::move(product));
    }
    json operators = json::array();
    for (int i = 1; i <= shape.operators; ++i) {
        // Operators 7, 14 and 21 of the default 25 are inactive.
        operators.push_back(
            {{"uuid", "op-" + std::to_string(1000 + i)},
             {"full_name", "Оператор " + std::to_string(i)},
             {"short_code", std::to_string(i)},
             {"pin_hash", "pbkdf2_sha256$600000$salt" + std::to_string(i) + "$hash"},
             {"is_active", i % 7 != 0}});
    }
    return {{"meta",
             {{"type", shape.kind},
              {"generated_at", "2024-05-14T06:00:00Z"},
              {"format_version", "2"},
              {"server_version", "1.1.23"},
              {"min_client_version", shape.min_client_version}}},
            {"station",
             {{"uuid", shape.station_uuid},
              {"number", shape.station_number},
              {"name", "Линия фасовки 7"},
              {"server_url", shape.server_url}}},
            {"payload",
             {{"nomenclature", products},
              {"containers", containers},
              {"barcodes", barcodes},
              {"labels", labels},
              {"operators", operators},
              {"global_attributes", json::array()},
              {"packs", json::array()}}}};
}

}  // namespace support
