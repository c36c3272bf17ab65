#include "webview/commands/backend_plan.h"
#include "core/common/text.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace commands {

namespace {

// A text setting: trimmed, A-Z lowered; missing or not a string gives "".
std::string text_value(const json::Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return {};
    return common::ascii_lower(common::trim_unicode_space(it->get_ref<const std::string&>()));
}

// A size: a finite number above zero.
std::optional<double> size_value(const json::Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    if (!std::isfinite(v) || v <= 0) return std::nullopt;
    return v;
}

// A resolution given as a non-negative JSON integer; anything else counts as absent.
std::optional<std::uint64_t> dpi_value(const json::Json& object) {
    auto it = object.find("dpi");
    if (it == object.end()) return std::nullopt;
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(it->get<std::int64_t>());
    }
    return std::nullopt;
}

std::optional<double> physical_size(const json::Json& doc, const json::Json& canvas,
                                    std::string_view mm_key, std::string_view cm_key) {
    if (auto mm = size_value(doc, mm_key)) return mm;
    if (auto cm = size_value(canvas, cm_key)) return *cm * 10;
    return std::nullopt;
}

struct RollRoute {
    std::string_view protocol, backend, effective;
};
constexpr RollRoute kRollRoutes[] = {
    {"zpl", "zpl-hybrid", "zpl"},     {"tspl", "tspl-hybrid", "tspl"},
    {"image", "zpl-bitmap", "image"}, {"epl", "epl-raster", "epl"},
    {"cpcl", "cpcl-raster", "cpcl"},  {"dpl", "dpl-raster", "dpl"},
    {"sbpl", "sbpl-raster", "sbpl"},
};

bool label_language(std::string_view protocol) {
    for (std::string_view language : {"zpl", "tspl", "epl", "cpcl", "dpl", "sbpl"})
        if (protocol == language) return true;
    return false;
}

std::string fallback_profile(const std::string& connection, const std::string& protocol) {
    if (connection == "windows_driver") return "windows-driver";
    if (protocol == "tspl") return "generic-tspl-safe";
    for (std::string_view raster : {"epl", "cpcl", "dpl", "sbpl"}) {
        if (protocol == raster) return "generic-" + protocol + "-raster";
    }
    return "generic-zpl-safe";
}

}  // namespace

common::Result<json::OrderedJson> plan_backend(const json::Json& config, const json::Json& doc) {
    if (!config.is_object()) return common::fail("printer config must be an object");
    if (!doc.is_object()) return common::fail("label document must be an object");
    auto canvas_it = doc.find("canvas");
    if (canvas_it == doc.end() || !canvas_it->is_object()) {
        return common::fail("label document canvas must be an object");
    }
    const json::Json& canvas = *canvas_it;

    const std::string target_text =
        text_value(config, config.contains("printTarget") ? "printTarget" : "mediaMode");
    std::string target;
    if (target_text.empty()) {
        target = text_value(canvas, "labelType") == "pallet" ? "page-sheet" : "label-roll";
    } else if (target_text == "roll" || target_text == "label" || target_text == "label-roll") {
        target = "label-roll";
    } else if (target_text == "page" || target_text == "sheet" || target_text == "page-sheet") {
        target = "page-sheet";
    } else {
        return common::fail("unsupported print target: " + target_text);
    }
    const bool page = target == "page-sheet";

    const std::string connection = text_value(config, "connection");
    std::string protocol = text_value(config, "protocol");
    if (protocol.empty()) protocol = "zpl";

    std::uint64_t dpi = page ? 300 : 203;
    if (auto given = dpi_value(config)) {
        dpi = *given;
    } else if (auto from_canvas = dpi_value(canvas)) {
        dpi = *from_canvas;
    }
    if (dpi != 203 && dpi != 300 && dpi != 600) {
        return common::fail("unsupported printer DPI: " + std::to_string(dpi));
    }
    if (page && dpi > 300) dpi = 300;

    std::string transport = "unsupported";
    if (connection == "windows_driver") transport = "windows-spooler";
    if (connection == "serial") transport = "serial-raw";
    if (connection == "tcp") transport = "tcp-raw";

    const auto width = physical_size(doc, canvas, "widthMm", "widthCm");
    const auto height = physical_size(doc, canvas, "heightMm", "heightCm");
    const std::string fit =
        text_value(config, "pageFit") == "actual-size" ? "actual-size" : "fit-printable";

    std::vector<std::string> reasons;
    std::string backend;
    std::string effective;
    bool eligible = false;
    if (page) {
        backend = "windows-gdi-page";
        effective = "browser";
        if (!width || !height) reasons.emplace_back("page-sheet:physical-size-missing");
        if (connection != "windows_driver") {
            reasons.emplace_back("page-sheet:windows-driver-required");
        }
        eligible = connection == "windows_driver" && width && height;
    } else if (connection == "windows_driver" && !label_language(text_value(config, "protocol"))) {
        backend = "windows-gdi-label";
        effective = "browser";
        eligible = true;
    } else {
        // A label printer behind the system spooler takes its own language as over TCP.
        if (connection == "tcp" || connection == "serial" || connection == "windows_driver") {
            for (const auto& route : kRollRoutes) {
                if (route.protocol != protocol) continue;
                backend = route.backend;
                effective = route.effective;
                eligible = true;
            }
        }
        if (!eligible) {
            reasons.push_back("route:unsupported:" + connection + ":" + protocol);
            backend = "unsupported";
            effective = protocol;
        }
    }

    std::string profile = fallback_profile(connection, protocol);
    if (auto detected = config.find("detectedProfileId");
        detected != config.end() && detected->is_string()) {
        auto trimmed = common::trim_unicode_space(detected->get_ref<const std::string&>());
        if (!trimmed.empty()) profile = std::string(trimmed);
    }

    json::OrderedJson plan;
    plan["printTarget"] = target;
    plan["backend"] = backend;
    plan["transport"] = transport;
    plan["requestedProtocol"] = protocol;
    plan["effectiveProtocol"] = effective;
    plan["profileId"] = profile;
    plan["ready"] = eligible && reasons.empty();
    plan["rasterDpi"] = dpi;
    plan["pageWidthMm"] = width ? json::OrderedJson(*width) : json::OrderedJson(nullptr);
    plan["pageHeightMm"] = height ? json::OrderedJson(*height) : json::OrderedJson(nullptr);
    plan["fitMode"] = fit;
    plan["reasons"] = reasons;
    plan["availableBackends"] = {"zpl-hybrid",  "tspl-hybrid",       "zpl-bitmap",
                                 "epl-raster",  "cpcl-raster",       "dpl-raster",
                                 "sbpl-raster", "windows-gdi-label", "windows-gdi-page"};
    plan["extensionLanguageSlots"] = {"epl", "cpcl", "dpl", "sbpl"};
    return plan;
}

}  // namespace commands
