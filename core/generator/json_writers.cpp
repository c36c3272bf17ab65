/*
 * Copies the plan, result and summary structs field by field into ordered JSON objects, so the
 * order of the assignments is the order of the keys in the answer and moving a line changes the
 * output.
 */
#include "core/generator/json_writers.h"

#include "core/encoding/base64.h"

namespace generator {

std::string base64_encode(std::string_view bytes) {
    return encoding::base64_encode(bytes);
}

json::OrderedJson generation_plan_json(const GenerationPlan& plan) {
    json::OrderedJson j = json::OrderedJson::object();
    j["requestedProtocol"] = plan.requestedProtocol;
    j["effectiveProtocol"] = plan.effectiveProtocol;
    j["backend"] = plan.backend;
    j["nativeEligible"] = plan.nativeEligible;
    j["profileId"] = plan.profileId;
    j["reasons"] = plan.reasons;
    return j;
}

json::OrderedJson generation_result_json(const GenerationResult& result) {
    json::OrderedJson j = json::OrderedJson::object();
    j["protocol"] = result.protocol;
    j["profileId"] = result.profileId;
    j["bytes"] = result.bytes;
    j["widthDots"] = result.widthDots;
    j["heightDots"] = result.heightDots;
    j["elementCount"] = result.elementCount;
    j["generateMicros"] = result.generateMicros;
    // A JSON string has to be valid Unicode text, while a printer stream is plain bytes, so it
    // travels as Base64. `bytes` keeps the raw length: a stream of 4 bytes gives 8 characters
    // here, padding included.
    j["dataBase64"] = base64_encode(result.stream);
    return j;
}

json::OrderedJson generator_summary_json(const GeneratorSummary& summary) {
    json::OrderedJson j = json::OrderedJson::object();
    j["generatedJobs"] = summary.generatedJobs;
    j["fallbackJobs"] = summary.fallbackJobs;
    j["failedJobs"] = summary.failedJobs;
    j["bytesGenerated"] = summary.bytesGenerated;
    j["fallbackBytesGenerated"] = summary.fallbackBytesGenerated;
    j["maxElements"] = summary.maxElements;
    j["maxInputBytes"] = summary.maxInputBytes;
    j["maxGeneratedBytes"] = summary.maxGeneratedBytes;
    json::OrderedJson protocols = json::OrderedJson::array();
    // The names are string views, so each is copied into a std::string that the JSON array can
    // own.
    for (auto p : summary.supportedProtocols) protocols.push_back(std::string(p));
    j["supportedProtocols"] = std::move(protocols);
    return j;
}

}  // namespace generator
