#pragma once
// Print tasks from the station server (table print_jobs): labels printed against a task count
// its progress in pieces or in kilograms of net weight. Completing and deleting go through
// the operational database's own task operations; each change emits "print-jobs-updated".

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/operational/print_tasks.h"
#include "native/native_print/pack/pack_road.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace native_print {

struct NativePrintJob {
    std::string quantity_unit = "pcs";  // "pcs" or "kg"
    std::string status = "pending";     // "pending", "in_progress", "completed"
    std::int64_t id = 0;
    std::int64_t job_id = 0;
    std::int64_t nomenclature_id = 0;
    std::string nomenclature_name;
    std::string nomenclature_article;
    double quantity = 0;
    std::string batch_number;
    std::optional<std::string> marking_date;
    double printed_qty = 0;
    std::string created_at;
    std::optional<std::string> completed_at;
};

// Errors: "print job row has no integer id" (job_id, nomenclature_id), "print job row has no
// string nomenclature_name".
common::Result<NativePrintJob> parse_print_job(const json::Json& row);

// In progress, then pending, then completed; with a filter only that status.
common::Result<std::vector<NativePrintJob>> job_list_query(
    const operational::SharedDatabase& db, const std::optional<std::string>& status);

// A task the server sent without an article shows its product's article, as its label
// prints it. A missing product or an unreadable row leaves the article empty.
void fill_product_articles(const operational::SharedDatabase& db,
                           std::vector<NativePrintJob>& jobs);

struct JobPrintResult {
    NativePrintOutcome outcome;
    std::int64_t job_id = 0;
    double printed_qty = 0;
    double quantity = 0;
};

// Whether the task carries a marking date of its own that is a date ("25.12.2026" or
// "2026-12-25"). A task without one, or with a text that is no date ("текущая дата",
// "31.02.2026"), is labelled with the station's marking date.
bool task_has_marking_date(const NativePrintJob& job);

// One pack against the task, labelled with the task's marking date, or for a task without a
// date of its own with `station_date` (the date the station's picker shows; today when blank).
// Errors (nothing printed): "задание #<id> не найдено", "задание #<id> уже завершено", "товар
// #<id> не найден", the fixed-weight and control-weight texts, "чистый вес упаковки равен нулю"
// (a kg task whose pack would count nothing), the print's. The pack is the load's on the pan,
// asked `asked`; one the pan refuses counts nothing.
common::Result<JobPrintResult> print_by_job(const PrintServices& services, std::int64_t job_id,
                                            double measured_kg, pan::Asked asked,
                                            std::string_view station_date = {});

// Control weight of a fixed-weight product: "контрольный вес должен быть больше 0.010 кг",
// "контрольный вес <g> г вне диапазона <min>–<max> г".
common::Status control_weight_check(double min_grams, double max_grams, double measured_kg);

common::Result<operational::CompletedPrintJob> complete_task(const PrintServices& services,
                                                             std::int64_t job_id);
common::Status delete_task(const PrintServices& services, std::int64_t job_id);

// The station's local date "YYYY-MM-DD".
std::string local_today();

}  // namespace native_print
