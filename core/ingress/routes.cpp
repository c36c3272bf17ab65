#include "core/ingress/routes.h"

#include "core/persisted/printer_config.h"
#include "core/processor/import.h"
#include "core/processor/json_value.h"
#include "core/processor/snapshot.h"
#include "core/processor/unified_format.h"

namespace ingress {
namespace {

void log(const IngressContext& context, std::string_view level, const std::string& message) {
    if (context.events) context.events->log("ingress", level, message);
}

void emit(const IngressContext& context, std::string name, std::optional<json::Json> payload) {
    if (context.events) context.events->emit({std::move(name), std::move(payload)});
}

IngressReply not_found() {
    return IngressReply{404, std::nullopt, "Not Found"};
}

IngressReply full_snapshot(const IngressContext& context, const IngressRequest& request) {
    if (!context.is_local_peer(request.peer)) return error_reply(403, "Forbidden");
    auto snapshot = processor::export_full_snapshot(context.persisted->data_dir());
    if (!snapshot) {
        log(context, "ERROR", "full snapshot export failed: " + snapshot.error().text);
        return error_reply(500, snapshot.error().text);
    }
    return json_reply(200, *snapshot);
}

IngressReply synchronise(const IngressContext& context, const IngressRequest& request) {
    auto document = json::parse(request.body);
    if (!document) {
        log(context, "WARN", "sync body decode failed: " + document.error().text);
        return error_reply(500, document.error().text);
    }
    processor::ImportOptions options;
    options.log = context.events.get();
    auto summary = processor::import_unified_data(*context.persisted, context.client_version,
                                                  *document, options);
    if (!summary) {
        log(context, "ERROR", "sync import failed: " + summary.error().text);
        return error_reply(500, summary.error().text);
    }
    if (context.on_sync) context.on_sync();
    emit(context, "printer-config-updated", summary->printer_settings);
    emit(context, "sync-complete", json::Json{{"message", summary->message}, {"success", true}});
    emit(context, "data-updated", std::nullopt);
    emit(context, "server-status-updated",
         json::Json{{"source", "ingress"}, {"status", "connected"}});
    log(context, "INFO",
        summary->kind + " sync completed: " + std::to_string(summary->master_rows) +
            " master rows");
    return json_reply(200, json::Json{{"message", "Sync completed"}, {"success", true}});
}

IngressReply print_job(const IngressContext& context, const IngressRequest& request) {
    auto document = json::parse(request.body);
    if (!document) {
        log(context, "WARN", "print job decode failed: " + document.error().text);
        return error_reply(400, document.error().text);
    }
    auto job = processor::import_print_job(context.persisted->data_dir(), *document);
    if (!job) {
        log(context, "WARN", "print job rejected: " + job.error().text);
        return error_reply(400, job.error().text);
    }
    emit(context, "sync-complete",
         json::Json{{"job", json::Json(serialize_print_job(*job))},
                    {"success", true},
                    {"type", "print_job"}});
    emit(context, "data-updated", std::nullopt);
    emit(context, "print-jobs-updated", std::nullopt);
    log(context, "INFO", "print job #" + std::to_string(job->job_id) + " accepted");
    return json_reply(200, json::Json{{"job_id", job->job_id}, {"success", true}});
}

}  // namespace

IngressReply handle_ingress_request(const IngressContext& context, const IngressRequest& request) {
    const std::string& method = request.method;
    const std::string& path = request.path;
    if (method == "OPTIONS") return IngressReply{200, std::nullopt, {}};
    if (method == "GET" && path == "/api/full_sync") return full_snapshot(context, request);
    if (method == "POST" && (path == "/api/full_sync" || path == "/api/sync_db")) {
        return synchronise(context, request);
    }
    if (method == "POST" && path == "/api/print_job") return print_job(context, request);
    return not_found();
}

json::OrderedJson serialize_print_job(const processor::PrintJob& job) {
    json::OrderedJson out;
    out["job_id"] = job.job_id;
    out["nomenclature_id"] = job.nomenclature_id;
    out["nomenclature_name"] = job.nomenclature_name;
    out["nomenclature_article"] = job.nomenclature_article;
    out["quantity"] = job.quantity;
    out["quantity_unit"] = job.quantity_unit;
    out["batch_number"] = job.batch_number;
    out["marking_date"] =
        job.marking_date ? json::OrderedJson(*job.marking_date) : json::OrderedJson();
    return out;
}

}  // namespace ingress
