/*
 * Reads print-job rows into typed tasks and prints packs against them, counting progress in pieces
 * or net kilograms. Rows pass through the lenient field readers into `parse_print_job`, and
 * `print_by_job` picks its task out of the list `job_list_query` builds. A print runs in a fixed
 * order: check the task, product and weight, print, then store the new total and announce it.
 * Completing and deleting are thin wrappers that change the database first and emit the event only
 * on success. Nothing is cached between calls, so each one works from rows read afresh.
 */
#include "native/native_print/pack/print_tasks.h"

#include "core/operational/print_tasks.h"
#include "native/native_print/label_data.h"
#include "native/native_ui/event_sink.h"
#include "native/native_ui/json_values.h"

#include <fmt/format.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <map>

namespace native_print {
namespace {

using native_ui::json_i64;
using native_ui::json_text;
using native_ui::member;

// Below this a kilogram step counts nothing (the double's epsilon).
constexpr double kMinStep = std::numeric_limits<double>::epsilon();

// NaN and infinity become 0 as well, so later comparisons and arithmetic on row values need no
// checks of their own.
double real(const json::Json& row, const char* key) {
    const double v = native_ui::json_f64(member(row, key), 0);
    return std::isfinite(v) ? v : 0;
}

// A string is taken as it stands; another kind of value goes through `json_text`, and one that
// gives no text becomes empty.
std::string text(const json::Json& row, const char* key) {
    const auto& v = member(row, key);
    return v.is_string() ? v.get<std::string>() : json_text(v).value_or("");
}

// Only null gives nullopt. A value present but without readable text comes back as an empty
// string, so callers must still be ready for one.
std::optional<std::string> optional_text(const json::Json& row, const char* key) {
    const auto& v = member(row, key);
    if (v.is_null()) return std::nullopt;
    return text(row, key);
}

void emit_tasks_updated(const PrintServices& services, const json::Json& payload) {
    native_ui::emit_event(*services.station->events(), "print-jobs-updated", payload);
}

}  // namespace

std::string local_today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // `localtime_r` fills the caller's own buffer, so concurrent callers don't share the static
    // one of `localtime`. `tm_year` counts from 1900 and `tm_mon` from 0: 126, 11, 25 gives
    // "2026-12-25".
    localtime_r(&now, &local);
    return fmt::format("{:04}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// Only the three ids and the product name are required; every other field falls back to an empty
// text, zero or nullopt.
common::Result<NativePrintJob> parse_print_job(const json::Json& row) {
    NativePrintJob job;
    // An unknown unit or status leaves the struct's default in place, so a unit such as "box" is
    // counted as "pcs" and an unfamiliar status reads as "pending".
    if (text(row, "quantity_unit") == "kg") job.quantity_unit = "kg";
    if (const auto s = text(row, "status"); s == "in_progress" || s == "completed") job.status = s;
    const auto id = json_i64(member(row, "id"));
    if (!id) return common::fail("print job row has no integer id");
    const auto job_id = json_i64(member(row, "job_id"));
    if (!job_id) return common::fail("print job row has no integer job_id");
    const auto product = json_i64(member(row, "nomenclature_id"));
    if (!product) return common::fail("print job row has no integer nomenclature_id");
    if (!member(row, "nomenclature_name").is_string())
        return common::fail("print job row has no string nomenclature_name");
    job.id = *id;
    job.job_id = *job_id;
    job.nomenclature_id = *product;
    job.nomenclature_name = text(row, "nomenclature_name");
    job.nomenclature_article = text(row, "nomenclature_article");
    job.quantity = real(row, "quantity");
    job.batch_number = text(row, "batch_number");
    job.marking_date = optional_text(row, "marking_date");
    job.printed_qty = real(row, "printed_qty");
    job.created_at = text(row, "created_at");
    job.completed_at = optional_text(row, "completed_at");
    return job;
}

// One row that doesn't parse fails the whole list: the caller gets that row's error and none of
// the tasks before it.
common::Result<std::vector<NativePrintJob>> job_list_query(
    const operational::SharedDatabase& db, const std::optional<std::string>& status) {
    auto rows = operational::list_print_jobs(db, status);
    if (!rows) return std::unexpected(rows.error());
    std::vector<NativePrintJob> jobs;
    for (const auto& row : *rows) {
        auto job = parse_print_job(operational::row_json(row));
        if (!job) return std::unexpected(job.error());
        jobs.push_back(std::move(*job));
    }
    return jobs;
}

void fill_product_articles(const operational::SharedDatabase& db,
                           std::vector<NativePrintJob>& jobs) {
    // Holds one answer per product for this call, the empty one included, so a product that is
    // missing or can't be read is looked up once however many tasks name it.
    std::map<std::int64_t, std::string> articles;
    for (auto& job : jobs) {
        if (!job.nomenclature_article.empty()) continue;
        auto known = articles.find(job.nomenclature_id);
        if (known == articles.end()) {
            std::string article;
            if (auto row = find_product(db, job.nomenclature_id); row && *row)
                article = text(**row, "article");
            known = articles.emplace(job.nomenclature_id, std::move(article)).first;
        }
        job.nomenclature_article = known->second;
    }
}

// Limits are in grams and inclusive, the measurement in kilograms. A negative minimum acts as 0,
// and a maximum of 0 or less means no upper limit, shown as "∞". With 490 and 510, a reading of
// 0.505 kg is 505 g and passes, while 0.515 kg is refused.
common::Status control_weight_check(double min_grams, double max_grams, double measured_kg) {
    if (!std::isfinite(measured_kg) || measured_kg <= 0.010)
        return common::fail("контрольный вес должен быть больше 0.010 кг");
    const double grams = measured_kg * 1000;
    const double low = std::max(min_grams, 0.0);
    const bool bounded = max_grams > 0;
    if (grams >= low && (!bounded || grams <= max_grams)) return {};
    return common::fail(fmt::format("контрольный вес {:.0f} г вне диапазона {:.0f}–{} г", grams,
                                    low, bounded ? fmt::format("{:.0f}", max_grams) : "∞"));
}

// Only tells whether the text parses; the text itself is not normalised, so `print_by_job` passes
// it on in the form the task holds.
bool task_has_marking_date(const NativePrintJob& job) {
    return job.marking_date && marking_date(*job.marking_date).has_value();
}

common::Result<JobPrintResult> print_by_job(const PrintServices& services, std::int64_t job_id,
                                            double measured_kg, pan::Asked asked,
                                            std::string_view station_date) {
    const auto& db = *services.station->database();
    auto jobs = job_list_query(db, std::nullopt);
    if (!jobs) return std::unexpected(jobs.error());
    // Matches on `job_id`, not on the row's `id`. `task` points into `jobs`, which must stay alive
    // and unchanged until the function returns.
    const auto task = std::ranges::find(*jobs, job_id, &NativePrintJob::job_id);
    if (task == jobs->end()) return common::fail(fmt::format("задание #{} не найдено", job_id));
    // The count decides as well as the status: a task whose printed amount has reached its
    // quantity is closed whatever its status says, and so is one whose quantity is zero or
    // unreadable.
    if (task->status == "completed" || !(task->printed_qty < task->quantity))
        return common::fail(fmt::format("задание #{} уже завершено", job_id));
    // Two levels of result: the outer one fails when the lookup fails, the inner one is empty when
    // there is no such product.
    auto product = find_product(db, task->nomenclature_id);
    if (!product) return std::unexpected(product.error());
    if (!*product) return common::fail(fmt::format("товар #{} не найден", task->nomenclature_id));

    double weight = measured_kg;
    // For a fixed-weight product the scale reading only has to pass the control check; the label
    // and the kg count use the nominal weight, so 500 g prints as 0.5 kg even when the pan shows
    // 0.505.
    if (native_ui::json_flag(member(**product, "is_fixed_weight"))) {
        const double grams = real(**product, "fixed_weight_grams");
        if (grams <= 0) return common::fail("для товара не задан корректный фиксированный вес");
        if (auto s = control_weight_check(real(**product, "min_weight_grams"),
                                          real(**product, "max_weight_grams"), measured_kg);
            !s)
            return std::unexpected(s.error());
        weight = grams / 1000;
    } else if (!std::isfinite(measured_kg) || measured_kg <= 0.010) {
        return common::fail("контрольный вес должен быть больше 0.010 кг");
    }
    double step = 1;
    if (task->quantity_unit == "kg") {
        // The product's `portion_weight` is in grams and comes off the weight: 0.5 kg with 20 g
        // counts 0.48 kg. The clamp keeps a larger deduction from giving a negative step, which
        // would lower the progress.
        step = std::max(weight - real(**product, "portion_weight") / 1000, 0.0);
        // Refused before printing: a pack that counts nothing would be a label the task
        // never accounts for.
        if (!(step > kMinStep)) return common::fail("чистый вес упаковки равен нулю");
    }
    // A station date of nothing but whitespace counts as absent, so today's date is used instead
    // of a blank one.
    const bool station_blank = station_date.find_first_not_of(" \t\r\n") == std::string_view::npos;
    const std::string date = task_has_marking_date(*task) ? *task->marking_date
                             : station_blank              ? local_today()
                                                          : std::string(station_date);
    // Printing comes before counting, so an error here leaves the task's progress as it was.
    auto printed =
        print_pack(services, {task->batch_number, date, task->nomenclature_id, weight, asked});
    if (!printed) return std::unexpected(printed.error());
    // A refusal by the pan is returned as a successful result carrying the old progress; the task
    // is not updated and no event goes out, so callers must look at `outcome`.
    if (printed->pan_refused)
        return JobPrintResult{std::move(*printed), job_id, task->printed_qty, task->quantity};

    // The new total, not the increment, is stored, and it is capped at the task's quantity: 9.8 of
    // 10 kg plus a pack of 0.48 gives 10, not 10.28.
    const double quantity = std::min(task->printed_qty + step, task->quantity);
    auto updated = operational::update_print_job_progress(db, job_id, quantity);
    if (!updated) return std::unexpected(updated.error());
    std::string status = updated->status;
    // The status from the update wins; when it is empty, the capped total decides. The cap makes
    // the last pack land exactly on the quantity, so the comparison yields "completed".
    if (status.empty()) status = quantity < task->quantity ? "in_progress" : "completed";
    emit_tasks_updated(services, {{"jobId", job_id},
                                  {"printedQty", quantity},
                                  {"quantity", task->quantity},
                                  {"status", status}});
    return JobPrintResult{std::move(*printed), job_id, quantity, task->quantity};
}

common::Result<operational::CompletedPrintJob> complete_task(const PrintServices& services,
                                                             std::int64_t job_id) {
    auto done = operational::complete_print_job(*services.station->database(), job_id);
    if (!done) return std::unexpected(done.error());
    // Carries no quantities, unlike the event of a print, so a listener can't count on
    // `printedQty` being there.
    emit_tasks_updated(services, {{"jobId", job_id}, {"status", "completed"}});
    return done;
}

common::Status delete_task(const PrintServices& services, std::int64_t job_id) {
    auto done = operational::delete_print_job(*services.station->database(), job_id);
    if (!done) return std::unexpected(done.error());
    // A deletion is told by the `deleted` flag and has no `status`, so listeners must check for
    // the flag.
    emit_tasks_updated(services, {{"jobId", job_id}, {"deleted", true}});
    return common::ok();
}

}  // namespace native_print
