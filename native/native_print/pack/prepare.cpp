/*
 * Turns a product row and a pack request into a PreparedPackLabel: template, printer
 * configuration, dates, tares, net weight, operator, barcode fields and a plan for the box label.
 * The request's own values are checked before the database is read, and the first error ends the
 * work, except that trouble with the box label is kept inside its plan. Template text goes through
 * a streaming element count before it is parsed into values. The product lookup, the template
 * loader and the note of what a print was drawn from also serve the pallet sheet.
 */
#include "core/operational/catalogue.h"

#include "core/generator/label_doc.h"
#include "core/operational/database.h"
#include "core/persisted/numbering_config.h"
#include "native/native_print/numbering.h"
#include "native/native_print/pack/pack_road.h"
#include "native/native_print/printer_role.h"
#include "native/native_print/text.h"
#include "native/native_ui/json_values.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace native_print {
namespace {

using native_ui::json_i64;
using native_ui::member;

std::optional<double> json_f64(const json::Json& v) {
    // NAN is the fallback, so a missing value comes out as nullopt and stays distinct from a
    // stored 0; box_tare relies on that difference.
    const double value = native_ui::json_f64(v, NAN);
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

// Counts the entries of the document's top-level "elements" array as the text is read, keeping
// none of it, and stops once they are more than a label may hold. Read into values, a template
// of 100,000 elements takes hundreds of megabytes before any budget can refuse it.
class ElementCounter final : public nlohmann::json_sax<json::Json> {
  public:
    // A count equal to the limit still passes; one more is refused.
    bool too_many() const { return count_ > generator::kMaxElements; }

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return open(); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override {
        // Asked before open() raises the depth: the document's own object is depth 1, so only an
        // array directly under its "elements" key qualifies.
        const bool elements = depth_ == 1 && key_is_elements_;
        if (!open()) return false;
        if (elements && elements_depth_ == 0) elements_depth_ = depth_;
        return true;
    }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        if (depth_ == 1) key_is_elements_ = name == "elements";
        return true;
    }
    // Malformed text just ends the scan; load_label_template reports the damage when it parses the
    // text itself.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    // A value begun right inside the elements array is one more element.
    bool value() {
        // Only the array's direct entries count. For {"elements":[{"a":[1,2]},5]} the array sits
        // at depth 2, the object and the 5 are counted there, and the inner 1 and 2, at depth 4,
        // are not, so the count is 2.
        if (elements_depth_ != 0 && depth_ == elements_depth_) ++count_;
        return !too_many();
    }
    bool open() {
        // A nested object or array is itself an entry of its parent, so it is counted at the
        // parent's depth before the depth grows.
        if (!value()) return false;
        ++depth_;
        return true;
    }
    bool close() {
        if (depth_ == elements_depth_) elements_depth_ = -1;  // the first array only
        --depth_;
        return true;
    }
    int depth_ = 0;
    int elements_depth_ = 0;  // the elements array's depth once it began; -1 once it ended
    bool key_is_elements_ = false;
    std::size_t count_ = 0;
};

}  // namespace

// The parse result is ignored because a scan stopped at the limit and one stopped by bad text both
// return false; the counter tells them apart.
bool over_element_limit(std::string_view text) {
    ElementCounter counter;
    (void)json::Json::sax_parse(text, &counter, nlohmann::detail::input_format_t::json, false);
    return counter.too_many();
}

// An owner held by the services wins over the current session, so the pack keeps the name it was
// begun under.
std::optional<session::Session> road_operator(const PrintServices& services) {
    if (services.owner) return services.owner->owner();
    return session::current_operator(*services.station->session());
}

// Does nothing without an owner. print_pack can reach it twice for one pack, after the recording
// and again at the end, so a repeated release has to be harmless.
void release_owner(const PrintServices& services) {
    if (services.owner) services.owner->release();
}

// The product is used only to word the error for an oversized template; it does not affect which
// template is loaded.
common::Result<json::Json> load_label_template(const operational::SharedDatabase& db,
                                               std::int64_t id, const json::Json& product) {
    auto row = operational::get_label(db, id);
    if (!row) return std::unexpected(row.error());
    if (!*row) return common::fail(fmt::format("шаблон этикетки #{} не найден", id));
    const json::Json label = operational::row_json(**row);
    const auto& structure = member(label, "structure");
    if (!structure.is_string())
        return common::fail(fmt::format("шаблон этикетки #{} не содержит structure", id));
    // Refused as the generator and the rasteriser would refuse it, before it is read.
    if (over_element_limit(structure.get_ref<const std::string&>()))
        return std::unexpected(label_render_error(
            id, product, common::Error{std::string(generator::kTooManyElements)}));
    auto doc = json::parse(structure.get_ref<const std::string&>());
    if (!doc)
        return common::fail(fmt::format("шаблон этикетки #{} повреждён: {}", id, doc.error().text));
    return std::move(*doc);
}

common::Error label_template_error(const json::Json& product, std::string_view key,
                                   const common::Error& cause) {
    // The key names the product column that holds the template id; a missing or unreadable id is
    // reported as 0.
    return label_render_error(json_i64(member(product, std::string(key).c_str())).value_or(0),
                              product, cause);
}

StoredPrint drawn_from(StoredPrint print, const json::Json& product, std::int64_t template_id) {
    print.template_id = template_id;
    // Kept as label_render_error shows it: the text itself, anything else as JSON.
    const auto& name = member(product, "name");
    // A null name leaves product_name as it came in.
    if (!name.is_null())
        print.product_name = name.is_string() ? name.get<std::string>() : name.dump();
    return print;
}

StoredPrint drawn_from(StoredPrint print, const json::Json& product, std::string_view key) {
    const auto id = json_i64(member(product, std::string(key).c_str())).value_or(0);
    return drawn_from(std::move(print), product, id);
}

common::Result<double> box_tare(const operational::SharedDatabase& db, const json::Json& product) {
    // A box_weight on the product settles the tare, even when it is 0. Weights are stored in
    // grams: 250 gives 0.25.
    if (auto grams = json_f64(member(product, "box_weight"))) return *grams / 1000;
    const auto container = json_i64(member(product, "box_container_id"));
    if (!container || *container < 1) return 0.0;
    auto containers = operational::get_containers(db);
    if (!containers) return std::unexpected(containers.error());
    for (const auto& row : *containers) {
        const json::Json c = operational::row_json(row);
        // Optionals are compared here, so a container row without a readable id never matches.
        if (json_i64(member(c, "id")) != container) continue;
        return json_f64(member(c, "weight")).value_or(0) / 1000;
    }
    // A container id that matches no row counts as no tare, not as an error.
    return 0.0;
}

// Gives one of three results: nothing when the product has no box template, the error text when a
// step fails, or a complete spec. Failures are returned as text so that the pack label can still
// be prepared.
BoxLabelPlan prepare_box_label(const PrintServices& services, const json::Json& product) {
    const auto id = json_i64(member(product, "templates_box_label"));
    if (!id || *id < 1) return std::monostate{};
    const auto& station = *services.station;
    auto doc = load_label_template(*station.database(), *id, product);
    if (!doc) return doc.error().text;
    auto config = role_printer_config(*station.persisted(), "boxPrinter",
                                      &services.print->printer_override_logged);
    if (!config) return config.error().text;
    if (auto s = check_role_printer(*config, "короба"); !s) return s.error().text;
    auto fields = label_barcode_fields(*station.database(), *doc);
    if (!fields) return fields.error().text;
    return BoxLabelSpec{std::move(*doc), std::move(*config), std::move(*fields)};
}

common::Result<std::optional<json::Json>> find_product(const operational::SharedDatabase& db,
                                                       std::int64_t product_id) {
    if (product_id < 1) return common::fail("productId must be a positive integer");
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    // Left joins keep a product that has no containers; its portion_weight and box_weight are then
    // null. prepare_pack_label and box_tare read these aliases, so renaming one here would
    // silently turn the portion tare into 0 or send box_tare to its container lookup.
    auto rows = operational::query_json_rows(
        **lock,
        "SELECT n.*, pc.weight AS portion_weight, bc.weight AS box_weight FROM nomenclature n "
        "LEFT JOIN container pc ON n.portion_container_id = pc.id LEFT JOIN container bc ON "
        "n.box_container_id = bc.id WHERE n.id = ?1",
        {product_id});
    if (!rows) return std::unexpected(rows.error());
    // An unknown product is a success holding nullopt; sheet_template then falls back to the first
    // pallet template.
    if (rows->empty()) return std::nullopt;
    return std::move(rows->back());
}

common::Result<PreparedPackLabel> prepare_pack_label(const PrintServices& services,
                                                     const PackPrintRequest& request,
                                                     const json::Json& product) {
    const auto started = std::chrono::steady_clock::now();
    const auto& station = *services.station;
    const auto& db = *station.database();
    if (request.product_id < 1) return common::fail(kChooseProductFirst);
    // The finite check is needed as well: NaN compares false with <= 0 and would otherwise pass.
    if (!std::isfinite(request.gross_weight) || request.gross_weight <= 0)
        return common::fail(kNoGrossWeight);
    const auto template_id = json_i64(member(product, "templates_pack_label"));
    if (!template_id || *template_id < 1) return common::fail(kNoPackTemplate);

    PreparedPackLabel p;
    p.request = request;
    p.product = product;
    auto doc = load_label_template(db, *template_id, product);
    if (!doc) return std::unexpected(doc.error());
    p.document = std::move(*doc);
    auto config = role_printer_config(*station.persisted(), "packPrinter",
                                      &services.print->printer_override_logged);
    if (!config) return std::unexpected(config.error());
    if (auto s = check_role_printer(*config, "упаковки"); !s) return std::unexpected(s.error());
    p.printer_config = std::move(*config);
    p.station_number = station_number(*services.print, *station.persisted(), db);
    p.numbering = persisted::load_numbering_config(*station.persisted());
    auto marking = marking_date(request.marking_date);
    if (!marking) return std::unexpected(marking.error());
    p.marking = *marking;
    // Expiry is worked out from the parsed marking date, so that must succeed first; a product
    // without exp_date passes 0.
    auto expiry = expiry_date(p.marking, json_i64(member(product, "exp_date")).value_or(0));
    if (!expiry) return std::unexpected(expiry.error());
    p.expiry = *expiry;
    const double portion_tare = json_f64(member(product, "portion_weight")).value_or(0) / 1000;
    // Unlike a box label that cannot be prepared, a failed container read here stops the pack.
    auto tare = box_tare(db, product);
    if (!tare) return std::unexpected(tare.error());
    p.box_tare = *tare;
    p.op = road_operator(services);
    auto fields = label_barcode_fields(db, p.document);
    if (!fields) return std::unexpected(fields.error());
    p.barcode_fields = std::move(*fields);
    p.box_plan = prepare_box_label(services, product);
    // Only the portion's tare is taken off; the box tare is carried separately. A gross of 1.250
    // with a 15 g portion container gives 1.235, and a gross below the tare gives 0 rather than a
    // negative weight.
    p.net_weight = std::max(request.gross_weight - portion_tare, 0.0);
    // Only the copy in the result is trimmed, so later steps should take the batch from there and
    // not from the caller's request.
    p.request.batch = trimmed(request.batch);
    p.preparation_us = micros_since(started);
    return p;
}

}  // namespace native_print
