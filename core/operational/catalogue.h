#pragma once
// Reads of what the station server synchronised into the database: label and barcode
// templates, tare containers, products, the station record and the operators (with the PIN
// hash only for the login check, never in lists). Each read holds the shared connection's
// mutex for its run and writes nothing.
//
// Tables: labels, barcodes, container, nomenclature, station, operators.

#include "core/common/result.h"
#include "core/operational/database.h"
#include "core/operational/shared_database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace operational {

// Whole rows, by name (any case).
common::Result<std::vector<TableRow>> get_all_labels(const SharedDatabase& db);
common::Result<std::vector<TableRow>> get_containers(const SharedDatabase& db);
// The row or none. Errors: "labelId must be a positive integer",
// "barcodeTemplateId must be a positive integer".
common::Result<std::optional<TableRow>> get_label(const SharedDatabase& db, std::int64_t label_id);
common::Result<std::optional<TableRow>> get_barcode_template(const SharedDatabase& db,
                                                             std::int64_t template_id);

// At most 50 products by name (any case), with their container weights and names and their
// label template names; `search` (trimmed, first 256 characters) matches name or article with
// LIKE; `fixed_weight_only` keeps fixed-weight products.
common::Result<std::vector<TableRow>> get_products(const SharedDatabase& db,
                                                   const std::optional<std::string>& search,
                                                   bool fixed_weight_only);

struct StationInfo {
    std::string uuid;
    std::optional<std::string> name;
    std::optional<std::string> number;  // two digits at least; none when NULL or 0
};
// The station record, or none when the station table is empty. Error: "read station info: ..".
common::Result<std::optional<StationInfo>> get_station_info(const SharedDatabase& db);

struct OperatorSummary {
    std::string uuid;
    std::string full_name;
    std::string short_code;  // "" when NULL
    bool has_pin = false;    // a non-blank PIN hash is stored
};
// Active operators by full name (any case).
common::Result<std::vector<OperatorSummary>> list_operators(const SharedDatabase& db);

struct OperatorCredentials {
    std::string uuid;
    std::string full_name;
    std::string short_code;               // "" when NULL
    std::optional<std::string> pin_hash;  // absent when NULL
};
// The active operator with that uuid, or none. Error: "query operator credentials: ..".
common::Result<std::optional<OperatorCredentials>> get_operator_credentials(
    const SharedDatabase& db, const std::string& uuid);

}  // namespace operational
