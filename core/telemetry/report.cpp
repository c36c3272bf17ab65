/*
 * Turns database rows newer than a cursor into one JSON report and works out the cursor that
 * follows it. build_production_report runs three bounded queries through query_rows, shapes the
 * rows into arrays and moves a copy of the cursor along as it goes. It writes nothing: the caller
 * saves the returned cursor with write_report_cursor once the report has been handed over, and
 * saving it earlier would skip rows if the handover failed. The bounded read and the atomic write
 * at the end serve the cursor file and are used for outbox files too.
 */
#include "core/telemetry/report.h"

#include "core/common/uuid.h"

#include "core/operational/database.h"
#include "core/persisted/identity.h"
#include "core/telemetry/text.h"
#include "core/transfer/data_export.h"
#include "core/transfer/texts.h"
#include "platform/fs/fs.h"

#include <fstream>
#include <system_error>

namespace telemetry {
namespace {

namespace stdfs = std::filesystem;
using sqlite::ColumnType;
using sqlite::Statement;
using sqlite::Value;

// Column positions matter: query_pack_rows names its required columns by index, so 0, 1, 3 and 7
// must stay id, number, nomenclature_id and status. The trailing space separates the table name
// from the WHERE clause appended later.
constexpr std::string_view kPackColumns =
    "SELECT id, number, created_at, nomenclature_id, weight_netto, weight_brutto, barcode_value, "
    "status, production_date, expiration_date, batch, operator_name, deleted_at FROM pack ";

// Error prefixes for the stages of query_rows: prepare for compiling the SQL, query for binding
// and the first step, read for later steps and for converting a row.
struct QueryTexts {
    const char* prepare;
    const char* query;
    const char* read;
};
constexpr QueryTexts kPackTexts = {"failed to prepare telemetry pack query",
                                   "failed to query telemetry packs",
                                   "failed to read telemetry packs"};
constexpr QueryTexts kLogTexts = {"failed to prepare telemetry log query",
                                  "failed to query telemetry logs",
                                  "failed to read telemetry logs"};

// One row as an object keyed by column name. Columns in `required` must hold a value.
common::Result<json::Json> read_row(const Statement& stmt, std::initializer_list<int> required) {
    json::Json row = json::Json::object();
    for (int i = 0; i < stmt.column_count(); ++i) {
        // Columns outside the required list may be NULL and still get a key in the object, so
        // later lookups by column name find each selected column.
        for (int r : required) {
            if (r == i && stmt.column_type(i) == ColumnType::Null) {
                return common::fail("column " + stmt.column_name(i) + " is NULL");
            }
        }
        row[stmt.column_name(i)] =
            json::Json(transfer::sql_value_to_json_text(stmt.column_value(i)));
    }
    return row;
}

common::Result<std::vector<json::Json>> query_rows(sqlite::Connection& conn, std::string_view sql,
                                                   std::span<const Value> params,
                                                   const QueryTexts& texts,
                                                   std::initializer_list<int> required) {
    auto stmt = conn.prepare(sql);
    if (!stmt) return common::fail(texts.prepare, stmt.error());
    if (auto bound = stmt->bind_all(params); !bound)
        return common::fail(texts.query, bound.error());
    std::vector<json::Json> rows;
    while (true) {
        auto more = stmt->step();
        // SQLite does its work on stepping, so a failure before the first row means the query
        // could not run, while a later one means reading broke off. Rows already collected are
        // dropped in both cases.
        if (!more) return common::fail(rows.empty() ? texts.query : texts.read, more.error());
        if (!*more) break;
        auto row = read_row(*stmt, required);
        if (!row) return common::fail(texts.read, row.error());
        rows.push_back(std::move(*row));
    }
    return rows;
}

common::Result<std::vector<json::Json>> query_pack_rows(sqlite::Connection& conn,
                                                        std::string_view where,
                                                        std::span<const Value> params) {
    // id, number, nomenclature_id and status are never NULL in a pack row.
    return query_rows(conn, std::string(kPackColumns) + std::string(where), params, kPackTexts,
                      {0, 1, 3, 7});
}

}  // namespace

// The ordered JSON type keeps the keys in the order they are inserted, so the assignments below
// fix the layout of the file.
std::string ReportCursor::serialize() const {
    json::OrderedJson j = json::OrderedJson::object();
    j["lastPackId"] = lastPackId;
    j["lastErrorId"] = lastErrorId;
    j["lastDeletedAt"] = lastDeletedAt;
    j["lastDeletedId"] = lastDeletedId;
    return j.dump();
}

// Strict on purpose of the result: a missing or mistyped field is an error and not a zero, because
// a field silently reset to 0 would select rows that were already reported.
common::Result<ReportCursor> ReportCursor::deserialize(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed) return std::unexpected(parsed.error());
    if (!parsed->is_object()) return common::fail("report cursor must be an object");
    ReportCursor cursor;
    // Pairs each key with the address of its member, so the three integers share one set of
    // checks.
    for (auto [key, field] : {std::pair{"lastPackId", &cursor.lastPackId},
                              std::pair{"lastErrorId", &cursor.lastErrorId},
                              std::pair{"lastDeletedId", &cursor.lastDeletedId}}) {
        auto it = parsed->find(key);
        if (it == parsed->end()) return common::fail(std::string("missing field `") + key + "`");
        // A value such as 5.0 is refused because it is not stored as an integer. Unsigned values
        // above INT64_MAX are refused because converting them would yield a negative id.
        if (!it->is_number_integer() ||
            (it->is_number_unsigned() && it->get<std::uint64_t>() > INT64_MAX)) {
            return common::fail(std::string("`") + key + "` must be a 64-bit integer");
        }
        *field = it->get<std::int64_t>();
    }
    auto deleted_at = parsed->find("lastDeletedAt");
    if (deleted_at == parsed->end()) return common::fail("missing field `lastDeletedAt`");
    if (!deleted_at->is_string()) return common::fail("`lastDeletedAt` must be a text");
    cursor.lastDeletedAt = deleted_at->get<std::string>();
    return cursor;
}

common::Result<ReportCursor> read_report_cursor(const stdfs::path& path) {
    std::error_code ec;
    // A first run has no file, and the zero cursor then selects from the lowest id. A file that
    // exists but does not parse is an error instead, so damage does not restart reporting from the
    // beginning.
    if (!stdfs::exists(path, ec)) return ReportCursor{};
    auto bytes = read_file_limited(path, kCursorFileLimit);
    if (!bytes) return std::unexpected(bytes.error());
    auto cursor = ReportCursor::deserialize(*bytes);
    if (!cursor) {
        return common::fail("failed to parse report cursor " + transfer::display_text(path),
                            cursor.error());
    }
    return cursor;
}

common::Status write_report_cursor(const stdfs::path& path, const ReportCursor& cursor) {
    return write_file_atomically(path, cursor.serialize());
}

common::Result<ProductionReport> build_production_report(const persisted::PersistedState& state,
                                                         const ReportCursor& cursor) {
    auto conn = operational::open_operational_db(state.data_dir());
    if (!conn) return std::unexpected(conn.error());

    // The limit applies to rows read, not to labels sent: rows with status "Deleted" take up part
    // of the 2,000.
    const Value new_params[] = {cursor.lastPackId, kMaxReportPacks};
    auto fresh = query_pack_rows(*conn, "WHERE id > ?1 ORDER BY id LIMIT ?2", new_params);
    if (!fresh) return std::unexpected(fresh.error());
    // Deletions follow their own position, a pair of time and id, because a pack can be deleted
    // long after its id was reported. The id separates packs deleted at the same time: after a
    // cursor of time T and id 7, a row with time T and id 9 is taken and one with id 5 is not. The
    // ORDER BY must match this pair, or a cut at the limit would leave rows behind the cursor.
    const Value deleted_params[] = {cursor.lastDeletedAt, cursor.lastDeletedId, kMaxReportPacks};
    auto deleted =
        query_pack_rows(*conn,
                        "WHERE deleted_at IS NOT NULL AND (deleted_at > ?1 OR "
                        "(deleted_at = ?1 AND id > ?2)) ORDER BY deleted_at, id LIMIT ?3",
                        deleted_params);
    if (!deleted) return std::unexpected(deleted.error());
    const Value log_params[] = {cursor.lastErrorId, kMaxReportLogs};
    // All five columns are required, so one NULL among the selected rows fails the build.
    auto logs = query_rows(*conn,
                           "SELECT id, event_uid, level, message, created_at FROM print_errors "
                           "WHERE id > ?1 ORDER BY id LIMIT ?2",
                           log_params, kLogTexts, {0, 1, 2, 3, 4});
    if (!logs) return std::unexpected(logs.error());

    std::optional<json::Json> identity = persisted::load_identity(state);
    const std::string station = transfer::station_text(identity);

    ProductionReport out;
    // Starting from the old cursor means that a query without rows leaves its part of the position
    // unchanged.
    out.cursor = cursor;
    json::Json printed = json::Json::array();
    for (const json::Json& row : *fresh) {
        // A pack already deleted is left out of the printed labels, but the cursor still moves
        // past it. For ids 11, 12 and 13 with 12 deleted, two labels go out and lastPackId becomes
        // 13; without that step a run of deleted packs filling the limit would be read again each
        // time.
        if (row["status"] != "Deleted") printed.push_back(transfer::label_record(station, row));
        out.cursor.lastPackId = row["id"].get<std::int64_t>();
    }
    json::Json deleted_labels = json::Json::array();
    for (const json::Json& row : *deleted) {
        deleted_labels.push_back(transfer::label_record(station, row));
        out.cursor.lastDeletedAt =
            row["deleted_at"].is_string() ? row["deleted_at"].get<std::string>() : "";
        // Both halves of the pair come from the same row; since rows arrive in pair order, the
        // last assignment leaves the highest position.
        out.cursor.lastDeletedId = row["id"].get<std::int64_t>();
    }
    json::Json log_entries = json::Json::array();
    for (const json::Json& row : *logs) {
        log_entries.push_back({{"event_uid", row["event_uid"]},
                               {"level", row["level"]},
                               {"message", row["message"]},
                               {"timestamp", row["created_at"]}});
        // Rows are sorted by id, so the last one sets the cursor: 500 rows starting at id 41
        // without gaps leave it at 540.
        out.cursor.lastErrorId = row["id"].get<std::int64_t>();
    }
    // The counts must be taken before the arrays are moved into the report below, as a moved-from
    // array no longer holds its entries.
    out.printed = printed.size();
    out.deleted = deleted_labels.size();
    out.logs = log_entries.size();

    json::Json report = json::Json::object();
    report["deleted_labels"] = std::move(deleted_labels);
    report["generated_at"] = now_timestamp();
    report["logs"] = std::move(log_entries);
    report["printed_labels"] = std::move(printed);
    // Each build gets a new id, even when the cursor and the rows are the same as before. A
    // spooled report keeps the id it was built with, because its file holds the finished text.
    auto report_id = common::new_uuid_v4();
    if (!report_id) return std::unexpected(report_id.error());
    report["report_id"] = std::move(*report_id);
    report["station_identity"] = identity ? *identity : json::Json(nullptr);
    // The key is present in every report and is null when there is no identity, when the identity
    // is not an object or when it lacks the member.
    json::Json uuid = nullptr;
    if (identity && identity->is_object() && identity->contains("station_uuid")) {
        uuid = (*identity)["station_uuid"];
    }
    report["station_uuid"] = std::move(uuid);
    out.report = std::move(report);
    return out;
}

common::Status write_file_atomically(const stdfs::path& path, std::string_view bytes) {
    return platform::fs::write_file_atomic(path, bytes);
}

// Checks the size twice: first from the file's metadata, which refuses a large file without
// reading it, then on the bytes actually read.
common::Result<std::string> read_file_limited(const stdfs::path& path, std::uint64_t limit) {
    const std::string shown = transfer::display_text(path);
    std::error_code ec;
    std::uint64_t size = stdfs::file_size(path, ec);
    if (ec) return common::fail("failed to inspect " + shown, ec.message());
    const std::string too_big = shown + " exceeds the " + std::to_string(limit) + "-byte limit";
    if (size > limit) return common::fail(too_big);
    std::ifstream in(path, std::ios::binary);
    if (!in) return common::fail("failed to read " + shown, "cannot open the file");
    // Never more than the limit plus one byte, whatever the file has grown to meanwhile.
    std::string out;
    char buf[65536];
    while (out.size() <= limit) {
        // Asking for one byte beyond the limit is what reveals a file that is too long. With a
        // limit of 65,536 the first read takes 65,536 bytes and the second asks for 1: if it
        // arrives the size is 65,537 and the file is refused, if not the end of the file is
        // reached and the content is accepted.
        auto want = std::min<std::uint64_t>(sizeof buf, limit + 1 - out.size());
        in.read(buf, static_cast<std::streamsize>(want));
        // The last read usually comes up short and sets the end-of-file flag while still
        // delivering bytes, so they are appended before the flags are looked at.
        out.append(buf, static_cast<std::size_t>(in.gcount()));
        if (in.bad()) return common::fail("failed to read " + shown, "read error");
        if (in.eof()) break;
    }
    if (out.size() > limit) return common::fail(too_big);
    return out;
}

}  // namespace telemetry
