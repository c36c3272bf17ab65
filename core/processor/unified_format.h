#pragma once
// The unified data format: the one JSON document in which the station server hands a station
// its identity and master data (products, containers, barcode and label templates,
// operators). It arrives pushed to the ingress listener, in data update and identity files,
// and built by the station itself for demo-data mode.
//
//   {"meta": {"type", "generated_at", "format_version"?, "server_version"?,
//             "min_client_version"?},
//    "station": {"uuid", "number", "name", "server_url"},
//    "payload": {"nomenclature"?, "containers"? | "container"?, "barcodes"?, "labels"?,
//                "operators"?, "station_number"?, ...}}
//
// This header holds the checks of a document and the turning of its records into column
// values; import.h writes them. Pure functions; any thread.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/sqlite/statement.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace processor {

// The checked head of a document: what the import needs besides the payload arrays.
struct UnifiedHeader {
    std::string station_uuid;
    std::int64_t station_number = 0;
    std::string station_number_text;  // at least two digits
    std::string station_name;
    std::string server_url;
    std::string kind;          // meta.type
    std::string generated_at;  // meta.generated_at
};

// Runs every read-only check of a document, in the import's order, and answers its head or
// the first message: "Invalid unified data format: root must be an object.", "... '<name>'
// must be an object.", "... '<name>' must be a string.", "... 'station.number' must be an
// integer or numeric string.", "... 'payload.<name>' must be an array when present.",
// "... 'meta.<name>' must be a string when present.", and the outdated-client message when
// meta.min_client_version is above `client_version`.
common::Result<UnifiedHeader> check_unified_document(const json::Json& document,
                                                     std::string_view client_version);

// The member's text, or "Invalid unified data format: '<name>' must be a string.".
common::Result<std::string> require_text_member(const json::Json& object, std::string_view name);

// "v1.2.3-beta" -> {1, 2, 3}: leading lower-case "v"s dropped, parts split at ".", each a
// signed 32-bit decimal (0 when missing or unreadable), the third cut at "-" or "+".
std::array<std::int32_t, 3> parse_version_triple(std::string_view text);

// The host of a server URL: scheme "http://" or "https://" dropped, cut at the first "/",
// a bracketed IPv6 literal unwrapped, otherwise cut at the first ":", trimmed.
std::string host_from_server_url(std::string_view url);

using Row = std::vector<sqlite::Value>;

// One record's column values in the order of its INSERT, or none when the record is skipped
// before the database sees it (not an object, a template without "structure", an operator
// without "uuid").
std::optional<Row> product_row(const json::Json& record);
std::optional<Row> container_row(const json::Json& record);
std::optional<Row> barcode_row(const json::Json& record);
std::optional<Row> label_row(const json::Json& record);
std::optional<Row> operator_row(const json::Json& record);

}  // namespace processor
