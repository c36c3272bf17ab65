/*
 * Checks the envelope of a unified data document and shapes its records into rows of SQL values.
 * check_unified_document tests the station, payload and meta members in a fixed order and stops at
 * the first problem, with a client that is too old reported last. It looks at payload arrays as
 * wholes, not at their records. Those go one by one through the row builders, which answer no row
 * for a record they cannot use. Nothing here touches the database.
 */
#include "core/processor/unified_format.h"

#include "core/processor/json_value.h"

#include <charconv>

namespace processor {
namespace {

using sqlite::Value;

constexpr std::string_view kPrefix = "Invalid unified data format: ";

std::unexpected<common::Error> format_error(std::string_view what) {
    return common::fail(std::string(kPrefix) + std::string(what));
}

const json::Json& member_or_null(const json::Json& object, std::string_view name) {
    // Static because a reference to it is returned; it lets callers treat an absent member and an
    // explicit null alike.
    static const json::Json kNull;
    auto it = object.find(name);
    return it == object.end() ? kNull : *it;
}

Value zero_default(const json::Json& object, std::string_view name) {
    Value v = json_value_to_sql(member_or_null(object, name));
    // The default covers whatever maps to NULL: an absent member, null, an array or an object
    // without "id". Other values pass unchanged, texts included.
    return std::holds_alternative<std::nullptr_t>(v) ? Value(std::int64_t{0}) : v;
}

Value flag(const json::Json& object, std::string_view name, std::int64_t fallback) {
    const json::Json& v = member_or_null(object, name);
    // Only a JSON true or false counts; a number or text gives the fallback.
    return v.is_boolean() ? std::int64_t{v.get<bool>() ? 1 : 0} : fallback;
}

Value sql(const json::Json& object, std::string_view name) {
    return json_value_to_sql(member_or_null(object, name));
}

// "portion_container_id" wins when it gives a value; "portion_container" stands in otherwise.
Value container_reference(const json::Json& object, std::string_view id_name,
                          std::string_view object_name) {
    Value v = sql(object, id_name);
    // With "portion_container_id" null and "portion_container" {"id": 4} the result is 4. An id of
    // 0 is a value, not NULL, so it wins.
    return std::holds_alternative<std::nullptr_t>(v) ? sql(object, object_name) : v;
}

std::int32_t version_part(std::string_view part) {
    if (part.starts_with('+')) part.remove_prefix(1);
    std::int32_t n = 0;
    auto r = std::from_chars(part.data(), part.data() + part.size(), n);
    // A part that is empty, not fully numeric or too large for 32 bits counts as 0, so parsing a
    // version never fails.
    if (r.ec != std::errc() || r.ptr != part.data() + part.size()) return 0;
    return n;
}

std::string outdated_client_message(std::string_view client, std::string_view minimum) {
    return "Версия клиента " + std::string(client) +
           " устарела. Минимальная совместимая версия: " + std::string(minimum) +
           ". Обновите Morvenkast перед синхронизацией.";
}

}  // namespace

common::Result<std::string> require_text_member(const json::Json& object, std::string_view name) {
    const json::Json& v = member_or_null(object, name);
    if (!v.is_string()) return format_error("'" + std::string(name) + "' must be a string.");
    return v.get<std::string>();
}

std::array<std::int32_t, 3> parse_version_triple(std::string_view text) {
    while (text.starts_with('v')) text.remove_prefix(1);
    std::array<std::string_view, 3> parts{};
    for (std::size_t i = 0; i < 3; ++i) {
        auto dot = text.find('.');
        // Without a dot, substr takes the whole rest, because its count is then npos.
        parts[i] = text.substr(0, dot);
        if (dot == std::string_view::npos) {
            text = {};
            // The remaining parts stay missing: "2" is 2.0.0, "2.0" is 2.0.0.
            for (std::size_t j = i + 1; j < 3; ++j) parts[j] = {};
            break;
        }
        text.remove_prefix(dot + 1);
    }
    // The suffix is cut from the patch part only: "v1.4.2-rc1" gives 1.4.2 and so equals the
    // release, while in "1.4-beta" the second part is not a number and becomes 0.
    std::string_view patch = parts[2].substr(0, parts[2].find_first_of("-+"));
    return {version_part(parts[0]), version_part(parts[1]), version_part(patch)};
}

std::string host_from_server_url(std::string_view url) {
    if (url.starts_with("http://")) {
        url.remove_prefix(7);
    } else if (url.starts_with("https://")) {
        url.remove_prefix(8);
    }
    url = url.substr(0, url.find('/'));
    // A bracketed host contains colons itself, so it ends at "]" and not at the first colon:
    // "[a:b]:80" gives "a:b". Without a closing bracket the rest is taken.
    if (url.starts_with('[')) {
        auto close = url.find(']');
        url = close == std::string_view::npos ? url.substr(1) : url.substr(1, close - 1);
    } else {
        url = url.substr(0, url.find(':'));
    }
    return std::string(trim_ascii(url));
}

common::Result<UnifiedHeader> check_unified_document(const json::Json& document,
                                                     std::string_view client_version) {
    if (!document.is_object()) return format_error("root must be an object.");
    for (std::string_view name : {"station", "payload", "meta"}) {
        // An absent member reads as null and fails like one of the wrong type.
        if (!member_or_null(document, name).is_object()) {
            return format_error("'" + std::string(name) + "' must be an object.");
        }
    }
    // Indexing a const document needs the key to exist; the loop above has made sure of that.
    const json::Json& station = document["station"];
    const json::Json& payload = document["payload"];
    const json::Json& meta = document["meta"];

    UnifiedHeader head;
    auto uuid = require_text_member(station, "uuid");
    if (!uuid) return std::unexpected(uuid.error());
    head.station_uuid = *uuid;
    auto number = read_integer_value(member_or_null(station, "number"));
    if (!number) return format_error("'station.number' must be an integer or numeric string.");
    head.station_number = *number;
    struct TextField {
        const json::Json& object;
        std::string_view name;
        std::string* into;
    };
    // Adding a required text means adding an entry here. The entries run in order, so when several
    // are wrong the first is reported, by its bare name without "station" or "meta".
    for (const TextField& f :
         {TextField{station, "name", &head.station_name},
          TextField{station, "server_url", &head.server_url}, TextField{meta, "type", &head.kind},
          TextField{meta, "generated_at", &head.generated_at}}) {
        auto text = require_text_member(f.object, f.name);
        if (!text) return std::unexpected(text.error());
        *f.into = std::move(*text);
    }
    for (std::string_view name :
         {"operators", "barcodes", "barcode_templates", "labels", "label_templates", "containers",
          "container", "nomenclature", "nomenclatures", "global_attributes", "product_pack_links",
          "packs"}) {
        auto it = payload.find(name);
        // Absent is fine, but an explicit null is present and not an array, so it is refused.
        if (it != payload.end() && !it->is_array()) {
            return format_error("'payload." + std::string(name) +
                                "' must be an array when present.");
        }
    }
    for (std::string_view name : {"format_version", "server_version", "min_client_version"}) {
        auto it = meta.find(name);
        if (it != meta.end() && !it->is_string()) {
            return format_error("'meta." + std::string(name) + "' must be a string when present.");
        }
    }
    auto minimum = meta.find("min_client_version");
    // An empty minimum sets no limit, like an absent one. The loop above has proved that the
    // member is a string, which get_ref relies on.
    if (minimum != meta.end() && !minimum->get_ref<const std::string&>().empty()) {
        const std::string& min_text = minimum->get_ref<const std::string&>();
        // Arrays compare number by number from the left, so 1.10.0 is newer than 1.9.5, which a
        // text comparison would get wrong. A client version that cannot be read counts as 0.0.0.
        if (parse_version_triple(client_version) < parse_version_triple(min_text)) {
            return common::fail(outdated_client_message(client_version, min_text));
        }
    }
    head.station_number_text = station_number_text(head.station_number);
    return head;
}

std::optional<Row> product_row(const json::Json& r) {
    if (!r.is_object()) return std::nullopt;
    auto extra = r.find("extra_data");
    // An absent member becomes "{}", a text is kept as it is, even when empty, and other values
    // are dumped, so null becomes "null".
    std::string extra_text = extra == r.end()     ? std::string("{}")
                             : extra->is_string() ? extra->get<std::string>()
                                                  : compact_json(*extra);
    // The values carry no names, so position is their only meaning; a change of order or count
    // here must be matched wherever the row is bound.
    return Row{sql(r, "id"),
               sql(r, "name"),
               sql(r, "article"),
               zero_default(r, "exp_date"),
               container_reference(r, "portion_container_id", "portion_container"),
               container_reference(r, "box_container_id", "box_container"),
               sql(r, "templates_pack_label"),
               sql(r, "templates_box_label"),
               sql(r, "templates_pallet_label"),
               zero_default(r, "close_box_counter"),
               std::move(extra_text),
               flag(r, "is_fixed_weight", 0),
               zero_default(r, "fixed_weight_grams"),
               zero_default(r, "min_weight_grams"),
               zero_default(r, "max_weight_grams")};
}

std::optional<Row> container_row(const json::Json& r) {
    if (!r.is_object()) return std::nullopt;
    // Missing members become NULL and the row is still built, so a record without an id or name is
    // left for the table to judge.
    return Row{sql(r, "id"), sql(r, "name"), sql(r, "weight")};
}

std::optional<Row> barcode_row(const json::Json& r) {
    // The presence test also protects the const lookup below. A "structure" of null counts as
    // present and is stored as the text "null".
    if (!r.is_object() || !r.contains("structure")) return std::nullopt;
    return Row{sql(r, "id"), sql(r, "name"), structure_text(r["structure"])};
}

std::optional<Row> label_row(const json::Json& r) {
    if (!r.is_object() || !r.contains("structure")) return std::nullopt;
    // Both times are passed on as the document gives them, NULL when absent; no current time is
    // filled in.
    return Row{sql(r, "id"), sql(r, "name"), structure_text(r["structure"]), sql(r, "created_at"),
               sql(r, "updated_at")};
}

std::optional<Row> operator_row(const json::Json& r) {
    if (!r.is_object()) return std::nullopt;
    Value uuid = sql(r, "uuid");
    // An operator without a uuid gives no row. An empty text is not NULL and passes.
    if (std::holds_alternative<std::nullptr_t>(uuid)) return std::nullopt;
    return Row{std::move(uuid), sql(r, "full_name"), sql(r, "short_code"), sql(r, "pin_hash"),
               flag(r, "is_active", 1)};
}

}  // namespace processor
