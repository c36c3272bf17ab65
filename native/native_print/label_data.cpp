#include "native/native_print/label_data.h"

#include "native/native_print/text.h"

#include "core/barcode/barcode.h"
#include "core/generator/barcode_template.h"
#include "core/operational/database.h"
#include "native/native_ui/json_values.h"

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <limits>
#include <tuple>
#include <vector>

namespace native_print {
namespace {

using native_ui::json_i64;

template <class T>
std::optional<T> parse_whole(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return std::nullopt;
    T value{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return value;
}

std::string two(unsigned v) {
    return fmt::format("{:02}", v % 100);
}
std::string short_date(CalendarDate d) {
    return fmt::format("{:02}.{:02}.{}", d.day, d.month,
                       two(static_cast<unsigned>((d.year % 100 + 100) % 100)));
}
std::string full_date(CalendarDate d) {
    return fmt::format("{:02}.{:02}.{:04}", d.day, d.month, d.year);
}

bool is_weight_key(const std::string& key) {
    return key == "weight" || key.starts_with("weight_") || key.starts_with("_raw_weight_");
}

}  // namespace

common::Result<CalendarDate> marking_date(std::string_view raw) {
    const std::string owned = trimmed(raw);
    const std::string_view text = owned;  // the parts below point into it
    const char sep = text.find('.') != std::string_view::npos ? '.' : '-';
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    while (true) {
        const auto at = text.find(sep, from);
        parts.push_back(text.substr(from, at - from));
        if (at == std::string_view::npos) break;
        from = at + 1;
    }
    if (parts.size() != 3) return common::fail("неверная дата маркировки: " + std::string(text));
    const auto [y, m, d] = sep == '.' ? std::tuple{parts[2], parts[1], parts[0]}
                                      : std::tuple{parts[0], parts[1], parts[2]};
    // from_chars takes the minus sign itself; parse_whole takes the plus.
    const auto year = parse_whole<std::int32_t>(y);
    if (!year) return common::fail("неверный год: " + std::string(y));
    auto month = parse_whole<std::uint8_t>(m);
    if (!month) return common::fail("неверный месяц: " + std::string(m));
    auto day = parse_whole<std::uint8_t>(d);
    if (!day) return common::fail("неверный день: " + std::string(d));
    if (*month < 1 || *month > 12) return common::fail(fmt::format("неверный месяц: {}", *month));
    if (*year < -9999 || *year > 9999)
        return common::fail("неверная дата маркировки: year was not in range");
    const std::chrono::year_month_day ymd{std::chrono::year(*year), std::chrono::month(*month),
                                          std::chrono::day(*day)};
    if (!ymd.ok()) return common::fail("неверная дата маркировки: day was not in range");
    return CalendarDate{*year, *month, *day};
}

common::Result<CalendarDate> expiry_date(CalendarDate date, std::int64_t days) {
    // Anything beyond about 7.3 million days leaves the printable years anyway; checking here
    // keeps the day arithmetic far from overflow.
    constexpr std::int64_t kMaxDays = 8'000'000;
    const auto out_of_range = [] {
        return common::fail("срок годности товара (exp_date) вне допустимого диапазона");
    };
    if (days > kMaxDays || days < -kMaxDays) return out_of_range();
    const std::chrono::sys_days start{std::chrono::year_month_day{
        std::chrono::year(date.year), std::chrono::month(date.month), std::chrono::day(date.day)}};
    const std::chrono::year_month_day end{start + std::chrono::days(days)};
    const int year = static_cast<int>(end.year());
    if (year < -9999 || year > 9999) return out_of_range();
    return CalendarDate{year, static_cast<unsigned>(end.month()), static_cast<unsigned>(end.day())};
}

std::string iso_date(CalendarDate d) {
    return fmt::format("{:04}-{:02}-{:02}", d.year, d.month, d.day);
}

std::string weight_text(double kilograms) {
    return fmt::format("{:.3f}", kilograms);
}

std::string value_text(const json::Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_number()) return value.dump();
    return "";
}

std::string zero_pad(std::string_view text, std::size_t min_length) {
    const std::size_t chars = char_count(text);
    if (chars >= min_length) return std::string(text);
    return std::string(min_length - chars, '0') + std::string(text);
}

common::Result<json::Json> label_data(const LabelDataInput& in) {
    const auto copy = [&](const char* key) {
        const auto& v = native_ui::member(in.product, key);
        return v.is_null() ? json::Json("") : v;
    };
    const std::string packs = std::to_string(in.packs_in_box);
    json::Json data = json::Json::object();
    data["name"] = copy("name");
    data["article"] = copy("article");
    data["exp_date"] =
        std::to_string(json_i64(native_ui::member(in.product, "exp_date")).value_or(0));
    data["weight"] = weight_text(in.net_weight);
    data["weight_netto_pack"] = weight_text(in.net_weight);
    data["weight_brutto_pack"] = weight_text(in.gross_weight);
    data["weight_netto_box"] = weight_text(in.box_net_weight);
    data["weight_brutto_box"] = weight_text(in.box_gross_weight);
    data["weight_netto_pallet"] = "0.000";
    data["weight_brutto_pallet"] = "0.000";
    data["weight_brutto_all"] = "0.000";
    data["date"] = short_date(in.marking);
    data["production_date"] = full_date(in.marking);
    data["date_exp"] = short_date(in.expiry);
    data["exp_date_full"] = full_date(in.expiry);
    data["pack_number"] = in.pack_number;
    data["box_number"] = in.box_number;
    data["batch_number"] = in.batch;
    data["pack_count"] = packs;
    data["pack_counter"] = packs;
    data["close_box_counter"] = packs;
    data["box_limit"] =
        std::to_string(json_i64(native_ui::member(in.product, "close_box_counter")).value_or(0));
    data["box_count"] = std::to_string(in.box_count);
    data["station_number"] = in.station_number;
    data["operator"] = in.operator_short_code;
    data["operator_name"] = in.operator_full_name;
    data["_raw_weight_netto_pack"] = in.net_weight;
    data["_raw_weight_brutto_pack"] = in.gross_weight;
    data["_raw_weight_netto_box"] = in.box_net_weight;
    data["_raw_weight_brutto_box"] = in.box_gross_weight;

    const auto& extra = native_ui::member(in.product, "extra_data");
    if (extra.is_string() && !trimmed(extra.get_ref<const std::string&>()).empty()) {
        auto parsed = json::parse(extra.get_ref<const std::string&>());
        if (!parsed) return common::fail("extra_data товара повреждён: " + parsed.error().text);
        if (parsed->is_object()) {
            for (const auto& [key, value] : parsed->items()) {
                if (is_weight_key(key)) continue;
                data[key] = value;
            }
        }
    }
    return data;
}

common::Result<json::Json> label_barcode_fields(const operational::SharedDatabase& db,
                                                const json::Json& document) {
    const auto& elements = native_ui::member(document, "elements");
    if (!elements.is_array()) return json::Json::array();
    const json::Json* barcode = nullptr;
    for (const auto& e : elements) {
        if (native_ui::member(e, "type") == "barcode") {
            barcode = &e;
            break;
        }
    }
    if (!barcode) return json::Json::array();
    const auto id = json_i64(native_ui::member(*barcode, "templateId"));
    if (!id || *id < 1) return json::Json::array();

    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto rows = operational::query_json_rows(**lock, "SELECT * FROM barcodes WHERE id = ?1", {*id});
    if (!rows) return std::unexpected(rows.error());
    if (rows->empty()) return common::fail(fmt::format("шаблон штрихкода #{} не найден", *id));
    const auto& structure = native_ui::member(rows->back(), "structure");
    if (!structure.is_string())
        return common::fail(fmt::format("шаблон штрихкода #{} не содержит structure", *id));
    auto parsed = json::parse(structure.get_ref<const std::string&>());
    if (!parsed)
        return common::fail(
            fmt::format("шаблон штрихкода #{} повреждён: {}", *id, parsed.error().text));
    if (auto text = generator::barcode_template_text(*parsed)) return json::Json(std::move(*text));
    const auto& fields = native_ui::member(*parsed, "fields");
    return fields.is_array() ? fields : json::Json::array();
}

std::string label_barcode_value(const json::Json& fields, const json::Json& data,
                                const json::Json& product) {
    if (fields.is_string()) {
        if (auto filled =
                generator::fill_barcode_template(fields.get_ref<const std::string&>(), data))
            return std::move(*filled);
    } else if (fields.is_array() && !fields.empty()) {
        const std::vector<json::Json> list(fields.begin(), fields.end());
        std::string composed = barcode::compose_barcode_value(list, data);
        if (composed.find_first_not_of('0') != std::string::npos) return composed;
    }
    for (const auto* v :
         {&native_ui::member(data, "Код ШК"), &native_ui::member(product, "barcode"),
          &native_ui::member(product, "article")}) {
        std::string text = value_text(*v);
        if (!text.empty()) return text;
    }
    return "0000000000000";
}

}  // namespace native_print
