#include "native/native_print/pack/pallet_sheet.h"

#include "core/operational/database.h"
#include "core/operational/due_labels.h"
#include "core/operational/owed_labels.h"
#include "core/operational/pallets.h"
#include "core/printer/submission.h"
#include "native/native_print/print_log.h"
#include "native/native_print/printer_role.h"
#include "native/native_print/render.h"
#include "native/native_print/text.h"
#include "native/native_ui/json_values.h"

#include <fmt/format.h>

namespace native_print {
namespace {

using native_ui::json_i64;
using native_ui::member;

// A pallet sheet's template: its document and catalogue id, and the product chosen on the
// working screen (null when none), which its errors name.
struct SheetTemplate {
    json::Json document;
    std::int64_t id = 0;
    json::Json product;
};

// The first template, by name, whose canvas says it is a pallet sheet; templates that do not
// parse, or hold more elements than a label may, are not candidates.
common::Result<SheetTemplate> first_pallet_template(const operational::SharedDatabase& db) {
    std::vector<json::Json> labels;
    {
        auto lock = db.lock();
        if (!lock) return std::unexpected(lock.error());
        auto rows = operational::query_json_rows(
            **lock, "SELECT * FROM labels ORDER BY name COLLATE NOCASE", {});
        if (!rows) return std::unexpected(rows.error());
        labels = std::move(*rows);
    }
    for (const auto& row : labels) {
        const auto& structure = member(row, "structure");
        if (!structure.is_string() || over_element_limit(structure.get_ref<const std::string&>()))
            continue;
        auto doc = json::parse(structure.get_ref<const std::string&>());
        if (!doc) continue;
        const auto& type = member(member(*doc, "canvas"), "labelType");
        if (type.is_string() && type.get_ref<const std::string&>() == "pallet")
            return SheetTemplate{std::move(*doc), json_i64(member(row, "id")).value_or(0), {}};
    }
    return common::fail(kNoPalletTemplate);
}

common::Result<SheetTemplate> sheet_template(const operational::SharedDatabase& db,
                                             std::optional<std::int64_t> selected_product) {
    json::Json chosen;
    if (selected_product && *selected_product > 0) {
        auto product = find_product(db, *selected_product);
        if (!product) return std::unexpected(product.error());
        if (*product) {
            chosen = std::move(**product);
            const auto id = json_i64(member(chosen, "templates_pallet_label"));
            if (id && *id > 0) {
                auto doc = load_label_template(db, *id, chosen);
                if (!doc) return std::unexpected(doc.error());
                return SheetTemplate{std::move(*doc), *id, std::move(chosen)};
            }
        }
    }
    auto first = first_pallet_template(db);
    if (first) first->product = std::move(chosen);
    return first;
}

// The pallet's row id, for the key of a pallet that has no number.
common::Result<std::int64_t> open_pallet_id(const operational::SharedDatabase& db) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto row = operational::newest_open_pallet_row(**lock);
    if (!row) return std::unexpected(row.error());
    if (!*row) return common::fail(kNoOpenPallet);
    return (*row)->id;
}

// The pallet's sheet is owed from before its job is registered: a stop while it is on its way
// leaves it owed and named at the next start. Owed already (a sheet pressed again), it stays as
// the ledger has it.
common::Status owe_sheet(const operational::SharedDatabase& db, std::int64_t pallet_id) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    return operational::owe_native_label(**lock, "pallet", pallet_id);
}

// The sheet is on paper whatever happens here, so the operator learns of a pallet that stayed
// open as a warning on a successful print.
void close_printed_pallet(const operational::SharedDatabase& db, const std::string& number,
                          std::vector<std::string>& warnings) {
    auto closed = operational::close_pallet(db);
    std::string text;
    if (!closed) {
        text = "pallet " + number + " printed; close failed: " + closed.error().text;
        record_print_error(db, text, "ERROR");
    } else if (!*closed) {
        text = "pallet " + number + " printed but no pallet was closed";
        record_print_error(db, text, "WARNING");
    } else {
        return;
    }
    warnings.push_back(std::move(text));
}

}  // namespace

common::Result<json::Json> sheet_printer(const PrintServices& services) {
    auto config = role_printer_config(*services.station->persisted(), "palletPrinter");
    if (!config) return std::unexpected(config.error());
    if (auto s = check_role_printer(*config, "паллеты"); !s) return std::unexpected(s.error());
    // A page printer on the system spooler prints the sheet as a page; a label printer there
    // takes it in its own language, as over TCP.
    const auto& protocol = member(*config, "protocol");
    if (member(*config, "connection") == "windows_driver" &&
        !(protocol.is_string() && label_language(lower_ascii(protocol.get<std::string>())))) {
        (*config)["protocol"] = "browser";
        (*config)["printTarget"] = "page-sheet";
        if (!config->contains("pageFit")) (*config)["pageFit"] = "fit-printable";
    }
    return config;
}

common::Result<NativePrintOutcome> print_pallet_sheet(
    const PrintServices& services, std::optional<std::int64_t> selected_product) {
    // Ends after every copy this road made of the label is released.
    const native_raster::GiveBackWhatALabelTook give_back;
    auto operation = services.print->begin_print_operation();
    if (!operation) return std::unexpected(operation.error());
    const auto& station = *services.station;
    const auto& db = *station.database();
    const auto op = road_operator(services);
    auto render = operational::pallet_render_data(db, op ? op->full_name : "");
    if (!render) return std::unexpected(render.error());
    if (!*render) return common::fail(kNoOpenPallet);
    if ((*render)->has_open_box) return common::fail(kCloseBoxBeforeSheet);
    if ((*render)->groups.items.empty()) return common::fail(kEmptyPallet);
    const json::Json data = operational::pallet_render_json(**render);

    auto sheet = sheet_template(db, selected_product);
    if (!sheet) return std::unexpected(sheet.error());
    auto config = sheet_printer(services);
    if (!config) return std::unexpected(config.error());
    const std::string& pallet_number = (*render)->pallet_number;
    std::string number = "pallet";
    std::string key;
    auto id = open_pallet_id(db);
    if (!id) return std::unexpected(id.error());
    const std::int64_t pallet_id = *id;
    if (!pallet_number.empty()) {
        number = pallet_number;
        key = "native-pallet:" + number;
    } else {
        key = fmt::format("native-pallet:#{}", pallet_id);
    }
    (*config)["documentName"] = "Morvenkast pallet " + number;

    auto rendered =
        render_label(*services.print, *station.generator(), *config, sheet->document, data);
    if (!rendered)
        return std::unexpected(label_render_error(sheet->id, sheet->product, rendered.error()));
    auto request = build_delivery_request(*rendered, key);
    if (!request) return std::unexpected(request.error());
    if (auto owed = owe_sheet(db, pallet_id); !owed) return std::unexpected(owed.error());
    auto delivery = printer::submit_print_job(*station.printers(), station.events(),
                                              request->config, std::move(request->action));
    return finish_pallet_sheet(services,
                               {number, std::move(*config), std::move(sheet->document), data,
                                sheet->id, std::move(sheet->product)},
                               std::move(delivery));
}

common::Result<NativePrintOutcome> close_pallet_without_sheet(const PrintServices& services) {
    auto operation = services.print->begin_print_operation();
    if (!operation) return std::unexpected(operation.error());
    const auto& db = *services.station->database();
    auto render = operational::pallet_render_data(db, "");
    if (!render) return std::unexpected(render.error());
    if (!*render) return common::fail(kNoOpenPallet);
    if ((*render)->has_open_box) return common::fail(kCloseBoxBeforePallet);
    std::string number = (*render)->pallet_number;
    if (number.empty()) {
        auto id = open_pallet_id(db);
        if (!id) return std::unexpected(id.error());
        number = fmt::format("#{}", *id);
    }
    auto id = open_pallet_id(db);
    if (!id) return std::unexpected(id.error());
    auto closed = operational::close_pallet(db);
    if (!closed) return std::unexpected(closed.error());
    if (!*closed) return common::fail(kNoOpenPallet);
    record_print_error(db, "Паллета " + number + " закрыта без паллетного листа", "WARNING");
    // Closed without its sheet by the operator's choice: a sheet owed from an earlier try is
    // owed no more.
    if (auto declined = operational::decline_label(db, operational::pallet_label_key(*id));
        !declined)
        record_print_error(db, "pallet " + number + " sheet decline: " + declined.error().text,
                           "ERROR");
    return NativePrintOutcome{.kind = "pallet", .number = number};
}

common::Result<NativePrintOutcome> finish_pallet_sheet(const PrintServices& services,
                                                       PalletSheetPrint sheet,
                                                       printer::PrintOutcome delivery) {
    const bool uncertain = printer::delivery_uncertain(delivery);
    const auto& db = *services.station->database();
    NativePrintOutcome outcome{.kind = "pallet", .number = sheet.number};
    // The sheet is the last label tried, whatever became of it: ПОВТОР repeats it.
    StoredPrint print{std::move(sheet.printer_config),
                      std::move(sheet.document),
                      std::move(sheet.data),
                      sheet.number,
                      "pallet",
                      std::nullopt,
                      uncertain};
    if (sheet.template_id) print = drawn_from(std::move(print), sheet.product, *sheet.template_id);
    if (delivery) print.job_id = delivery->durable_job_id;
    print.held = printer::held_at_printer(delivery);
    store_last_print(services, std::move(print), outcome.warnings);
    // Not printed: the pallet stays open for the sheet.
    if (!delivery && !uncertain) return std::unexpected(delivery.error());
    if (uncertain) {
        // It may be on paper: the pallet is done with as if it were, and the operator is told
        // to look at the printer before printing the sheet again.
        outcome.uncertain = true;
        outcome.uncertainCause = delivery.error().text;
        outcome.held = delivery.error().held;
        record_print_error(db,
                           "Паллетный лист " + sheet.number +
                               ": печать не подтверждена принтером, лист может быть напечатан: " +
                               delivery.error().text,
                           "WARNING");
    } else {
        outcome.receipt = std::move(*delivery);
    }
    close_printed_pallet(db, sheet.number, outcome.warnings);
    return outcome;
}

}  // namespace native_print
