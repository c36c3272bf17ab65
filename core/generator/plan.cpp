/*
 * Judges whether a prepared label can go out as native ZPL or TSPL commands or has to be drawn as
 * a bitmap. plan_generation picks an analyser by protocol; the analyser walks the elements in
 * order and appends a reason for each obstacle, without stopping at the first. Contents are judged
 * after their placeholders are filled, since the label's data can bring in characters the template
 * itself does not hold. The reasons list alone then settles eligibility, effective protocol and
 * backend.
 */
#include "core/generator/plan.h"

#include "core/generator/detail/text.h"
#include "core/generator/placeholders.h"
#include "core/generator/rules.h"

namespace generator {
namespace {

bool is_raster_adapter_protocol(std::string_view protocol) {
    return protocol == "epl" || protocol == "dpl" || protocol == "cpcl" || protocol == "sbpl";
}

// A text the ZPL text commands cannot lay out: a control character other than CR and LF; in
// a field block a backslash (it would read as a line break) or 3073 bytes or more; on a single
// line a line break.
bool zpl_text_layout_fails(const LabelElement& e, std::string_view text) {
    // The callback has no way to end the walk, so it only raises a flag and the scan runs to the
    // end of the text.
    bool control = false;
    detail::for_each_code_point(text, [&](std::uint32_t cp, std::string_view) {
        if (detail::is_control(cp) && cp != '\r' && cp != '\n') control = true;
    });
    if (control) return true;
    // A non-zero width means a field block: there line breaks are allowed and 3072 bytes still
    // pass. With a width of 0 the size is not looked at, but "a\nb" fails.
    if (e.w != 0) return text.find('\\') != std::string_view::npos || text.size() >= 3073;
    return text.find_first_of("\r\n") != std::string_view::npos;
}

void analyse_zpl(const PreparedGeneration& p, std::vector<std::string>& reasons) {
    const GeneratorProfile& profile = *p.profile;
    for (const auto& e : p.doc.elements) {
        if (e.type == "text") {
            if (!profile.nativeText) {
                // Without native text the content no longer matters, so this is the element's
                // single reason; further down one text may give two.
                reasons.push_back(e.id + ":native-text");
                continue;
            }
            const std::string text = fill_placeholders(e.text.value_or(""), *p.data, p.keys);
            if (!profile.utf8Text && detail::has_byte_outside_printable_ascii(text)) {
                reasons.push_back(e.id + ":unicode-text");
            }
            if (zpl_text_layout_fails(e, text)) reasons.push_back(e.id + ":zpl-text-layout");
        } else if (e.type == "rect") {
            continue;
        } else if (e.type == "barcode") {
            // A supplied image is a reason of its own, and the content is still tested, so one
            // barcode can be listed twice.
            if (e.imageData && !e.imageData->empty()) reasons.push_back(e.id + ":barcode-image");
            const std::string symbology = normalize_symbology(e.barcodeType);
            const std::string content = fill_placeholders(e.barcode_content(), *p.data, p.keys);
            if (!profile.supports(symbology) || fails_gs1_rule(symbology, content) ||
                barcode_needs_bitmap(symbology, content)) {
                reasons.push_back(e.id + ":barcode-" + symbology);
            }
        } else if (e.type == "table") {
            reasons.push_back(e.id + ":table");
        } else {
            reasons.push_back(e.id + ":element-" + e.type);
        }
    }
}

// Apart from the empty content, these are the refusals write_barcode makes in the TSPL generator.
// Keep the two in step, or a label planned as native fails when it is written.
bool tspl_barcode_content_ok(std::string_view symbology, std::string_view content) {
    return !content.empty() && !detail::has_byte_outside_printable_ascii(content) &&
           content.find('"') == std::string_view::npos && !fails_gs1_rule(symbology, content);
}

void analyse_tspl(const PreparedGeneration& p, std::vector<std::string>& reasons) {
    for (const auto& e : p.doc.elements) {
        if (e.type == "text") {
            // Styles count even for an empty text, which the generator then skips.
            const std::string text = fill_placeholders(e.text.value_or(""), *p.data, p.keys);
            if (tspl_text_is_complex(e, text)) reasons.push_back(e.id + ":complex-text");
        } else if (e.type == "rect") {
            continue;
        } else if (e.type == "barcode") {
            const std::string symbology = normalize_symbology(e.barcodeType);
            const std::string content = fill_placeholders(e.barcode_content(), *p.data, p.keys);
            if (!p.profile->supports(symbology) || !tspl_barcode_content_ok(symbology, content)) {
                reasons.push_back(e.id + ":barcode-" + symbology);
            }
        } else if (e.type == "table") {
            reasons.push_back(e.id + ":table");
        } else {
            reasons.push_back(e.id + ":element-" + e.type);
        }
    }
}

}  // namespace

GenerationPlan plan_generation(const PreparedGeneration& prepared) {
    GenerationPlan plan;
    const std::string& protocol = prepared.config.protocol;
    plan.requestedProtocol = protocol;
    plan.profileId = std::string(prepared.profile->id);
    if (protocol == "zpl") {
        analyse_zpl(prepared, plan.reasons);
    } else if (protocol == "tspl") {
        analyse_tspl(prepared, plan.reasons);
    } else if (is_raster_adapter_protocol(protocol)) {
        // Even a protocol without an element analysis must leave a reason here, because an empty
        // list would make the label native.
        plan.reasons.push_back("protocol:raster-adapter:" + protocol);
    } else if (protocol == "image" || protocol == "browser") {
        plan.reasons.push_back("protocol:" + protocol);
    } else {
        plan.reasons.push_back("protocol:unsupported:" + protocol);
    }
    plan.nativeEligible = plan.reasons.empty();
    // Only ZPL changes its protocol: with reasons it becomes "image", while TSPL with reasons
    // stays "tspl" and is told apart by its "renderer-bitmap" backend.
    plan.effectiveProtocol = (protocol == "zpl" && !plan.nativeEligible) ? "image" : protocol;
    if (plan.nativeEligible) {
        plan.backend = "backend-native";
    } else if (is_raster_adapter_protocol(protocol)) {
        plan.backend = "webview-raster-adapter";
    } else {
        plan.backend = "renderer-bitmap";
    }
    return plan;
}

}  // namespace generator
