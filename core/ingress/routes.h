#pragma once
// What the ingress listener's routes do with a well-formed request.
//
//   OPTIONS any path          -> 200, empty
//   GET  /api/full_sync       -> this machine only: the data snapshot
//   POST /api/full_sync       -> synchronisation import (also /api/sync_db)
//   POST /api/print_job       -> print-job intake
//   anything else             -> 404 "Not Found"
//
// Each route that touches the database opens its own connection in the data directory and
// closes it at the end of the request. Runs on the listener's thread, for senders the listener
// let in (senders.h).

#include "core/ingress/ingress.h"
#include "core/ingress/request.h"
#include "core/json/strict.h"
#include "core/processor/print_jobs.h"

namespace ingress {

// Never fails: every problem is an error reply (and a log line where it matters).
IngressReply handle_ingress_request(const IngressContext& context, const IngressRequest& request);

// {"job_id", "nomenclature_id", "nomenclature_name", "nomenclature_article", "quantity",
// "quantity_unit", "batch_number", "marking_date"} in this order; marking_date null when none.
json::OrderedJson serialize_print_job(const processor::PrintJob& job);

}  // namespace ingress
