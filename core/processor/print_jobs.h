#pragma once
// Print jobs from the station server: one JSON object per job, pushed to the ingress
// listener or read from a print-job file, checked field by field and stored in print_jobs.
//
// A job is keyed by its job_id. Sending a job again replaces its row (new id and created_at,
// completed_at cleared) but keeps the quantity already printed and a "completed" status, so
// a repeated push never makes the station print the same labels twice.
//
// Each call opens its own connection with operational::open_operational_db and closes it
// before returning; any thread.

#include "core/common/result.h"
#include "core/json/strict.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace processor {

struct PrintJob {
    std::int64_t job_id = 0;
    std::int64_t nomenclature_id = 0;
    std::string nomenclature_name;     // empty when none was given
    std::string nomenclature_article;  // empty when none was given (stored as NULL)
    double quantity = 0;
    std::string quantity_unit;  // "kg" or "pcs"
    std::string batch_number;   // empty when none was given (stored as NULL)
    std::optional<std::string> marking_date;
};

// Checks, in order: "Invalid print job format: root must be an object", "Invalid print job
// format: expected type PRINT_JOB", "Job missing job_id", "Job missing nomenclature_id",
// "Job quantity must be a number", "Job quantity must be positive"; then the opener's error
// text or "failed to persist print job #<job_id>: <error>". A failure stores nothing.
common::Result<PrintJob> import_print_job(const std::filesystem::path& data_dir,
                                          const json::Json& job);

}  // namespace processor
