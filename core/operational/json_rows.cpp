/*
 * Runs a query and turns its rows into JSON. query_table_rows reads the whole result into memory
 * as name and value pairs in column order, value_json maps one cell, row_json makes an object of
 * one row, and query_json_rows chains them. An error at any step is returned in place of the rows
 * read before it.
 */
#include "core/operational/database.h"

#include "core/common/text.h"

#include <cmath>
#include <cstdint>
#include <expected>
#include <string>

namespace operational {

// Searches from the last column back, so of two columns with one name the later is found, the same
// one that row_json keeps when it assigns both. The pointer leads into this row and lives no
// longer than its columns.
const sqlite::Value* TableRow::find(std::string_view name) const {
    for (auto it = columns.rbegin(); it != columns.rend(); ++it) {
        if (it->first == name) return &it->second;
    }
    return nullptr;
}

// Nothing is converted: a text '5' or a real 5.0 gives none, just as a NULL or an absent column
// does.
std::optional<std::int64_t> TableRow::integer(std::string_view name) const {
    const sqlite::Value* v = find(name);
    if (v == nullptr) return std::nullopt;
    if (const auto* i = std::get_if<std::int64_t>(v)) return *i;
    return std::nullopt;
}

json::Json value_json(const sqlite::Value& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
    if (const auto* d = std::get_if<double>(&value)) {
        // JSON has no NaN or infinity, so these become null.
        return std::isfinite(*d) ? json::Json(*d) : json::Json(nullptr);
    }
    if (const auto* t = std::get_if<std::string>(&value)) {
        // Text columns may hold bytes written by older tools; JSON needs valid UTF-8.
        return common::utf8_lossy(*t);
    }
    if (const auto* b = std::get_if<sqlite::Blob>(&value)) {
        // A blob becomes an array of numbers: the bytes 01 FF give [1, 255].
        json::Json bytes = json::Json::array();
        for (std::uint8_t byte : b->bytes) bytes.push_back(byte);
        return bytes;
    }
    return nullptr;
}

json::Json row_json(const TableRow& row) {
    json::Json out = json::Json::object();
    for (const auto& [name, value] : row.columns) out[name] = value_json(value);
    return out;
}

// No rows give an empty array, not null.
json::Json rows_json(const std::vector<TableRow>& rows) {
    json::Json out = json::Json::array();
    for (const TableRow& row : rows) out.push_back(row_json(row));
    return out;
}

json::Json optional_row_json(const std::optional<TableRow>& row) {
    return row ? row_json(*row) : json::Json(nullptr);
}

// The statement must stand on a row; `index` counts from 0.
json::Json column_json(const sqlite::Statement& stmt, int index) {
    return value_json(stmt.column_value(index));
}

common::Result<std::vector<TableRow>> query_table_rows(sqlite::Connection& conn,
                                                       std::string_view sql,
                                                       const std::vector<sqlite::Value>& params) {
    auto stmt = conn.prepare_cached(sql);
    if (!stmt) return std::unexpected(sql_context_error("prepare JSON query", stmt.error()));

    std::vector<std::string> names;
    // The names are the same for every row, so they are read once, before the first step.
    for (int i = 0; i < (*stmt)->column_count(); ++i) names.push_back((*stmt)->column_name(i));

    if (auto s = (*stmt)->bind_all(params); !s) {
        return std::unexpected(sql_context_error("execute JSON query", s.error()));
    }
    std::vector<TableRow> rows;
    while (true) {
        auto more = (*stmt)->step();
        if (!more) return std::unexpected(sql_context_error("advance JSON query", more.error()));
        // A false step is the end of the result, not a failure.
        if (!*more) break;
        TableRow row;
        row.columns.reserve(names.size());
        for (int i = 0; i < static_cast<int>(names.size()); ++i) {
            row.columns.emplace_back(names[static_cast<size_t>(i)], (*stmt)->column_value(i));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

common::Result<std::vector<json::Json>> query_json_rows(sqlite::Connection& conn,
                                                        std::string_view sql,
                                                        const std::vector<sqlite::Value>& params) {
    auto rows = query_table_rows(conn, sql, params);
    if (!rows) return std::unexpected(rows.error());
    std::vector<json::Json> out;
    out.reserve(rows->size());
    for (const TableRow& row : *rows) out.push_back(row_json(row));
    return out;
}

}  // namespace operational
