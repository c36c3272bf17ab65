#pragma once
// The JSON forms in which the page receives the printer queue's records. The page reads these
// keys in this order.

#include "core/json/strict.h"
#include "core/printer/durable/store.h"

namespace commands {

// {"jobId","state","printerId","printerName","physicalKey","protocol","connection",
//  "idempotencyKey","fingerprint","actionKind","payloadBytes","attemptCount","createdAtMs",
//  "updatedAtMs","acceptedAtMs","lastError","receipt"}: absent values as null, the receipt in
// its stored form; never the payload itself.
json::OrderedJson durable_job_json(const printer::durable::DurableJobRecord& job);

}  // namespace commands
