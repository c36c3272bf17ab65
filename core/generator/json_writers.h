#pragma once
// The JSON answers of the generation commands, keys in their fixed record order.

#include "core/generator/native.h"
#include "core/generator/plan.h"
#include "core/json/strict.h"

#include <string>
#include <string_view>

namespace generator {

// requestedProtocol, effectiveProtocol, backend, nativeEligible, profileId, reasons
json::OrderedJson generation_plan_json(const GenerationPlan& plan);

// protocol, profileId, bytes, widthDots, heightDots, elementCount, generateMicros, dataBase64
// (the stream in standard Base64)
json::OrderedJson generation_result_json(const GenerationResult& result);

// the five counters, maxElements, maxInputBytes, maxGeneratedBytes, supportedProtocols
json::OrderedJson generator_summary_json(const GeneratorSummary& summary);

// Standard Base64 with padding, no line breaks.
std::string base64_encode(std::string_view bytes);

}  // namespace generator
