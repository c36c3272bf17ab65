/*
 * Turns the pack and print error tables, together with the station identity, into one JSON payload
 * and writes it to disk as a data export. Data flows one way: a SELECT becomes JSON rows, each
 * pack row becomes a label record filed under printed or deleted, and the finished payload is
 * serialized to text before the target path is touched. Building and writing are separate steps,
 * so a caller can hold the text and its counts and write later. No state is kept between calls,
 * and the first failing step ends the export with its error.
 */
#include "core/transfer/data_export.h"

#include "core/common/text.h"
#include "core/common/uuid.h"

#include "core/operational/database.h"
#include "core/persisted/identity.h"
#include "core/transfer/exchange_file.h"
#include "core/transfer/texts.h"

#include <openssl/evp.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace transfer {
namespace {

using sqlite::Value;

// A missing key and a stored null look the same to callers. Using find matters because operator[]
// on a const JSON object must not be given an absent key.
json::Json member_or_null(const json::Json& row, const char* key) {
    auto it = row.find(key);
    return it == row.end() ? json::Json(nullptr) : *it;
}

std::string base64(const sqlite::Blob& blob) {
    // Four characters per started group of three bytes: 4 bytes give 4 * ((4 + 2) / 3) = 8. The
    // encoder also writes a closing NUL, which lands on the string's own terminator, so it needs
    // no extra room here.
    std::string out(4 * ((blob.bytes.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), blob.bytes.data(),
                            static_cast<int>(blob.bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace

json::OrderedJson sql_value_to_json_text(const Value& value) {
    if (auto* i = std::get_if<std::int64_t>(&value)) return *i;
    if (auto* d = std::get_if<double>(&value)) {
        // JSON has no notation for infinity or NaN.
        return std::isfinite(*d) ? json::OrderedJson(*d) : json::OrderedJson(nullptr);
    }
    // Replacing ill-formed bytes here matters later, because dump throws on a string that is not
    // valid UTF-8.
    if (auto* s = std::get_if<std::string>(&value)) return common::utf8_lossy(*s);
    if (auto* b = std::get_if<sqlite::Blob>(&value)) return base64(*b);
    return nullptr;
}

common::Result<std::vector<json::OrderedJson>> query_rows_as_json(sqlite::Connection& conn,
                                                                  std::string_view sql) {
    auto stmt = conn.prepare(sql);
    if (!stmt) return common::fail("failed to prepare report query", stmt.error());
    // SQLite treats an unbound parameter as NULL, so without this check such a statement would run
    // and quietly return the wrong rows.
    if (stmt->parameter_count() != 0) {
        return common::fail(
            "failed to execute report query",
            "statement expects " + std::to_string(stmt->parameter_count()) + " parameters");
    }
    std::vector<json::OrderedJson> rows;
    while (true) {
        auto more = stmt->step();
        if (!more) {
            // A step error on the first row is the execution failing; later ones are reads.
            return common::fail(
                rows.empty() ? "failed to execute report query" : "failed to read report rows",
                more.error());
        }
        if (!*more) break;
        json::OrderedJson row = json::OrderedJson::object();
        for (int i = 0; i < stmt->column_count(); ++i) {
            // Members are keyed by column name, so if a query yields the same name twice, the
            // later column's value replaces the earlier one.
            row[stmt->column_name(i)] = sql_value_to_json_text(stmt->column_value(i));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<std::int64_t> weight_grams(const json::Json& kilograms) {
    double kg = 0;
    if (kilograms.is_number()) {
        kg = kilograms.get<double>();
    } else if (kilograms.is_string()) {
        std::string_view text = kilograms.get_ref<const std::string&>();
        // from_chars does not accept a leading plus sign, so one is dropped first.
        if (!text.empty() && text.front() == '+') text.remove_prefix(1);
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), kg);
        // The whole text must be used up: "1.5" passes, while "1.5 kg", " 1.5" and a number too
        // large for a double give no weight.
        if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    // For example, 0.0625 kg is 62.5 and becomes 63 g; -0.0625 kg becomes -63 g.
    double grams = std::round(kg * 1000.0);
    // NaN fails both range comparisons below and would reach the integer cast, which is undefined
    // for it.
    if (std::isnan(grams)) return 0;
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    // As a double this limit is 2^63, one above the largest 64-bit integer, so the comparison must
    // include equality to keep the cast in range.
    if (grams >= 9223372036854775807.0) return kMax;
    if (grams <= -9223372036854775808.0) return kMin;
    return static_cast<std::int64_t>(grams);
}

std::string station_text(const std::optional<json::Json>& identity) {
    if (identity && identity->is_object()) {
        auto it = identity->find("station_uuid");
        if (it != identity->end() && it->is_string()) return it->get<std::string>();
    }
    return "nostation";
}

json::Json label_record(std::string_view station, const json::Json& row) {
    json::Json id = member_or_null(row, "id");
    std::int64_t pack_id = id.is_number_integer() ? id.get<std::int64_t>() : 0;
    // is_number_integer is also true for unsigned values, and one above the signed maximum would
    // turn negative when read as signed. It gets id 0, like an id that is not an integer.
    if (id.is_number_unsigned() && id.get<std::uint64_t>() > 9223372036854775807ULL) pack_id = 0;
    // A weight that cannot be read becomes null, which keeps it distinct from a real weight of 0
    // g.
    auto grams = [&](const char* key) -> json::Json {
        auto g = weight_grams(member_or_null(row, key));
        return g ? json::Json(*g) : json::Json(nullptr);
    };
    json::Json user = member_or_null(row, "operator_name");
    json::Json record = json::Json::object();
    record["unique_id"] = std::string(station) + "-pack-" + std::to_string(pack_id);
    record["pack_id"] = pack_id;
    record["product_id"] = member_or_null(row, "nomenclature_id");
    record["user_name"] = user.is_null() ? json::Json("") : user;
    record["pack_name"] = member_or_null(row, "number");
    record["printed_at"] = member_or_null(row, "created_at");
    record["weight_netto_grams"] = grams("weight_netto");
    record["weight_brutto_grams"] = grams("weight_brutto");
    record["batch"] = member_or_null(row, "batch");
    record["production_date"] = member_or_null(row, "production_date");
    record["expiration_date"] = member_or_null(row, "expiration_date");
    record["barcode"] = member_or_null(row, "barcode_value");
    record["deleted_at"] = member_or_null(row, "deleted_at");
    return record;
}

bool pack_counts_as_deleted(const json::Json& row) {
    json::Json status = member_or_null(row, "status");
    if (status.is_string()) {
        std::string s = status.get<std::string>();
        // Only ASCII letters are folded, so the result does not depend on the locale.
        for (char& c : s) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        if (s == "deleted") return true;
    }
    // Any non-null value counts here, even an empty string, and it decides whatever the status
    // says.
    return !member_or_null(row, "deleted_at").is_null();
}

common::Result<json::Json> export_operational_data(const persisted::PersistedState& state) {
    auto conn = operational::open_operational_db(state.data_dir());
    if (!conn) return std::unexpected(conn.error());
    auto packs = query_rows_as_json(*conn, "SELECT * FROM pack ORDER BY id");
    if (!packs) return std::unexpected(packs.error());
    auto errors = query_rows_as_json(*conn, "SELECT * FROM print_errors ORDER BY id");
    if (!errors) return std::unexpected(errors.error());

    std::optional<json::Json> identity = persisted::load_identity(state);
    const std::string station = station_text(identity);

    json::Json printed = json::Json::array();
    json::Json deleted = json::Json::array();
    for (const auto& ordered : *packs) {
        // The rows arrive in column order, but label_record and member_or_null take the plain JSON
        // type, so each row is converted first.
        json::Json row(ordered);
        (pack_counts_as_deleted(row) ? deleted : printed).push_back(label_record(station, row));
    }
    json::Json logs = json::Json::array();
    for (const auto& ordered : *errors) {
        json::Json row(ordered);
        // Every inner pair begins with a string, which makes the JSON library build an object from
        // this list and not an array of arrays.
        logs.push_back({{"event_uid", member_or_null(row, "event_uid")},
                        {"level", member_or_null(row, "level")},
                        {"message", member_or_null(row, "message")},
                        {"timestamp", member_or_null(row, "created_at")}});
    }

    json::Json payload = json::Json::object();
    payload["deleted_labels"] = std::move(deleted);
    payload["generated_at"] = current_timestamp_text();
    payload["logs"] = std::move(logs);
    payload["printed_labels"] = std::move(printed);
    // Each call draws a new id, so two exports of unchanged data still differ.
    auto report_id = common::new_uuid_v4();
    if (!report_id) return std::unexpected(report_id.error());
    payload["report_id"] = std::move(*report_id);
    payload["station_identity"] = identity ? *identity : json::Json(nullptr);
    json::Json uuid = nullptr;
    // The value is copied whatever its type, whereas station_text accepts only a string: a numeric
    // uuid appears here as it is while the label ids use "nostation". Testing contains first keeps
    // operator[] from adding a null member to the identity.
    if (identity && identity->is_object() && identity->contains("station_uuid")) {
        uuid = (*identity)["station_uuid"];
    }
    payload["station_uuid"] = std::move(uuid);
    return payload;
}

common::Result<DataExportText> data_export_text(const persisted::PersistedState& state) {
    auto payload = export_operational_data(state);
    if (!payload) return std::unexpected(payload.error());
    DataExportText built;
    try {
        // Text from the identity has not passed through utf8_lossy here, so dump can still throw;
        // the exception is turned into an ordinary error result.
        built.text = payload->dump(2);
    } catch (const json::Json::exception& e) {
        return common::fail("failed to serialize data export", e.what());
    }
    built.printed_count = (*payload)["printed_labels"].size();
    built.deleted_count = (*payload)["deleted_labels"].size();
    return built;
}

common::Result<DataExport> write_data_export(const DataExportText& built,
                                             const std::filesystem::path& path,
                                             const std::function<bool()>& stopping) {
    if (auto written = write_exchange_file(path, built.text, stopping); !written) {
        return std::unexpected(written.error());
    }
    return DataExport{path, built.printed_count, built.deleted_count};
}

common::Result<DataExport> export_data_file(const persisted::PersistedState& state,
                                            const std::filesystem::path& path,
                                            const std::function<bool()>& stopping) {
    // Checked first so that a wrong file name fails before the database is opened. `stopping`
    // reaches only the write, so building the payload is not interrupted by it.
    if (auto ext = check_file_extension(path, {"mkr"}); !ext) return std::unexpected(ext.error());
    auto built = data_export_text(state);
    if (!built) return std::unexpected(built.error());
    return write_data_export(*built, path, stopping);
}

std::string default_export_file_name(const std::optional<json::Json>& identity,
                                     std::chrono::system_clock::time_point now) {
    std::string number = "00";
    if (identity && identity->is_object()) {
        auto it = identity->find("station_number");
        if (it != identity->end()) {
            // An empty string keeps the "00" default. Numbers are not padded: 7 gives "7", not
            // "07".
            if (it->is_string() && !it->get_ref<const std::string&>().empty()) {
                number = it->get<std::string>();
            } else if (it->is_number()) {
                number = it->dump();
            }
        }
    }
    // Flooring to whole days, unlike truncation, also gives the right date for times before 1970.
    // With no station number, 5 March 2024 gives "report_00_20240305.mkr".
    std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(now)};
    char date[16];
    std::snprintf(date, sizeof date, "%04d%02u%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return "report_" + number + "_" + date + ".mkr";
}

}  // namespace transfer
