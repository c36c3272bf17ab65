#pragma once
// Rendering one filled-in label for its printer, and turning the result into the delivery
// request the durable print queue stores. ZPL and TSPL printers get the generator's own
// commands (bitmap only where a barcode cannot be written natively); EPL, DPL, CPCL, SBPL and
// image printers get the rasterised label in their raster command, whatever the connection, so
// a label printer behind the system spooler gets the same bytes as over TCP; a page or driver
// printer (any other protocol) on the spooler gets the bitmap itself. Runs on the calling
// worker; the counters are atomics.

#include "core/common/result.h"
#include "core/generator/native.h"
#include "core/json/strict.h"
#include "core/printer/model/device_config.h"
#include "core/printer/model/print_action.h"
#include "native/native_print/print_state.h"
#include "native/native_raster/memory.h"
#include "native/native_raster/raster.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace native_print {

struct RenderedLabel {
    std::variant<generator::GenerationResult, native_raster::RasterLabel> output;
    json::Json config;  // the printer configuration it was rendered for
    bool page = false;  // a page sheet (printTarget "page-sheet" or a pallet canvas)
};

// Errors: the generator's and the rasteriser's texts, unchanged. What a label took beyond an
// ordinary one is given back to the system once it is drawn or refused (native_raster/memory.h).
common::Result<RenderedLabel> render_label(PrintState& state, generator::GeneratorState& generator,
                                           const json::Json& config, const json::Json& document,
                                           const json::Json& data);

// A label that cannot be drawn for its product names both, so the catalogue entry at fault
// can be found: "шаблон этикетки #<id>, товар «<name>»: <cause>". A product without a name
// (none at all for a pallet sheet printed with no product chosen) leaves out its part.
common::Error label_render_error(std::int64_t template_id, const json::Json& product,
                                 const common::Error& cause);
// The same for a label document that is no catalogue template, named by its own id (the
// printer settings' test label, "native-settings-test").
common::Error label_render_error(std::string_view template_id, const json::Json& product,
                                 const common::Error& cause);

// "zpl", "tspl", "epl", "cpcl", "dpl" or "sbpl": a printer that takes its own language, also
// through the system spooler.
bool label_language(std::string_view protocol);

struct DeliveryRequest {
    printer::PrinterDeviceConfig config;  // with jobIdempotencyKey when one was given
    printer::PrintAction action;
    std::size_t payload_bytes() const { return printer::action_payload_size(action); }
};

// Errors: the configuration's ("invalid printer config: ..."), the raster encoders', and
// "print job must contain 1..16777216 bytes".
common::Result<DeliveryRequest> build_delivery_request(
    const RenderedLabel& label, const std::optional<std::string>& idempotency_key);

}  // namespace native_print
