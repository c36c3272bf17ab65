#pragma once
// Native stream generation: prepare a request, analyse it, and either write the label in the
// printer's own language (ZPL or TSPL) or answer "BACKEND_BITMAP_FALLBACK_REQUIRED:<reasons>"
// so that the caller renders the label as a bitmap instead. That answer is an expected
// outcome, not a fault: callers branch on its prefix.
//
// GeneratorState is the one process-wide store of this module: five counters changed only by
// atomic additions, so generation runs on any number of command threads at once without a
// lock (a summary may see one request's counters half updated).

#include "core/common/result.h"
#include "core/generator/config.h"
#include "core/json/strict.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace generator {

inline constexpr std::string_view kBitmapFallbackPrefix = "BACKEND_BITMAP_FALLBACK_REQUIRED:";

// The argument of the generation commands: the three JSON values of one request.
struct GenerationPayload {
    json::Json config;
    json::Json doc;
    json::Json data;  // the label data; must be an object
};

// Reads {config, doc, data} (object or array form; each member required).
common::Result<GenerationPayload> parse_generation_payload(const json::Json& value);

// The three values of a request where they stand, not copied: a label request may be as large
// as the input budget (megabytes of data keys), and a call reads it once.
struct GenerationPayloadView {
    const json::Json* config = nullptr;
    const json::Json* doc = nullptr;
    const json::Json* data = nullptr;
};

// The same reading and errors as parse_generation_payload, into `value` (valid while it is).
// With `missing_data`, a request without its data reads as having that value.
common::Result<GenerationPayloadView> view_generation_payload(
    const json::Json& value, const json::Json* missing_data = nullptr);

struct GenerationResult {
    std::string protocol;  // normalised
    std::string profileId;
    std::uint64_t bytes = 0;
    std::int64_t widthDots = 0;
    std::int64_t heightDots = 0;
    std::uint64_t elementCount = 0;
    std::uint64_t generateMicros = 0;  // from the start of the request, saturating
    std::string stream;                // the printer stream itself
};

class GeneratorState {
  public:
    // Bitmap-path prints sent by the command layer count as fallback jobs too.
    void add_fallback_print(std::uint64_t bytes) {
        fallbackJobs.fetch_add(1, std::memory_order_relaxed);
        fallbackBytesGenerated.fetch_add(bytes, std::memory_order_relaxed);
    }

    std::atomic<std::uint64_t> generatedJobs{0};
    std::atomic<std::uint64_t> fallbackJobs{0};
    std::atomic<std::uint64_t> failedJobs{0};
    std::atomic<std::uint64_t> bytesGenerated{0};
    std::atomic<std::uint64_t> fallbackBytesGenerated{0};
};

struct GeneratorSummary {
    std::uint64_t generatedJobs = 0;
    std::uint64_t fallbackJobs = 0;
    std::uint64_t failedJobs = 0;
    std::uint64_t bytesGenerated = 0;
    std::uint64_t fallbackBytesGenerated = 0;
    std::uint64_t maxElements = kMaxElements;
    std::uint64_t maxInputBytes = kMaxInputBytes;
    std::uint64_t maxGeneratedBytes = kMaxGeneratedBytes;
    std::array<std::string_view, 6> supportedProtocols{"zpl", "tspl", "epl", "cpcl", "dpl", "sbpl"};
};

// Counts every request: generatedJobs (and bytesGenerated) on success, fallbackJobs for the
// bitmap-path answer, failedJobs for any other error.
common::Result<GenerationResult> generate_native_stream(GeneratorState& state,
                                                        const GenerationPayload& payload);
common::Result<GenerationResult> generate_native_stream(GeneratorState& state,
                                                        const GenerationPayloadView& payload);

GeneratorSummary generator_summary(const GeneratorState& state);

}  // namespace generator
