#pragma once
// Shared by the generation commands and the generate-and-send command of the print delivery.

#include "core/common/result.h"
#include "core/generator/native.h"
#include "core/json/strict.h"
#include "webview/commands/call.h"

namespace commands {

// {config, doc, data} or [config, doc(, data)] where they stand in the call's arguments, not
// copied (valid for the call); a missing `data` is null.
common::Result<generator::GenerationPayloadView> read_generation_payload(const json::Json& value);

// A label over the generator's budget (generator::check_input_budget) is refused from the call's
// own arguments ({config, doc(, data)} or [config, doc(, data)]), before any reader copies them:
// it cannot print on any road, and the copies of a large one would take many times its size. A
// payload of another shape passes, for the reader to name its fault.
common::Status check_label_budget(const Call& call);

// The generation's measures without the stream: protocol, profileId, bytes, widthDots,
// heightDots, elementCount, generateMicros.
json::OrderedJson generation_summary_json(const generator::GenerationResult& result);

}  // namespace commands
