/*
 * Lays out a test label or page from the printer configuration, renders it and hands the result to
 * the print queue. The layout step only assembles JSON and has a default for each setting it
 * reads, so a sparse configuration still gives a full document. The printing step then renders,
 * makes a key, builds the request and submits, in that order. It returns at the first error, so
 * nothing is submitted unless all the earlier steps succeeded.
 */
#include "native/native_print/settings_test.h"

#include "core/common/uuid.h"
#include "core/printer/durable/store.h"
#include "core/printer/submission.h"
#include "native/native_print/render.h"
#include "native/native_print/text.h"
#include "native/native_ui/json_values.h"

#include <algorithm>
#include <cmath>

namespace native_print {
namespace {

// Zero, negative, NaN and infinite sizes give way to the fallback, so the document's sides are
// always positive. A heightMm of 0 on a label becomes 40.
double size_mm(const json::Json& config, const char* key, double fallback) {
    const double v = native_ui::json_f64(native_ui::member(config, key), NAN);
    return std::isfinite(v) && v > 0 ? v : fallback;
}

// The left edge is fixed at 30, so a caller centres the box by passing the canvas width less 60.
json::Json text_element(const char* id, int y, int w, int h, std::string text, int font_size) {
    return {{"id", id},
            {"type", "text"},
            {"x", 30},
            {"y", y},
            {"w", w},
            {"h", h},
            {"text", std::move(text)},
            {"fontFamily", "Inter"},
            {"fontSize", font_size},
            {"textAlign", "center"}};
}

}  // namespace

// Positions use a fixed canvas whatever the real size: 840 by 1188 for a page, 580 by 400 for a
// label. These match the default sizes at 4 units per mm (210 by 297) and 10 units per mm (58 by
// 40). A configured size changes only the mm and cm fields, not the canvas or the elements.
json::Json settings_test_document(const json::Json& config, std::string_view role) {
    const bool page = role == "palletPrinter";
    const double width = size_mm(config, "widthMm", page ? 210 : 58);
    const double height = size_mm(config, "heightMm", page ? 297 : 40);
    // A missing, non-text or blank name keeps "Printer"; any other is shown as written, outer
    // blanks included.
    const auto& name_value = native_ui::member(config, "name");
    std::string name = "Printer";
    if (name_value.is_string() &&
        name_value.get<std::string>().find_first_not_of(" \t\r\n") != std::string::npos)
        name = name_value.get<std::string>();
    const auto& protocol_value = native_ui::member(config, "protocol");
    const std::string protocol =
        upper_ascii(protocol_value.is_string() ? protocol_value.get<std::string>() : "image");
    const int text_w = page ? 780 : 520;
    auto title =
        text_element("title", 30, text_w, page ? 100 : 70, "MORVENKAST TEST", page ? 40 : 28);
    title["fontWeight"] = 700;
    // The boxes must not overlap when heights change. On a label they span 30-100, 115-160,
    // 165-205 and 230-365 of 400.
    return {
        {"id", "native-settings-test"},
        {"name", "Morvenkast test"},
        {"widthMm", width},
        {"heightMm", height},
        {"canvas",
         {{"width", page ? 840 : 580},
          {"height", page ? 1188 : 400},
          {"widthCm", width / 10},
          {"heightCm", height / 10},
          {"labelType", page ? "pallet" : "label"}}},
        {"elements",
         {title,
          text_element("printer", page ? 160 : 115, text_w, page ? 70 : 45, name, page ? 28 : 18),
          text_element("protocol", page ? 245 : 165, text_w, page ? 60 : 40,
                       "Protocol: " + protocol, page ? 24 : 16),
          {{"id", "barcode"},
           {"type", "barcode"},
           {"x", page ? 170 : 100},
           {"y", page ? 380 : 230},
           {"w", page ? 500 : 380},
           {"h", page ? 260 : 135},
           {"barcodeType", "code128"},
           {"value", "MK-2026-000001"},
           {"showText", true}}}}};
}

common::Result<printer::PrintReceipt> print_settings_test(PrintState& state,
                                                          generator::GeneratorState& generator,
                                                          printer::PrinterTransportState& printers,
                                                          const printer::SharedSink& sink,
                                                          json::Json config,
                                                          std::string_view role) {
    json::Json document = settings_test_document(config, role);
    // Copied out here because document is passed on with std::move below, while the error text
    // still needs the id.
    const std::string template_id = document["id"].get<std::string>();
    auto rendered = render_label(state, generator, std::move(config), std::move(document),
                                 json::Json::object());
    if (!rendered)
        return std::unexpected(label_render_error(template_id, json::Json(), rendered.error()));
    auto key = common::new_uuid_v4();
    if (!key) return std::unexpected(key.error());
    auto request = build_delivery_request(*rendered, "native-settings-test:" + *key);
    if (!request) return std::unexpected(request.error());
    return printer::submit_print_job(printers, sink, request->config, std::move(request->action));
}

}  // namespace native_print
