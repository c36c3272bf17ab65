#include "core/telemetry/summaries.h"

namespace telemetry {

json::OrderedJson serialize_ingress_summary(const ingress::IngressSummary& s) {
    json::OrderedJson j = json::OrderedJson::object();
    j["bindAddress"] = s.bind_address;
    j["workerRunning"] = s.worker_running;
    j["headerTimeoutMs"] = s.header_timeout_ms;
    j["requestTimeoutMs"] = s.request_timeout_ms;
    j["syncBodyLimit"] = s.sync_body_limit;
    j["printJobBodyLimit"] = s.print_job_body_limit;
    j["acceptedRequests"] = s.accepted_requests;
    j["completedRequests"] = s.completed_requests;
    j["rejectedRequests"] = s.rejected_requests;
    return j;
}

json::OrderedJson serialize_network_summary(const network::NetworkSummary& s) {
    json::OrderedJson j = json::OrderedJson::object();
    j["status"] = s.status;
    j["mode"] = s.mode;
    j["workerRunning"] = s.worker_running;
    j["httpTimeoutMs"] = s.http_timeout_ms;
    j["discoveryIntervalMs"] = s.discovery_interval_ms;
    j["discoveryDatagramLimit"] = s.discovery_datagram_limit;
    return j;
}

}  // namespace telemetry
