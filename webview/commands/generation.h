#pragma once
// Shared by the generation commands and the generate-and-send command of the print delivery.

#include "core/common/result.h"
#include "core/generator/native.h"
#include "core/json/strict.h"

namespace commands {

// {config, doc, data} or [config, doc(, data)]; a missing `data` is null.
common::Result<generator::GenerationPayload> read_generation_payload(const json::Json& value);

// The generation's measures without the stream: protocol, profileId, bytes, widthDots,
// heightDots, elementCount, generateMicros.
json::OrderedJson generation_summary_json(const generator::GenerationResult& result);

}  // namespace commands
