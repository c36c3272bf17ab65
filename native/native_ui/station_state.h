#pragma once
// The station's picture of itself for the native screens: station info, the counters of a
// product, container rows, the state of the data files and a printer's endpoint text. Read
// only; called on worker threads with a copy of the services.

#include "core/common/result.h"
#include "core/operational/catalogue.h"
#include "core/operational/counters.h"
#include "native/native_ui/services.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace native_ui {

struct StationInfo {
    std::optional<std::string> station_uuid;    // identity, else the station row's uuid_client
    std::optional<std::string> station_number;  // identity, else the station row
    std::optional<std::string> station_name;    // identity, else the station row
    std::optional<std::string> last_sync_time;  // identity only: the document's own time
    // When this station applied its last synchronisation ("identity.json" only).
    std::optional<std::string> sync_received_time;
    bool registered = false;  // uuid and number both known
};

// From the station record (none when the station table is empty), the identity and the
// identity file itself (an unreadable identity counts as empty).
StationInfo station_info_from(const std::optional<operational::StationInfo>& station_row,
                              const std::optional<nlohmann::json>& identity,
                              const std::optional<nlohmann::json>& identity_file = std::nullopt);
// Errors: "production persisted state is not configured", "production operational state is not
// configured", the station row's read error.
common::Result<StationInfo> load_station_info(const ProductionServices& services);

struct NativeCounters {
    std::optional<std::int64_t> currentBoxId;
    std::string lastPackNumber = "0";
    std::string lastBoxNumber = "0";
    std::optional<std::string> currentBoxNumber;
    std::int64_t totalUnits = 0;
    std::int64_t totalBoxes = 0;
    std::int64_t boxesInPallet = 0;
    std::int64_t unitsInBox = 0;
    double boxNetWeight = 0;
};
// The counters as the operational database reports them.
NativeCounters native_counters(const operational::Counters& counters);

struct ProductCounters {
    std::optional<std::int64_t> product_id;
    NativeCounters counters;
};
common::Result<ProductCounters> load_counters(const ProductionServices& services,
                                              std::optional<std::int64_t> product_id);

struct NativeContainer {
    std::int64_t id = 0;
    std::string name;
    double weight = 0;
};
// Errors: "container row has no integer id", "container row has no string name".
common::Result<NativeContainer> parse_container(const nlohmann::json& row);

struct DataFileStatus {
    unsigned __int128 modified_ns = 0;  // last write since the epoch; 0 when missing
    std::uint64_t size = 0;
    bool exists = false;
    friend bool operator==(const DataFileStatus&, const DataFileStatus&) = default;
};
// "client_data.db", "client_data.db-wal" and "printer-config.json" of the data folder.
using DataFilesStatus = std::array<DataFileStatus, 3>;
common::Result<DataFilesStatus> data_files_status(const ProductionServices& services);

// "tcp:<ip>:<port>", "serial:<port>", "spooler:<driver>", or "—" for anything else.
std::string printer_endpoint_text(const nlohmann::json& printer);

}  // namespace native_ui
