#pragma once
// The test label of the printer settings screen: a small document of the station's own,
// rendered exactly as a real label for that printer and sent through the ordinary durable
// queue under a fresh "native-settings-test:<uuid>" key. Records nothing in production data
// and does not take the print operation flag.

#include "core/common/result.h"
#include "core/generator/native.h"
#include "core/json/strict.h"
#include "core/printer/model/receipt.h"
#include "core/printer/transport_state.h"
#include "native/native_print/print_state.h"

#include <string_view>

namespace native_print {

// The test document for a role: the page variant for "palletPrinter", else the label.
json::Json settings_test_document(const json::Json& config, std::string_view role);

// Errors: the render, request and delivery texts.
common::Result<printer::PrintReceipt> print_settings_test(PrintState& state,
                                                          generator::GeneratorState& generator,
                                                          printer::PrinterTransportState& printers,
                                                          const printer::SharedSink& sink,
                                                          json::Json config, std::string_view role);

}  // namespace native_print
