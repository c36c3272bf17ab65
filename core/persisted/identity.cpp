/*
 * Finds the station's identity in two places, taking the first that yields one: the station row of
 * the database, then the JSON file. A problem on the database side counts as "nothing there" and
 * leads on to the file, so callers see an identity or none, not an error. The two sources are not
 * merged: a usable row answers alone, even where its name or server address is empty.
 */
#include "core/persisted/identity.h"

#include "core/persisted/json_files.h"
#include "core/sqlite/connection.h"

#include <filesystem>
#include <system_error>

namespace persisted {
namespace {

using sqlite::ColumnType;

// Null turns into an empty text, so a missing name and an empty one look the same to callers.
std::string text_or_empty(const sqlite::Statement& row, int index) {
    return row.column_type(index) == ColumnType::Null ? std::string() : row.column_text(index);
}

// 5 gives "05"; 123 and -5 stay as they are (at least two characters).
std::string station_number_text(std::int64_t n) {
    // Counts characters, not digits: 0 gives "00", 7 gives "07", and -5 already has two
    // characters.
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
}

std::optional<json::Json> identity_from_database(const PersistedState& state) {
    std::filesystem::path path = state.file("client_data.db");
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    auto conn = sqlite::Connection::open(path, sqlite::OpenMode::ReadOnly);
    if (!conn) return std::nullopt;
    auto row =
        conn->prepare("SELECT uuid, number, name, server_url, last_sync_time FROM station LIMIT 1");
    if (!row) return std::nullopt;
    auto found = row->step();
    if (!found || !*found) return std::nullopt;

    // SQLite columns can hold values of other types than declared, so each type is checked before
    // its value is taken. A row without a text uuid identifies no station and is passed over
    // whole.
    if (row->column_type(0) != ColumnType::Text) return std::nullopt;
    ColumnType number = row->column_type(1);
    if (number != ColumnType::Integer && number != ColumnType::Null) return std::nullopt;
    for (int i = 2; i < 5; ++i) {
        ColumnType t = row->column_type(i);
        if (t != ColumnType::Text && t != ColumnType::Null) return std::nullopt;
    }
    json::Json identity = json::Json::object();
    identity["station_uuid"] = row->column_text(0);
    // A null number reads "00", the same text as a stored 0.
    identity["station_number"] =
        number == ColumnType::Null ? "00" : station_number_text(row->column_int64(1));
    identity["station_name"] = text_or_empty(*row, 2);
    identity["server_url"] = text_or_empty(*row, 3);
    identity["last_sync_time"] = text_or_empty(*row, 4);
    return identity;
}

}  // namespace

std::optional<json::Json> load_identity(const PersistedState& state) {
    if (auto identity = identity_from_database(state)) return identity;
    return load_identity_file(state);
}

std::optional<json::Json> load_identity_file(const PersistedState& state) {
    auto stored = read_json_file(state.file(kIdentityFile));
    // Three layers are unwrapped in turn: the read succeeded, the file was there, and its document
    // is an object.
    if (stored && *stored && (*stored)->is_object()) return std::move(**stored);
    return std::nullopt;
}

common::Status write_identity_file(const PersistedState& state, const json::Json& identity) {
    if (!identity.is_object()) return common::fail("identity must be a JSON object");
    return write_json_atomic(state.file(kIdentityFile), identity);
}

}  // namespace persisted
