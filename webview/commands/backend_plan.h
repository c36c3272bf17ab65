#pragma once
// The print route of a label from the web front end: label roll or page sheet, the backend
// that prints it, the transport, the effective printer language, the printer profile, the
// raster resolution, the page size and fit, and the reasons why the route cannot print.
// A pure function of the printer configuration and the label document as the page holds them
// (raw JSON: only the keys the route needs are read, nothing else is validated).

#include "core/common/result.h"
#include "core/json/strict.h"

namespace commands {

// {printTarget, backend, transport, requestedProtocol, effectiveProtocol, profileId, ready,
//  rasterDpi, pageWidthMm, pageHeightMm, fitMode, reasons, availableBackends,
//  extensionLanguageSlots}. Errors: "printer config must be an object", "label document must
// be an object", "label document canvas must be an object", "unsupported print target:
// <text>", "unsupported printer DPI: <value>". Route problems are reasons, not errors.
common::Result<json::OrderedJson> plan_backend(const json::Json& config, const json::Json& doc);

}  // namespace commands
