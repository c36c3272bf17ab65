#include "core/operational/database.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace operational {
namespace {

// Text columns may hold bytes written by older tools; JSON needs valid UTF-8. Each maximal
// ill-formed subsequence becomes one U+FFFD, the usual lossy decoding.
std::string utf8_lossy(std::string_view in) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        size_t need = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            out.append(kReplacement);
            ++i;
            continue;
        }
        size_t j = i + 1;
        for (size_t k = 0; k < need; ++k, ++j) {
            if (j >= in.size()) break;
            auto c = static_cast<unsigned char>(in[j]);
            if (c < lo || c > hi) break;
            lo = 0x80;
            hi = 0xBF;
        }
        if (j - i == need + 1) {
            out.append(in.substr(i, need + 1));
        } else {
            out.append(kReplacement);
        }
        i = j;
    }
    return out;
}

}  // namespace

json::Json column_json(const sqlite::Statement& stmt, int index) {
    switch (stmt.column_type(index)) {
        case sqlite::ColumnType::Integer:
            return stmt.column_int64(index);
        case sqlite::ColumnType::Real: {
            double v = stmt.column_double(index);
            return std::isfinite(v) ? json::Json(v) : json::Json(nullptr);
        }
        case sqlite::ColumnType::Text:
            return utf8_lossy(stmt.column_text(index));
        case sqlite::ColumnType::Blob: {
            json::Json bytes = json::Json::array();
            for (std::uint8_t b : stmt.column_blob(index).bytes) bytes.push_back(b);
            return bytes;
        }
        case sqlite::ColumnType::Null:
            break;
    }
    return nullptr;
}

common::Result<std::vector<json::Json>> query_json_rows(sqlite::Connection& conn,
                                                        std::string_view sql,
                                                        const std::vector<sqlite::Value>& params) {
    auto stmt = conn.prepare_cached(sql);
    if (!stmt) return std::unexpected(sql_context_error("prepare JSON query", stmt.error()));

    std::vector<std::string> names;
    for (int i = 0; i < (*stmt)->column_count(); ++i) names.push_back((*stmt)->column_name(i));

    if (auto s = (*stmt)->bind_all(params); !s) {
        return std::unexpected(sql_context_error("execute JSON query", s.error()));
    }
    std::vector<json::Json> rows;
    while (true) {
        auto more = (*stmt)->step();
        if (!more) return std::unexpected(sql_context_error("advance JSON query", more.error()));
        if (!*more) break;
        json::Json row = json::Json::object();
        for (int i = 0; i < static_cast<int>(names.size()); ++i) {
            row[names[static_cast<size_t>(i)]] = column_json(**stmt, i);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace operational
