#pragma once
// The capability analysis: element by element, can this label be written in the printer's
// own language under its profile, or must it take the bitmap path? The front end asks for the
// plan first and then either asks for the native stream or renders the label itself.

#include "core/generator/config.h"

#include <string>
#include <vector>

namespace generator {

struct GenerationPlan {
    std::string requestedProtocol;  // the normalised protocol of the configuration
    std::string effectiveProtocol;  // "image" for a ZPL label with reasons, else requested
    std::string backend;          // "backend-native", "webview-raster-adapter" or "renderer-bitmap"
    bool nativeEligible = false;  // exactly when `reasons` is empty
    std::string profileId;
    // "<element id>:<code>" in element order, or one "protocol:..." reason.
    std::vector<std::string> reasons;
};

// Cannot fail.
GenerationPlan plan_generation(const PreparedGeneration& prepared);

}  // namespace generator
