/*
 * Turns print tasks and fixed-weight products into rows, detail texts and weight verdicts on the
 * screen's RootState. The two loaders, print_jobs_model and fixed_weight_products_model, take a
 * fresh result, write it to root and keep what they loaded in FixedTasksCells. The functions that
 * redraw rows or follow the scale then work from those cells, so they show what the last load left
 * there. Weights arrive in kilograms and product limits are in grams, and the conversion happens
 * in the small helpers at the top. The same weight tests decide both the flags on root and the
 * wording of the fixed-weight status.
 */
#include "native/native_runtime/fixed_tasks/task_models.h"

#include "native/native_runtime/catalogue/product_texts.h"
#include "native/native_runtime/frame/qt_strings.h"
#include "native/native_runtime/frame/screen_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace native_runtime {
namespace {

using native_print::NativePrintJob;
using native_ui::NativeProduct;
using weighing::RootState;

// Ten grams. weighs_something needs strictly more than this, so a reading of exactly 0.010 kg
// still counts as no load there.
constexpr double kEmptyKg = 0.01;

// Three decimals of a kilogram are whole grams: 0.4954 becomes "0.495".
std::string kg3(double kg) {
    return fmt::format("{:.3f}", kg);
}

// Rounds to the nearest whole number rather than cutting off, so 494.6 becomes "495". A caller
// that must not round up floors the value first, as quantity_text does.
std::string whole(double value) {
    return fmt::format("{:.0f}", value);
}

// Zero or a negative maximum means no upper bound, the same reading within_limits gives it.
std::string max_text(double max_grams) {
    return max_grams > 0 ? whole(max_grams) : "∞";
}

// The weight window in the screen's language: "495–510 г", "от 495 г" without an upper
// bound, "любой вес" without either.
QString tolerance_text(const RootState& root, const NativeProduct& product) {
    // A negative minimum is shown as 0, which matches the bound within_limits applies.
    const double low = std::max(product.min_weight_grams, 0.0);
    if (product.max_weight_grams > 0)
        return root.table_text(u"tolerance_range_text",
                               {qs(whole(low)), qs(whole(product.max_weight_grams))});
    if (low > 0) return root.table_text(u"tolerance_from_text", {qs(whole(low))});
    return root.tolerance_any_text();
}

// Inside max(min, 0)..max grams, both inclusive; a maximum of 0 or less is no bound.
bool within_limits(const NativeProduct& product, double kg) {
    const double grams = kg * 1000;
    return grams >= std::max(product.min_weight_grams, 0.0) &&
           (product.max_weight_grams <= 0 || product.max_weight_grams >= grams);
}

// What a fixed-weight pack's label states: it is recorded at the fixed weight as its gross, and
// the label carries its net, the fixed weight less the pack's container, never below zero.
double fixed_label_net_kg(const NativeProduct& product) {
    // A tare that is not finite counts as 0. Without this a NaN would pass through std::max, which
    // returns its first argument when the comparison is false, and reach the label text. With a
    // fixed weight of 500 and a container of 12 the result is 0.488.
    const double tare = std::isfinite(product.portion_weight) ? product.portion_weight : 0;
    return std::max((product.fixed_weight_grams - tare) / 1000, 0.0);
}

// Gate shared by the weight tests: an unsettled, non-finite or near-zero reading is no load at
// all, so it can be neither inside nor outside a window.
bool weighs_something(double kg, bool stable) {
    return stable && std::isfinite(kg) && kg > kEmptyKg;
}

}  // namespace

// Saturates instead of wrapping: 3000000000 becomes 2147483647. Ids beyond the int range therefore
// collapse to the same screen value, and code comparing a screen id with a job id has to clamp the
// job id as well.
int clamp_to_int(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// Accepts a comma or a dot as the decimal mark and requires the whole text to be a number. "0,495"
// gives 0.495, while "1,2,3", "0.5 kg" and an empty text give 0. A failed parse is thus
// indistinguishable from an empty scale.
double weight_from_text(const QString& text) {
    std::string s = text.toStdString();
    std::ranges::replace(s, ',', '.');
    std::string_view digits = s;
    // std::from_chars does not accept a leading plus, so it is stripped here. The check on the
    // original text below keeps "+-1" from being read as -1.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty() ||
        (s.starts_with('+') && digits.starts_with('-')))
        return 0;
    return value;
}

// A measured value in the cells wins; the weight text on the screen is parsed only when there is
// none.
double current_weight_kg(const RootState& root, const FixedTasksCells& cells) {
    return cells.measured_kg ? *cells.measured_kg : weight_from_text(root.weight_text());
}

// Units other than "kg" are counted in pieces, and pieces are floored so that an unfinished one is
// not shown as done: 2.9 reads as 2.
QString quantity_text(const RootState& root, double quantity, std::string_view unit) {
    if (unit == "kg") return root.table_text(u"quantity_kg_text", {qs(kg3(quantity))});
    return root.table_text(u"quantity_pieces_text", {qs(whole(std::floor(quantity)))});
}

double task_progress(double printed, double planned) {
    // Written as a negated comparison so that a NaN plan gives 0 too, along with zero and negative
    // plans. Otherwise 3 of 12 gives 0.25, and 12 of 10 stops at 1.
    if (!(planned > 0)) return 0;
    return std::clamp(printed / planned, 0.0, 1.0);
}

// The flag switches between two separate lists: true keeps just the completed jobs, false just the
// others. The incoming order is preserved.
std::vector<NativePrintJob> collect_task_rows(const std::vector<NativePrintJob>& jobs,
                                              bool show_completed) {
    std::vector<NativePrintJob> kept;
    for (const auto& job : jobs)
        if ((job.status == "completed") == show_completed) kept.push_back(job);
    return kept;
}

QString task_label_date(const RootState& root, const NativePrintJob& job) {
    // The dereference relies on task_has_marking_date being true only when the job holds a date;
    // otherwise the date set on root is used.
    return native_print::task_has_marking_date(job) ? qs(*job.marking_date) : root.marking_date();
}

QVariantMap print_task_row(const RootState& root, const NativePrintJob& job) {
    const std::string& unit = job.quantity_unit;
    // A status other than these two is labelled as waiting, while the row's "status" entry still
    // carries the raw value.
    const QString label = job.status == "in_progress" ? root.task_state_in_progress_text()
                          : job.status == "completed" ? root.task_state_completed_text()
                                                      : root.task_state_waiting_text();
    // The remainder is held at zero for overprinted jobs: 12 printed of 10 planned leaves 0, not
    // -2.
    return {{"article", screen_text(job.nomenclature_article)},
            {"batch_number", screen_text(job.batch_number)},
            {"marking_date", task_label_date(root, job)},
            {"printed_text", quantity_text(root, job.printed_qty, unit)},
            {"product_name", screen_text(job.nomenclature_name)},
            {"planned_text", quantity_text(root, job.quantity, unit)},
            {"remaining_text",
             quantity_text(root, std::max(job.quantity - job.printed_qty, 0.0), unit)},
            {"status", qs(job.status)},
            {"status_label", label},
            {"unit", qs(unit)},
            {"job_id", clamp_to_int(job.job_id)},
            {"product_id", clamp_to_int(job.nomenclature_id)},
            {"progress", task_progress(job.printed_qty, job.quantity)},
            {"completed", job.status == "completed"}};
}

// The detail line mixes units on purpose of its parts: the fixed weight is given in kilograms, the
// tolerance window in grams.
QVariantMap fixed_product_row(const RootState& root, const NativeProduct& product) {
    const QString detail =
        root.table_text(u"fixed_product_detail_text", {article_caption(root, product.article),
                                                       qs(kg3(product.fixed_weight_grams / 1000)),
                                                       tolerance_text(root, product)});
    return {{"article", screen_text(product.article)},
            {"detail", detail},
            {"name", screen_text(product.name)},
            {"product_id", clamp_to_int(product.id)}};
}

// Tests the reading as it is, without taking off the container, against the window; the fixed
// weight itself only has to be positive. With a window of 495 to 510, 0.5 kg fits whatever its
// distance from the fixed weight, and 0.52 kg does not.
bool fixed_weight_fits(const NativeProduct& product, double kg, bool stable) {
    return weighs_something(kg, stable) && product.is_fixed_weight &&
           product.fixed_weight_grams > 0 && within_limits(product, kg);
}

// Not the plain opposite of fixed_weight_fits: with an empty or unsettled scale both are false, so
// neither verdict is shown. A steady load on a product without a usable fixed weight counts as
// outside.
bool fixed_weight_outside(const NativeProduct& product, double kg, bool stable) {
    return weighs_something(kg, stable) && !fixed_weight_fits(product, kg, stable);
}

// Unlike fixed_weight_fits, this subtracts the container first. With a maximum of 510 and a
// container of 12, a load of 0.515 kg is 503 net and fits. A product with no window accepts any
// steady load, and without a product nothing fits.
bool task_weight_fits(const std::optional<NativeProduct>& product, double kg, bool stable) {
    if (!product || !weighs_something(kg, stable)) return false;
    const bool has_window = product->min_weight_grams > 0 || product->max_weight_grams > 0;
    if (!has_window) return true;
    // The task's label carries the net weight, so that is what must fit the window.
    return within_limits(*product, std::max(kg - product->portion_weight / 1000, 0.0));
}

// The pointer leads into cells.fixed_weight_products and is good only until that list is replaced
// by the next load. It is null when nothing is selected and also when the selected id is not in
// the list.
const NativeProduct* selected_fixed_product(const FixedTasksCells& cells) {
    if (!cells.selected_fixed_product_id) return nullptr;
    const auto it = std::ranges::find(cells.fixed_weight_products, *cells.selected_fixed_product_id,
                                      &NativeProduct::id);
    return it == cells.fixed_weight_products.end() ? nullptr : &*it;
}

void apply_counters(RootState& root, const native_ui::NativeCounters& counters) {
    root.set_box_package_count(clamp_to_int(counters.unitsInBox));
    // A last pack number of "0" and a missing box number are both shown as a dash.
    root.set_boxes_on_pallet(clamp_to_int(counters.boxesInPallet));
    root.set_package_number(counters.lastPackNumber == "0" ? QStringLiteral("—")
                                                           : qs(counters.lastPackNumber));
    root.set_box_number(counters.currentBoxNumber ? qs(*counters.currentBoxNumber)
                                                  : QStringLiteral("—"));
}

// Writes the job's own fields only. The product record, the weight flags and open_task_id are left
// to print_jobs_model, so calling this alone does not change which task the cells regard as open.
void show_task_detail(RootState& root, FixedTasksCells& cells, const NativePrintJob& job) {
    const std::string& unit = job.quantity_unit;
    root.set_task_detail_id(clamp_to_int(job.job_id));
    root.set_task_detail_ref(clamp_to_int(job.nomenclature_id));
    root.set_task_detail_title(screen_text(job.nomenclature_name));
    root.set_task_detail_article(screen_text(job.nomenclature_article));
    root.set_task_detail_unit(qs(unit));
    // The cells keep the batch number exactly as the job has it, while the screen receives the
    // screen_text form.
    cells.task_detail_batch = job.batch_number;
    root.set_task_detail_batch(screen_text(job.batch_number));
    root.set_task_detail_marking_date(task_label_date(root, job));
    // True exactly when task_label_date fell back to the date on root.
    root.set_task_detail_station_date(!native_print::task_has_marking_date(job));
    root.set_task_detail_status(qs(job.status));
    root.set_task_detail_planned(quantity_text(root, job.quantity, unit));
    root.set_task_detail_done(quantity_text(root, job.printed_qty, unit));
    root.set_task_detail_remaining(
        quantity_text(root, std::max(job.quantity - job.printed_qty, 0.0), unit));
    root.set_task_detail_progress(task_progress(job.printed_qty, job.quantity));
}

// Applies a loaded task view: filters the jobs, picks the one to show, then brings rows, detail,
// product, counters and cells in line with it.
void print_jobs_model(RootState& root, FixedTasksCells& cells,
                      const native_print::PrintTasksView& view) {
    auto kept = collect_task_rows(view.jobs, root.tasks_show_completed());
    // Points into kept, so the list must not be altered while this is in use.
    const NativePrintJob* current = nullptr;
    if (view.selected_job_id) {
        const auto it = std::ranges::find(kept, *view.selected_job_id, &NativePrintJob::job_id);
        if (it != kept.end()) current = &*it;
    }
    // When the selected job is absent or filtered out, for instance just completed while
    // unfinished tasks are listed, the first row is opened instead.
    if (!current && !kept.empty()) current = &kept.front();

    QVariantList rows;
    for (const auto& job : kept) rows.push_back(print_task_row(root, job));
    root.set_print_task_rows(rows);

    if (current) {
        show_task_detail(root, cells, *current);
    } else {
        cells.task_detail_batch.clear();
        root.set_task_detail_id(0);
        root.set_task_detail_ref(0);
        root.set_task_detail_title(QStringLiteral("Выберите задание"));
        root.set_task_detail_article(QString());
        root.set_task_detail_planned(QStringLiteral("0"));
        root.set_task_detail_done(QStringLiteral("0"));
        root.set_task_detail_remaining(QStringLiteral("0"));
        root.set_task_detail_progress(0);
        root.set_task_detail_status(QStringLiteral("pending"));
    }
    // A product that belongs to another task than the one shown is dropped.
    cells.task_product_record.reset();
    if (current && view.product && view.product->id == current->nomenclature_id)
        cells.task_product_record = view.product;
    // A reference to the record in the cells, so it sees the value assigned just above, or none.
    const auto& product = cells.task_product_record;
    root.set_task_detail_fixed_weight(product && product->is_fixed_weight);
    root.set_task_detail_fixed_weight_text(
        qs(product ? kg3(product->fixed_weight_grams / 1000) : "0.000"));
    apply_counters(root, view.counters.counters);
    root.set_task_weight_ok(
        task_weight_fits(product, current_weight_kg(root, cells), root.weight_stable()));
    root.show_text("production_jobs_status", u"tasks_loaded_count_text",
                   {QString::number(kept.size())});
    // Set before kept is moved away. show_task_rows_again later compares this id with the one on
    // the screen.
    cells.open_task_id = current ? std::optional<std::int64_t>(current->job_id) : std::nullopt;
    cells.task_rows = std::move(kept);
}

// Rebuilds the rows from the stored jobs, because each row holds finished text and does not follow
// later changes in root's wording or marking date.
void show_task_rows_again(RootState& root, FixedTasksCells& cells) {
    QVariantList rows;
    for (const auto& job : cells.task_rows) rows.push_back(print_task_row(root, job));
    root.set_print_task_rows(rows);
    // The open task's detail, unless another task's was shown since (a tapped card is shown
    // before its reload).
    const auto open = std::ranges::find_if(cells.task_rows, [&](const NativePrintJob& job) {
        return cells.open_task_id == job.job_id &&
               root.task_detail_id() == clamp_to_int(job.job_id);
    });
    if (open != cells.task_rows.end()) show_task_detail(root, cells, *open);
}

// Redraws just the list; the chosen product's fields and the status are not touched.
void show_fixed_rows_again(RootState& root, const FixedTasksCells& cells) {
    QVariantList rows;
    for (const auto& product : cells.fixed_weight_products)
        rows.push_back(fixed_product_row(root, product));
    root.set_fixed_product_rows(rows);
}

// Applies a loaded product list. In contrast to the task list, there is no fallback to the first
// row: an unknown or missing selection leaves nothing chosen.
void fixed_weight_products_model(RootState& root, FixedTasksCells& cells,
                                 const native_ui::FixedWeightProducts& result) {
    const NativeProduct* chosen = nullptr;
    if (result.selected_id) {
        const auto it = std::ranges::find(result.products, *result.selected_id, &NativeProduct::id);
        if (it != result.products.end()) chosen = &*it;
    }
    QVariantList rows;
    for (const auto& product : result.products) rows.push_back(fixed_product_row(root, product));
    root.set_fixed_product_rows(rows);

    if (chosen) {
        root.set_fixed_product_id(clamp_to_int(chosen->id));
        root.set_fixed_product_name(screen_text(chosen->name));
        root.set_fixed_product_article(screen_text(chosen->article));
        // Must be set before show_fixed_ready runs below, which puts this text into the "control
        // passed" message.
        root.set_fixed_label_weight(qs(kg3(fixed_label_net_kg(*chosen))));
        root.set_fixed_min_weight(qs(whole(std::max(chosen->min_weight_grams, 0.0))));
        root.set_fixed_max_weight(qs(max_text(chosen->max_weight_grams)));
        root.set_product_shelf_life_days(clamp_to_int(chosen->exp_date));
        root.set_product_tare_kg(chosen->portion_weight / 1000);
        // A negative count becomes 0 before the value is narrowed to int.
        root.set_box_capacity(clamp_to_int(std::max<std::int64_t>(chosen->close_box_counter, 0)));
    } else {
        root.set_fixed_product_id(0);
        // Products listed but none chosen: the operator is asked to choose one.
        root.show_text("fixed_product_name", result.products.empty()
                                                 ? u"fixed_no_products_text"
                                                 : u"fixed_choose_product_text");
        root.set_fixed_product_article(QString());
        root.set_fixed_label_weight(QStringLiteral("0.000"));
        root.set_fixed_min_weight(QStringLiteral("0"));
        root.set_fixed_max_weight(QStringLiteral("∞"));
    }
    apply_counters(root, result.counters.counters);
    const double kg = current_weight_kg(root, cells);
    root.set_fixed_weight_ok(chosen && fixed_weight_fits(*chosen, kg, root.weight_stable()));
    root.set_fixed_weight_out(chosen && fixed_weight_outside(*chosen, kg, root.weight_stable()));
    // List and selection are stored before show_fixed_ready, which finds the chosen product
    // through the cells; called earlier, it would judge the load against the previous selection.
    cells.fixed_weight_products = result.products;
    cells.selected_fixed_product_id = result.selected_id;
    if (chosen)
        show_fixed_ready(root, cells);
    else
        root.show_text("fixed_status", result.products.empty() ? u"fixed_none_found_text"
                                                               : u"fixed_choose_product_text");
}

// The order of the branches is the priority of the messages: empty scale, pack already on the pan,
// unsettled reading, then fit or out of range. A load that already has its pack is therefore never
// announced as passed.
void show_fixed_ready(RootState& root, const FixedTasksCells& cells) {
    // The panel's words for the load on the scale: the status never asks for the item while
    // one lies there (one whose pack is recorded, one still settling, one outside the range),
    // and beside a printer that cannot print it says the label will not be printed.
    const NativeProduct* fixed = selected_fixed_product(cells);
    const double kg = current_weight_kg(root, cells);
    const bool stable = root.weight_stable();
    // The negated comparison also sends a NaN reading here, together with negative ones.
    if (!fixed || !(kg >= 0.01)) {
        root.show_text("fixed_status", u"fixed_ready_text");
    } else if (!root.pan_pack_text().isEmpty()) {
        // The pan's words for a load that has its pack (or perhaps is another item).
        const QString name = root.shown_name("pan_pack_text");
        // Text with no name behind it is copied as it stands. Named text is shown again by name
        // and arguments, so the status keeps a name that refresh_weight_limits can look up.
        if (name.isEmpty())
            root.set_fixed_status(root.pan_pack_text());
        else
            root.show_text("fixed_status", name, root.shown_args("pan_pack_text"));
    } else if (!stable) {
        root.show_text("fixed_status", u"fixed_wait_stable_text");
    } else if (fixed_weight_fits(*fixed, kg, stable)) {
        // Printer readiness matters only once the weight fits; an out-of-range load gets its own
        // message whatever the printer's state.
        if (root.printer_ready())
            root.show_text("fixed_status", u"fixed_control_passed_text",
                           {root.fixed_label_weight()});
        else
            root.show_text("fixed_status", u"fixed_printer_not_ready_text");
    } else {
        root.show_text("fixed_status", u"fixed_out_of_range_text");
    }
}

// Re-judges the current reading against the stored products without a reload. The status is
// rewritten only if its present text is in one of the two lists below, so a new load message added
// to show_fixed_ready needs its name in the first list, or it would stay on the screen after the
// load changes.
void refresh_weight_limits(RootState& root, const FixedTasksCells& cells) {
    const double kg = current_weight_kg(root, cells);
    const bool stable = root.weight_stable();
    const NativeProduct* fixed = selected_fixed_product(cells);
    const bool fits = fixed && fixed_weight_fits(*fixed, kg, stable);
    root.set_fixed_weight_ok(fits);
    root.set_fixed_weight_out(fixed && fixed_weight_outside(*fixed, kg, stable));
    // A status about the load follows it; one about a print or an error stays until the next.
    static const QStringList kAboutTheLoad = {u"fixed_ready_text"_qs,
                                              u"fixed_pack_on_pan_text"_qs,
                                              u"fixed_pack_more_text"_qs,
                                              u"fixed_pack_unsure_text"_qs,
                                              u"fixed_wait_stable_text"_qs,
                                              u"fixed_control_passed_text"_qs,
                                              u"fixed_printer_not_ready_text"_qs,
                                              u"fixed_out_of_range_text"_qs};
    // A printed label is that item's: once the scale is empty it says nothing of the next one,
    // which a printer that stopped meanwhile may leave without a label.
    static const QStringList kAboutThePrintedItem = {
        u"fixed_printed_auto_text"_qs, u"fixed_check_passed_text"_qs,
        u"fixed_printed_box_closed_auto_text"_qs, u"fixed_printed_box_closed_text"_qs};
    const QString shown = root.shown_name("fixed_status");
    // After a pack is printed, "fixed_printed_auto_text" stays while 0.5 kg still lies on the
    // scale and gives way to the ready text once the reading drops below 0.01.
    if (fixed &&
        (kAboutTheLoad.contains(shown) || (!(kg >= 0.01) && kAboutThePrintedItem.contains(shown))))
        show_fixed_ready(root, cells);
    // Runs outside the condition above, so the task flag follows the scale even when no
    // fixed-weight product is selected.
    root.set_task_weight_ok(task_weight_fits(cells.task_product_record, kg, stable));
}

}  // namespace native_runtime
