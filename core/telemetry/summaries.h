#pragma once
// The JSON forms of the worker summaries that the summary commands answer and the heartbeat
// embeds, keys in this order.

#include "core/ingress/ingress.h"
#include "core/json/strict.h"
#include "core/network/network.h"

namespace telemetry {

// "bindAddress", "workerRunning", "headerTimeoutMs", "requestTimeoutMs", "syncBodyLimit",
// "printJobBodyLimit", "acceptedRequests", "completedRequests", "rejectedRequests".
json::OrderedJson serialize_ingress_summary(const ingress::IngressSummary& summary);

// "status", "mode", "workerRunning", "httpTimeoutMs", "discoveryIntervalMs",
// "discoveryDatagramLimit".
json::OrderedJson serialize_network_summary(const network::NetworkSummary& summary);

}  // namespace telemetry
