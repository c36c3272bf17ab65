#include "native/native_print/render.h"

#include "core/common/text.h"
#include "core/generator/demo_mark.h"
#include "core/transfer/demo.h"
#include "native/native_print/text.h"

#include "native/native_ui/json_values.h"

#include <algorithm>

namespace native_print {
namespace {}  // namespace

bool label_language(std::string_view protocol) {
    for (std::string_view language : {"zpl", "tspl", "epl", "cpcl", "dpl", "sbpl"})
        if (protocol == language) return true;
    return false;
}

namespace {

bool rasterised_protocol(const std::string& p) {
    return p == "epl" || p == "dpl" || p == "cpcl" || p == "sbpl" || p == "image" || p == "browser";
}

common::Result<RenderedLabel> rasterise(PrintState& state, RenderedLabel label,
                                        const json::Json& document, const json::Json& data) {
    auto raster = native_raster::rasterize_document({label.config, document, data});
    if (!raster) return std::unexpected(raster.error());
    state.rasterised_labels.fetch_add(1);
    state.rasterised_bytes.fetch_add(raster->bitmap.size());
    label.output = std::move(*raster);
    return label;
}

common::Result<RenderedLabel> render(PrintState& state, generator::GeneratorState& generator,
                                     const json::Json& config, const json::Json& document,
                                     const json::Json& data) {
    RenderedLabel label;
    label.page = native_ui::member(config, "printTarget") == "page-sheet" ||
                 native_ui::member(native_ui::member(document, "canvas"), "labelType") == "pallet";
    const auto& protocol_value = native_ui::member(config, "protocol");
    const std::string protocol =
        lower_ascii(protocol_value.is_string() ? protocol_value.get<std::string>() : "zpl");
    label.config = config;
    if (rasterised_protocol(protocol)) return rasterise(state, std::move(label), document, data);

    // The generator takes its own copy of the label; it is released before the bitmap road
    // draws the label, so a large document is not held twice while it is drawn.
    auto stream = [&] {
        generator::GenerationPayload payload{config, document, data};
        return generator::generate_native_stream(generator, payload);
    }();
    if (stream) {
        label.output = std::move(*stream);
        return label;
    }
    if (stream.error().text.starts_with(generator::kBitmapFallbackPrefix))
        return rasterise(state, std::move(label), document, data);
    return std::unexpected(stream.error());
}

}  // namespace

common::Result<RenderedLabel> render_label(PrintState& state, generator::GeneratorState& generator,
                                           const json::Json& config, const json::Json& document,
                                           const json::Json& data) {
    // Ends after the generator's copies of the label are released too; the caller's own
    // document and data are not copied (but for a demonstration label, which carries its mark).
    native_raster::GiveBackWhatALabelTook give_back;
    std::error_code ec;
    const bool demo = std::filesystem::exists(state.data_dir() / transfer::kDemoFlagFile, ec);
    auto label = demo
                     ? render(state, generator, config, ::generator::with_demo_mark(document), data)
                     : render(state, generator, config, document, data);
    if (!label) give_back.label_refused();
    return label;
}

common::Error label_render_error(std::string_view template_id, const json::Json& product,
                                 const common::Error& cause) {
    std::string named = "шаблон этикетки #" + std::string(template_id);
    const auto& value = native_ui::member(product, "name");
    if (!value.is_null()) {
        std::string name = value.is_string() ? value.get<std::string>() : value.dump();
        // A name as long as the server cares to send would bury the cause.
        constexpr std::size_t kShownNameBytes = 120;
        if (name.size() > kShownNameBytes)
            name = std::string(common::first_bytes(name, kShownNameBytes)) + "…";
        named += ", товар «" + name + "»";
    }
    return common::Error{named + ": " + cause.text};
}

common::Error label_render_error(std::int64_t template_id, const json::Json& product,
                                 const common::Error& cause) {
    return label_render_error(std::to_string(template_id), product, cause);
}

common::Result<DeliveryRequest> build_delivery_request(
    const RenderedLabel& label, const std::optional<std::string>& idempotency_key) {
    auto config = printer::parse_device_config(label.config);
    if (!config) return std::unexpected(config.error());
    config->job_idempotency_key = idempotency_key;
    DeliveryRequest request{std::move(*config), printer::RawAction{}};

    if (const auto* stream = std::get_if<generator::GenerationResult>(&label.output)) {
        request.action = printer::RawAction{{stream->stream.begin(), stream->stream.end()}};
    } else {
        const auto& raster = std::get<native_raster::RasterLabel>(label.output);
        // A label printer behind the system spooler takes its own language as a raw job, the
        // bytes the TCP road would send; only a page or driver printer gets the bitmap itself.
        if (request.config.connection == "windows_driver" &&
            !label_language(request.config.protocol)) {
            request.action = printer::DriverBitmapAction{
                static_cast<std::uint32_t>(raster.width_dots),
                static_cast<std::uint32_t>(raster.height_dots), raster.bitmap};
        } else {
            auto bytes = native_raster::encode_portable_raster(request.config.protocol, raster,
                                                               label.config);
            if (!bytes) return std::unexpected(bytes.error());
            request.action = printer::RawAction{std::move(*bytes)};
        }
    }
    const std::size_t size = request.payload_bytes();
    if (size < 1 || size > printer::kMaxJobBytes)
        return common::fail("print job must contain 1..16777216 bytes");
    return request;
}

}  // namespace native_print
