/*
 * Turns database rows, JSON documents and file metadata into the plain values the native screens
 * show. The loading functions check that the store they need is there, read from it and pass the
 * result to converters such as station_info_from and native_counters, which touch no store. A
 * missing store or failed database read is returned as an error, while missing optional details
 * become empty optionals, zeros or placeholder text. Nothing is kept between calls.
 */
#include "native/native_ui/station_state.h"

#include "core/operational/catalogue.h"
#include "core/operational/counters.h"
#include "core/persisted/identity.h"
#include "native/native_ui/json_values.h"
#include "native/native_ui/services.h"

#include <sys/stat.h>

#include <cmath>

namespace native_ui {

namespace {

std::optional<std::string> identity_text(const std::optional<nlohmann::json>& identity,
                                         const char* key) {
    if (!identity) return std::nullopt;
    return json_text(member(*identity, key));
}

// Turns a blank text into none, so an empty column cannot make the station look registered. Other
// text passes through untrimmed.
std::optional<std::string> non_blank(std::optional<std::string> text) {
    if (text && text->find_first_not_of(" \t\n\r\f\v") == std::string::npos) return std::nullopt;
    return text;
}

// Any failure of stat, not just a missing file, gives the default status with `exists` false.
DataFileStatus file_status(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    DataFileStatus status;
    status.exists = true;
    status.size = static_cast<std::uint64_t>(info.st_size);
    // Tested before the cast, since a negative time would turn into a huge unsigned number; such a
    // file keeps modified_ns at 0.
    if (info.st_mtim.tv_sec >= 0) {
        // The seconds are widened before multiplying, so the product cannot overflow 64 bits. 1
        // second and 5 nanoseconds give 1000000005.
        status.modified_ns = static_cast<unsigned __int128>(info.st_mtim.tv_sec) * 1'000'000'000u +
                             static_cast<unsigned __int128>(info.st_mtim.tv_nsec);
    }
    return status;
}

}  // namespace

StationInfo station_info_from(const std::optional<operational::StationInfo>& station_row,
                              const std::optional<nlohmann::json>& identity,
                              const std::optional<nlohmann::json>& identity_file) {
    // Decides each field separately: the uuid may come from the identity while the name comes from
    // the row.
    auto pick = [&](const char* identity_key, std::optional<std::string> from_row) {
        if (auto text = identity_text(identity, identity_key)) return text;
        return non_blank(std::move(from_row));
    };
    StationInfo info;
    info.station_uuid =
        pick("station_uuid", station_row ? std::optional(station_row->uuid) : std::nullopt);
    info.station_number = pick("station_number", station_row ? station_row->number : std::nullopt);
    info.station_name = pick("station_name", station_row ? station_row->name : std::nullopt);
    info.last_sync_time = identity_text(identity, "last_sync_time");
    // Read from the identity file, not from `identity` like the field above; a caller that leaves
    // out the third argument gets none.
    info.sync_received_time = identity_text(identity_file, "received_at");
    // The name plays no part: a station without one can still be registered.
    info.registered = info.station_uuid && info.station_number;
    return info;
}

common::Result<StationInfo> load_station_info(const ProductionServices& services) {
    // The persisted store is checked before the database, so with both missing the caller sees
    // kNoPersisted.
    if (!services.station || !services.station->persisted()) return common::fail(kNoPersisted);
    if (!services.station->database()) return common::fail(kNoOperational);
    auto row = operational::get_station_info(*services.station->database());
    if (!row) return std::unexpected(row.error());
    const auto& persisted = *services.station->persisted();
    // `*row` can itself be empty when there is no station record; that is no error, and the
    // identity alone then fills the fields.
    return station_info_from(*row, persisted::load_identity(persisted),
                             persisted::load_identity_file(persisted));
}

// The id, number and weight of the box are taken only while there is a current box. The other
// counters, unitsInBox included, are copied either way.
NativeCounters native_counters(const operational::Counters& counters) {
    NativeCounters c;
    c.lastPackNumber = counters.last_pack_number;
    c.lastBoxNumber = counters.last_box_number;
    c.totalUnits = counters.total_units;
    c.totalBoxes = counters.total_boxes;
    c.boxesInPallet = counters.boxes_in_pallet;
    c.unitsInBox = counters.units_in_box;
    if (counters.current_box) {
        c.currentBoxId = counters.current_box->id;
        c.currentBoxNumber = counters.current_box->number;
        // A non-finite sum from a bad row reads as no weight.
        c.boxNetWeight = std::isfinite(counters.box_net_weight) ? counters.box_net_weight : 0;
    }
    return c;
}

// product_id is passed to the query as it is, even when empty, and returned beside the counters so
// the caller can tell whose they are.
common::Result<ProductCounters> load_counters(const ProductionServices& services,
                                              std::optional<std::int64_t> product_id) {
    if (!services.station || !services.station->database()) return common::fail(kNoOperational);
    auto row = operational::get_latest_counters(*services.station->database(), product_id);
    if (!row) return std::unexpected(row.error());
    return ProductCounters{product_id, native_counters(*row)};
}

// The id and name are required and the id is checked first, so a row lacking both reports the id.
// The weight is not required.
common::Result<NativeContainer> parse_container(const nlohmann::json& row) {
    auto id = json_i64(member(row, "id"));
    if (!id) return common::fail("container row has no integer id");
    auto name = json_text(member(row, "name"));
    if (!name) return common::fail("container row has no string name");
    return NativeContainer{*id, *name, json_f64(member(row, "weight"), 0)};
}

// The order of the three entries is fixed, and comparing two results with == shows whether a file
// appeared, vanished or changed in size or time. A missing file is an entry, not an error.
common::Result<DataFilesStatus> data_files_status(const ProductionServices& services) {
    if (!services.station || !services.station->persisted()) return common::fail(kNoPersisted);
    const auto& dir = services.station->data_dir();
    return DataFilesStatus{file_status(dir / "client_data.db"),
                           file_status(dir / "client_data.db-wal"),
                           file_status(dir / "printer-config.json")};
}

// "type" is consulted only when "connection" gives no text. A kind not handled below shows the
// same dash as no kind at all.
std::string printer_endpoint_text(const nlohmann::json& printer) {
    auto connection = json_text(member(printer, "connection"));
    if (!connection) connection = json_text(member(printer, "type"));
    if (!connection) return "—";
    if (*connection == "tcp") {
        return "tcp:" + json_text(member(printer, "ip")).value_or("?") + ":" +
               std::to_string(json_i64(member(printer, "port")).value_or(9100));
    }
    if (*connection == "serial") {
        return "serial:" + json_text(member(printer, "serialPort")).value_or("?");
    }
    if (*connection == "windows_driver") {
        return "spooler:" + json_text(member(printer, "driverName")).value_or("?");
    }
    return "—";
}

}  // namespace native_ui
