
/*
 * Turns one workstation snapshot into what the window shows and what the runtime remembers.
 * status_header settles which product counts as selected, then fills the station, login, operator
 * list, dates, product card, picker and counters in that order. The smaller functions each write
 * one of those parts and are handed the state they need. The order matters because the operators
 * and products are moved out of the snapshot along the way, so whatever reads them has to run
 * before the move.
 */
#include "native/native_runtime/production/status_header.h"

#include "core/common/numbers.h"
#include "native/native_runtime/catalogue/product_texts.h"
#include "native/native_runtime/frame/calendar.h"
#include "native/native_runtime/frame/qt_strings.h"
#include "native/native_runtime/frame/screen_text.h"
#include "native/native_runtime/production/auto_print.h"

#include "core/transfer/demo.h"

#include <QDateTime>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace native_runtime {

namespace {

// The pointer leads into the caller's list, so it is good only until that list is changed, moved
// or destroyed; null means the id is not listed.
const native_ui::NativeProduct* find_product(const std::vector<native_ui::NativeProduct>& list,
                                             std::int64_t id) {
    auto it = std::ranges::find_if(list, [id](const auto& p) { return p.id == id; });
    return it == list.end() ? nullptr : &*it;
}

// `choose`: nothing is chosen while the catalogue has products, so the operator is asked to
// choose one rather than told there are none.
void apply_current_product(weighing::RootState& root, const native_ui::NativeProduct* product,
                           bool choose) {
    // Without a product each card field is reset, so no article, tare or capacity of the previous
    // product stays beside the new text.
    if (!product) {
        root.set_product_id(0);
        root.show_text("product_name", choose ? u"card_choose_product_text" : u"no_products_text");
        root.set_product_article(QString());
        root.set_product_shelf_life_days(0);
        root.set_product_tare_kg(0);
        root.set_box_capacity(0);
        return;
    }
    root.set_product_id(common::clamp_to_int(product->id));
    root.set_product_name(screen_text(product->name));
    root.set_product_article(screen_text(product->article));
    root.set_product_shelf_life_days(common::clamp_to_int(product->exp_date));
    // Dividing by 1000.0 keeps the fraction: a stored 250 shows as 0.25, where integer division
    // would give 0.
    root.set_product_tare_kg(product->portion_weight / 1000.0);
    // A counter of zero or less becomes 0, the same capacity the card has with no product.
    root.set_box_capacity(
        product->close_box_counter >= 1 ? common::clamp_to_int(product->close_box_counter) : 0);
}

// The demonstration's operator is named in the window's language, as the page names it.
bool demo_operator(bool demo, const operational::OperatorSummary& op) {
    return demo && op.uuid == transfer::kDemoOperatorUuid;
}

void apply_login_state(weighing::RootState& root, const native_ui::WorkstationSnapshot& snapshot,
                       bool demo) {
    if (snapshot.session_operator) {
        if (demo_operator(demo, *snapshot.session_operator))
            root.show_text("operator_name", u"demo_operator_name_text");
        else
            root.set_operator_name(screen_text(snapshot.session_operator->full_name));
        // A login ends the bypass. Were it left on, a later snapshot with no operator would skip
        // the login prompt below.
        root.set_operator_bypass_active(false);
        root.set_operator_login_visible(false);
        root.set_pin_dialog_visible(false);
        root.set_pin_error_text(QString());
        return;
    }
    root.show_text("operator_name", u"no_operator_text");
    // A station without identity never asks for an operator, and one who chose to work
    // without login is not asked again.
    if (snapshot.station.registered && !root.operator_bypass_active()) {
        root.set_operator_login_visible(true);
    }
}

}  // namespace

double screen_weight_kg(const QString& text) {
    bool ok = false;
    const double kg = QString(text).replace(u',', u'.').trimmed().toDouble(&ok);
    return ok && std::isfinite(kg) ? kg : 0;
}

std::pair<QString, QString> today_and_yesterday(std::chrono::year_month_day today) {
    // The day is taken off a day count, not off the day field, so month and year ends come out
    // right: 1 March 2024 gives 29 February.
    const std::chrono::year_month_day yesterday{std::chrono::sys_days(today) -
                                                std::chrono::days(1)};
    return {date_text(today), date_text(yesterday)};
}

QVariantMap operator_list_row(const operational::OperatorSummary& op,
                              const std::optional<std::string>& highlighted_id) {
    return {{QStringLiteral("name"), screen_text(op.full_name)},
            {QStringLiteral("short_code"), screen_text(op.short_code)},
            {QStringLiteral("id"), qs(op.uuid)},
            {QStringLiteral("has_pin"), op.has_pin},
            {QStringLiteral("current"), highlighted_id && *highlighted_id == op.uuid}};
}

void apply_picker_products(NativeRuntime& runtime, std::vector<native_ui::NativeProduct> products) {
    // A background reload must not replace the answer to the operator's search in the picker.
    if (!runtime.catalogue.picker_query.trimmed().isEmpty()) return;
    // The rows are built before the move below empties the list. The early return above skips both
    // steps, so rows and kept products still belong together.
    runtime.root().set_product_picker_rows(product_list_rows(runtime.root(), products));
    runtime.picker_products = std::move(products);
}

void apply_selection_counters(weighing::RootState& root, const native_ui::NativeCounters& counters,
                              bool for_current_product) {
    root.set_boxes_on_pallet(common::clamp_to_int(counters.boxesInPallet));
    root.set_session_package_count(common::clamp_to_int(counters.totalUnits));
    // A number of "0" stands for no pack yet and shows as a dash.
    root.set_package_number(counters.lastPackNumber == "0" ? QStringLiteral("—")
                                                           : qs(counters.lastPackNumber));
    // For another product the box count and box number stay as they are on screen; they are not
    // cleared.
    if (!for_current_product) return;
    root.set_box_package_count(common::clamp_to_int(counters.unitsInBox));
    // The current box's number wins; the last box's number is shown only when there is no current
    // one.
    if (counters.currentBoxNumber) {
        root.set_box_number(qs(*counters.currentBoxNumber));
    } else {
        root.set_box_number(counters.lastBoxNumber == "0" ? QStringLiteral("—")
                                                          : qs(counters.lastBoxNumber));
    }
}

std::optional<std::int64_t> counters_product(const NativeRuntime& runtime) {
    const auto& root = runtime.root();
    switch (root.current_page()) {
        case kFixedWeightPage:
            return runtime.fixed_tasks.selected_fixed_product_id;
        case kPrintTasksPage:
            // With no task open there is no product, and the empty result equals an empty
            // selection when status_header compares the two.
            if (root.task_detail_ref() > 0) return root.task_detail_ref();
            return std::nullopt;
        default:
            return runtime.selected_product_id;
    }
}

void status_header(NativeRuntime& runtime, native_ui::WorkstationSnapshot snapshot,
                   bool take_selection, std::chrono::year_month_day today) {
    auto& root = runtime.root();
    // Say the operator chose 7 and the snapshot's selection is 5: a plain reload stays on 7, while
    // take_selection moves to 5. With nothing chosen yet, the snapshot's selection is taken either
    // way.
    const std::optional<std::int64_t> effective = take_selection || !runtime.selected_product_id
                                                      ? snapshot.selection
                                                      : runtime.selected_product_id;
    // Held as a copy, because the product list it may come from is moved away further down.
    std::optional<native_ui::NativeProduct> current;
    if (effective) {
        if (const auto* found = find_product(snapshot.products, *effective)) {
            // A selected product absent from the new list keeps its card through the record saved
            // last time, provided the ids match.
            current = *found;
        } else if (runtime.selected_product_record &&
                   runtime.selected_product_record->id == *effective) {
            current = runtime.selected_product_record;
        }
    }

    root.set_station_number(snapshot.station.station_number ? qs(*snapshot.station.station_number)
                                                            : QStringLiteral("--"));
    // Only an unregistered station is set offline here; for a registered one the online state and
    // sync text are left untouched.
    if (!snapshot.station.registered) {
        root.set_server_online(false);
        root.set_sync_status_text(QStringLiteral("Не настроен"));
    }
    // Stays false when the services, the station or its persisted state are absent.
    bool demo = false;
    if (runtime.services && runtime.services->station)
        if (const auto persisted = runtime.services->station->persisted())
            demo = transfer::demo_mode_on(*persisted);
    root.set_demo_mode(demo);
    apply_login_state(root, snapshot, demo);
    QVariantList operators;
    for (const auto& op : snapshot.operators) {
        QVariantMap row = operator_list_row(op, snapshot.last_operator_id);
        if (demo_operator(demo, op))
            row[QStringLiteral("name")] = root.table_text(u"demo_operator_name_text");
        operators.push_back(row);
    }
    root.set_operator_rows(operators);
    // Moved only after the loop has read the operators; the kept list has the same order as the
    // rows on screen.
    runtime.operator_rows = std::move(snapshot.operators);

    const auto [today_text, yesterday_text] = today_and_yesterday(today);
    // A marking date that parses is kept, even after midnight; only an empty or unreadable one is
    // replaced by today.
    if (!parse_marking_date(root.marking_date())) root.set_marking_date(today_text);
    root.set_today_date(today_text);
    root.set_yesterday_date(yesterday_text);

    runtime.selected_product_id = effective;
    // Saved for the fallback above at the next reload. It is empty when the selected id was found
    // nowhere, though the id itself stays selected.
    runtime.selected_product_record = current;
    apply_current_product(root, current ? &*current : nullptr,
                          !effective && !snapshot.products.empty());
    // A line that spoke of the product (none chosen, no template, ready) says what the next load
    // meets with this one; a load waiting on the pan for a product is offered again.
    if (const QString shown = root.auto_print_status();
        root.current_page() == 0 &&
        (shown == root.auto_print_choose_product_text() ||
         shown == root.auto_print_no_template_text() || shown == root.auto_print_ready_text())) {
        if (runtime.last_reading && runtime.last_reading->kg > kEmptyScaleKg)
            offer_last_reading(runtime);
        else
            show_idle_auto_print_line(runtime);
    }
    // The last use of the products: the card's check for an empty catalogue has to come before
    // this move.
    apply_picker_products(runtime, std::move(snapshot.products));
    // Two conditions apply: the page must show the selected product for any counter to be written,
    // and the snapshot must have been taken for that product for the box fields to follow.
    if (counters_product(runtime) == effective)
        apply_selection_counters(root, snapshot.counters, snapshot.selection == effective);

    const auto& counters = snapshot.counters;
    // Written whatever the page or product. Three units with last pack "42" give "#42 · из базы";
    // zero units give a dash even if a pack number is present.
    root.set_last_label_line(counters.totalUnits < 1 || counters.lastPackNumber == "0"
                                 ? QStringLiteral("—")
                                 : qs("#" + counters.lastPackNumber + " · из базы"));
}

}  // namespace native_runtime
