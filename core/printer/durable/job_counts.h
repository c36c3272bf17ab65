#pragma once
// The jobs of the print store counted by state (table printer_delivery_counts), kept exact by
// triggers on printer_delivery_jobs for every insert, delete and change of state, whichever
// connection writes: the queue's summary reads seven rows, not every job of the last 30 days.
// The table, its triggers and its first counts (of the jobs already stored) are made in one
// transaction by the first open of the store that finds them missing.

#include "core/common/result.h"
#include "core/sqlite/connection.h"

#include <cstdint>
#include <map>
#include <string>

namespace printer::durable {

// Errors: "count durable print jobs: ..".
common::Status ensure_job_counts(sqlite::Connection& conn);

// The count of each state that has jobs, by its text. Errors: the database's.
common::Result<std::map<std::string, std::uint64_t>> job_counts(sqlite::Connection& conn);

}  // namespace printer::durable
