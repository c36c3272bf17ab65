#pragma once
// A typical 58 x 40 mm pack label: product, net weight, dates and batch, a frame and a rule,
// an EAN-13 of the product and a GS1-128 carrying GTIN, net weight and batch. Shared by the
// tests and the benchmark so both look at the same label.

#include "core/json/strict.h"

namespace native_raster::test {

inline json::Json pack_label_document() {
    return json::Json::parse(R"({
      "widthMm": 58, "heightMm": 40,
      "canvas": {"width": 232, "height": 160},
      "elements": [
        {"id": "frame", "type": "rect", "x": 1, "y": 1, "w": 230, "h": 158, "fill": "white", "borderWidth": 1},
        {"id": "name", "type": "text", "x": 6, "y": 4, "w": 220, "h": 20, "fontSize": 13, "fontWeight": 700, "text": "{{ name }}"},
        {"id": "net", "type": "text", "x": 6, "y": 26, "w": 40, "h": 16, "fontSize": 9, "text": "Нетто:"},
        {"id": "weight", "type": "text", "x": 44, "y": 24, "w": 76, "h": 20, "fontSize": 15, "fontWeight": 700, "text": "{{ weight }} кг"},
        {"id": "made", "type": "text", "x": 6, "y": 46, "w": 110, "h": 11, "fontSize": 7, "text": "Изготовлено: {{ production_date }}"},
        {"id": "best", "type": "text", "x": 6, "y": 57, "w": 110, "h": 11, "fontSize": 7, "text": "Годен до: {{ exp_date }}"},
        {"id": "batch", "type": "text", "x": 6, "y": 68, "w": 110, "h": 11, "fontSize": 7, "text": "Партия: {{ batch_number }}"},
        {"id": "rule", "type": "rect", "x": 6, "y": 82, "w": 220, "h": 1, "fill": "black"},
        {"id": "ean", "type": "barcode", "barcodeType": "ean13", "value": "{{ ean }}", "x": 120, "y": 24, "w": 106, "h": 54, "showText": true},
        {"id": "gs1", "type": "barcode", "barcodeType": "gs1-128", "value": "(01){{ gtin }}(3103){{ weight_grams }}(10){{ batch_number }}", "x": 6, "y": 88, "w": 220, "h": 66, "showText": true}
      ]})");
}

inline json::Json pack_label_data() {
    return json::Json{{"name", "Сыр Гауда молодой 45%"}, {"weight", "1.234"},
                      {"weight_grams", "001234"},        {"production_date", "17.12.2026"},
                      {"exp_date", "17.02.2027"},        {"batch_number", "B1712"},
                      {"ean", "4600000000015"},          {"gtin", "04600000000015"}};
}

}  // namespace native_raster::test
