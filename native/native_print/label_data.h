#pragma once
// The label data of pack and box labels: one flat JSON object whose keys fill the
// placeholders of a label template, built from the product, the weights, the numbers and the
// dates. Also the marking date the operator types, the barcode template of a label and the
// barcode value. Pure functions except label_barcode_fields, which reads table barcodes.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/operational/shared_database.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace native_print {

struct CalendarDate {
    int year = 1970;
    unsigned month = 1;
    unsigned day = 1;
    friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// "25.12.2026" (day.month.year) or "2026-12-25". Errors: "неверная дата маркировки: <text>",
// "неверный год: <part>", "неверный месяц: <part>", "неверный день: <part>",
// "неверная дата маркировки: year was not in range", "... day was not in range".
common::Result<CalendarDate> marking_date(std::string_view text);

// The expiry date `days` after `date`; a shelf life that leaves the years -9999..9999 fails
// with "срок годности товара (exp_date) вне допустимого диапазона".
common::Result<CalendarDate> expiry_date(CalendarDate date, std::int64_t days);

std::string iso_date(CalendarDate date);    // 2026-12-25
std::string weight_text(double kilograms);  // three decimals: 1.235

struct LabelDataInput {
    json::Json product;
    std::string station_number;
    std::string operator_full_name;
    std::string operator_short_code;
    std::string batch;  // trimmed
    std::string pack_number;
    std::string box_number;
    double net_weight = 0;
    double gross_weight = 0;
    double box_net_weight = 0;
    double box_gross_weight = 0;
    std::int64_t packs_in_box = 0;
    std::int64_t box_count = 0;
    CalendarDate marking;
    CalendarDate expiry;
};

// The label data; the product's extra_data (a JSON object in a string) adds and replaces keys,
// except the weight keys: the label always shows what was weighed. Error: "extra_data товара
// повреждён: <cause>".
common::Result<json::Json> label_data(const LabelDataInput& input);

// The barcode template named by the document's first barcode element: its field list (an
// array), or, for a template written as one text with placeholders ({"type": "code128",
// "value": "{{article}}{{weight}}"}), that text (a JSON string); an empty array when there is
// none. Errors: "шаблон штрихкода #<id> не найден", "... не содержит structure",
// "... повреждён: <cause>", the database's.
common::Result<json::Json> label_barcode_fields(const operational::SharedDatabase& db,
                                                const json::Json& document);

// The value of the template (fields composed, or the template text filled from the label
// data) when it holds anything but zeros and no unfilled placeholder, else "Код ШК" of the
// data, the product's barcode, its article, or thirteen zeros.
std::string label_barcode_value(const json::Json& fields, const json::Json& data,
                                const json::Json& product);

// A string unchanged, a number as JSON writes it, a boolean as a word, else "".
std::string value_text(const json::Json& value);

// `text` preceded by zeros up to `min_length` characters (counted as Unicode characters).
std::string zero_pad(std::string_view text, std::size_t min_length);

}  // namespace native_print
