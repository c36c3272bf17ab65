#pragma once
// What a stored label was drawn for. The print store keeps a label as the bytes it was drawn
// into and the printer it went to, by address and language only; the bytes were drawn for much
// more of that printer's setting: its resolution and label size, darkness and speed, a page or
// a label. A label printed again after a restart (the run that drew it holds its document and
// data no more) must know it, or a printer whose resolution alone changed gets the bytes at the
// wrong size. So a pack's and a box's label job keep beside them (table native_label_drawings,
// by the job's key) what they were drawn for and the catalogue template they were drawn from,
// written with the record of the pack and the close of the box in their transactions, and
// again before a stored job is moved to another printer with bytes drawn anew. A job with
// nothing kept (a repeat, a pallet sheet, a label of an earlier version) is drawn for nothing
// known. What is kept speaks for the payload it was written with only (by the payload's
// fingerprint): a job whose bytes changed since is taken as drawn for nothing known.
//
// Runs on a worker; takes the operational database's lock, or runs on the caller's connection
// inside the caller's transaction.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/operational/shared_database.h"
#include "core/printer/model/print_action.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace native_print {

// The members of a printer configuration that shape a label's bytes: all but where the printer
// is, what it is called and whether it is on (its id, name, address, port, serial port, driver
// name, job boundary, detection marks). Language and connection are kept lower case.
json::Json drawing_of(const json::Json& printer_config);

// Whether bytes drawn for the printer set as `then` print as drawn on the printer set as `now`
// (both drawing_of): the same language, taken the same way (a label language raw over any
// connection; anything else as it was sent, raw or as a driver's bitmap), and every other
// member alike.
bool drawing_suits(const json::Json& then, const json::Json& now);

// What is kept of a job's drawing.
struct KeptDrawing {
    // The drawing_of its bytes; none when its payload is not the one it was written with.
    std::optional<json::Json> drawn_for;
    // The catalogue template the item's label was drawn from.
    std::optional<std::int64_t> template_id;
};

// Keeps, for the job under `key` whose payload is `action`, that it was drawn for
// `printer_config` from `template_id`. Errors: "keep what the label was drawn for: ..".
common::Status keep_drawing(sqlite::Connection& conn, std::string_view key,
                            const printer::PrintAction& action, const json::Json& printer_config,
                            std::optional<std::int64_t> template_id);
common::Status keep_drawing(const operational::SharedDatabase& db, std::string_view key,
                            const printer::PrintAction& action, const json::Json& printer_config,
                            std::optional<std::int64_t> template_id);

// What the job under `key` with payload `action` was drawn for; none when nothing is kept
// under its key. Errors: "read what the label was drawn for: ..".
common::Result<std::optional<KeptDrawing>> kept_drawing(const operational::SharedDatabase& db,
                                                        std::string_view key,
                                                        const printer::PrintAction& action);

}  // namespace native_print
