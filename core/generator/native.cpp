/*
 * Runs one generation request from its JSON values to a finished printer stream and keeps the
 * shared counters. A payload is read either as copies or as pointers into the caller's JSON, and
 * the copying form is passed on as a view, so there is a single generation path. That path
 * prepares the request, checks placement and text volume, plans, resolves the label size and only
 * then calls the ZPL or TSPL writer. Each request ends in one of three ways, success, bitmap
 * fallback or failure, and adds to the matching job counter once.
 */
#include "core/generator/native.h"

#include "core/generator/detail/record_reader.h"
#include "core/generator/placement.h"
#include "core/generator/plan.h"
#include "core/generator/text_volume.h"
#include "core/generator/tspl.h"
#include "core/generator/zpl.h"

#include <chrono>

namespace generator {
namespace {

// The order must match the `targets` arrays in both payload readers, which pick the destination by
// this index.
constexpr std::array<detail::FieldSpec, 3> kPayloadFields{{
    {"config", true},
    {"doc", true},
    {"data", true},
}};

// Reasons "a" and "b" give the prefix followed by "a,b", with no space; an empty list gives the
// bare prefix, which callers can still branch on.
std::string join_reasons(const std::vector<std::string>& reasons) {
    std::string out(kBitmapFallbackPrefix);
    for (size_t i = 0; i < reasons.size(); ++i) {
        if (i) out.push_back(',');
        out += reasons[i];
    }
    return out;
}

}  // namespace

common::Result<GenerationPayload> parse_generation_payload(const json::Json& value) {
    GenerationPayload payload;
    auto st = detail::read_record(
        value, "GenerationPayload", kPayloadFields,
        [&](size_t i, const json::Json& v) -> common::Status {
            json::Json* targets[] = {&payload.config, &payload.doc, &payload.data};
            *targets[i] = v;
            return common::ok();
        });
    if (!st) return std::unexpected(st.error());
    return payload;
}

common::Result<GenerationPayloadView> view_generation_payload(const json::Json& value,
                                                              const json::Json* missing_data) {
    GenerationPayloadView view;
    // A local copy, because whether `data` is required depends on this call while the shared table
    // is constant.
    std::array<detail::FieldSpec, 3> fields = kPayloadFields;
    fields[2].required = missing_data == nullptr;
    auto st = detail::read_record(
        value, "GenerationPayload", fields, [&](size_t i, const json::Json& v) -> common::Status {
            const json::Json** targets[] = {&view.config, &view.doc, &view.data};
            *targets[i] = &v;
            return common::ok();
        });
    if (!st) return std::unexpected(st.error());
    // Only an absent `data` is replaced. An explicit null has already set the pointer to that null
    // value and is kept. When the substitute is used, the view depends on the lifetime of
    // `missing_data` as well as of `value`.
    if (view.data == nullptr) view.data = missing_data;
    return view;
}

common::Result<GenerationResult> generate_native_stream(GeneratorState& state,
                                                        const GenerationPayload& payload) {
    // The view points into `payload`, which outlives this call, so nothing is copied.
    return generate_native_stream(
        state, GenerationPayloadView{&payload.config, &payload.doc, &payload.data});
}

common::Result<GenerationResult> generate_native_stream(GeneratorState& state,
                                                        const GenerationPayloadView& payload) {
    const auto started = std::chrono::steady_clock::now();
    // Counts the failure and wraps the error in one step. A new error exit should return through
    // it, or the request would be missing from the summary.
    const auto failed = [&](common::Error error) {
        state.failedJobs.fetch_add(1, std::memory_order_relaxed);
        return std::unexpected(std::move(error));
    };

    auto prepared = prepare_generation_borrowing(*payload.config, *payload.doc, *payload.data);
    if (!prepared) return failed(prepared.error());
    // Checked before the plan, so that a label sent on to a rasteriser is refused here too.
    if (auto placed = check_elements_on_label(*prepared); !placed) return failed(placed.error());
    if (auto volume = check_filled_text_volume(*prepared); !volume) return failed(volume.error());

    const GenerationPlan plan = plan_generation(*prepared);
    // Returns without `failed`, so a label that needs the bitmap path raises fallbackJobs and
    // leaves failedJobs alone.
    if (!plan.nativeEligible) {
        state.fallbackJobs.fetch_add(1, std::memory_order_relaxed);
        return common::fail(join_reasons(plan.reasons));
    }

    auto size = resolve_label_size(*prepared);
    if (!size) return failed(size.error());

    const std::string& protocol = prepared->config.protocol;
    // Only a starting value, needed because the variable is declared before the branches; each
    // branch that goes on overwrites it.
    common::Result<std::string> stream = common::fail("");
    if (protocol == "tspl") {
        stream = map_tspl_elements(*prepared, *size);
    } else if (protocol == "zpl") {
        stream = map_zpl_elements(*prepared, *size);
    } else {
        return failed(common::Error{"unsupported native generator protocol: " + protocol});
    }
    if (!stream) return failed(stream.error());
    // Tested before the success counters, so a refused stream adds nothing to bytesGenerated. A
    // stream of exactly kMaxGeneratedBytes is accepted.
    if (stream->empty() || stream->size() > kMaxGeneratedBytes) {
        return failed(common::Error{"generated printer stream must contain 1..16777216 bytes"});
    }

    state.generatedJobs.fetch_add(1, std::memory_order_relaxed);
    state.bytesGenerated.fetch_add(stream->size(), std::memory_order_relaxed);

    GenerationResult result;
    result.protocol = protocol;
    result.profileId = std::string(prepared->profile->id);
    result.bytes = stream->size();
    result.widthDots = size->widthDots;
    result.heightDots = size->heightDots;
    result.elementCount = prepared->doc.elements.size();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - started)
                            .count();
    // The tick count is signed; without the clamp, a value of -1 would turn into the largest
    // unsigned number.
    result.generateMicros = micros < 0 ? 0 : static_cast<std::uint64_t>(micros);
    // Moved last, because the byte count above has to be read while `stream` still holds its
    // contents.
    result.stream = std::move(*stream);
    return result;
}

// Copies the counters only; the limits and the protocol list come from the default initialisers of
// GeneratorSummary.
GeneratorSummary generator_summary(const GeneratorState& state) {
    GeneratorSummary s;
    s.generatedJobs = state.generatedJobs.load(std::memory_order_relaxed);
    s.fallbackJobs = state.fallbackJobs.load(std::memory_order_relaxed);
    s.failedJobs = state.failedJobs.load(std::memory_order_relaxed);
    s.bytesGenerated = state.bytesGenerated.load(std::memory_order_relaxed);
    s.fallbackBytesGenerated = state.fallbackBytesGenerated.load(std::memory_order_relaxed);
    return s;
}

}  // namespace generator
