/*
 * Validates a pushed job completely, then stores it with a single INSERT OR REPLACE. The small
 * readers turn loosely typed members into strict values or none, and import_print_job turns a
 * missing required value into its message. The database is opened after the last check, so a
 * refused job never reaches it. Progress already recorded for the same job_id is read inside the
 * statement itself, not by a separate query.
 */
#include "core/processor/print_jobs.h"

#include "core/operational/database.h"
#include "core/processor/json_value.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace processor {
namespace {

using sqlite::Value;

// An identifier is a JSON integer or a text of digits; a sign, a fraction and 0 are refused.
std::optional<std::int64_t> read_job_identifier(const json::Json& job, const char* key) {
    auto it = job.find(key);
    if (it == job.end()) return std::nullopt;
    auto id = read_integer_value(*it);
    // Zero counts as missing, so both cases give the caller's "Job missing ..." message.
    if (!id || *id == 0) return std::nullopt;
    return id;
}

std::optional<double> read_quantity(const json::Json& job) {
    auto it = job.find("quantity");
    if (it == job.end()) return std::nullopt;
    if (it->is_number()) return it->get<double>();
    if (!it->is_string()) return std::nullopt;
    std::string_view text = it->get_ref<const std::string&>();
    // One leading sign, as decimal number texts have; from_chars itself takes only "-".
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        // Without this, "+-5" would lose its plus and be read as -5.
        if (text.starts_with('-')) return std::nullopt;
    }
    double value = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "5kg" and "5 " stop early and give none, since blanks are
    // not trimmed here.
    if (r.ptr != text.data() + text.size()) return std::nullopt;
    // An out-of-range text still names a number; the positivity check judges it.
    if (r.ec == std::errc::result_out_of_range) return HUGE_VAL;
    // An empty text passes the pointer check above, because nothing was consumed and nothing is
    // left; the error code catches it.
    if (r.ec != std::errc()) return std::nullopt;
    return value;
}

std::string text_member(const json::Json& job, const char* key) {
    auto it = job.find(key);
    // A member of another type reads like an absent one, so a numeric batch_number is stored as
    // NULL and does not refuse the job.
    return it != job.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Value text_or_null(const std::string& text) {
    return text.empty() ? Value(nullptr) : Value(text);
}

// REPLACE deletes the old row first, so the carried-over values are read by the subqueries
// before that happens.
constexpr std::string_view kUpsertSql =
    "INSERT OR REPLACE INTO print_jobs (job_id, nomenclature_id, nomenclature_name, "
    "nomenclature_article, quantity, quantity_unit, batch_number, marking_date, printed_qty, "
    "status) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
    "COALESCE((SELECT printed_qty FROM print_jobs WHERE job_id = ?1), 0), "
    "CASE WHEN (SELECT status FROM print_jobs WHERE job_id = ?1) = 'completed' "
    "THEN 'completed' ELSE 'pending' END)";

}  // namespace

common::Result<PrintJob> import_print_job(const std::filesystem::path& data_dir,
                                          const json::Json& job) {
    if (!job.is_object()) return common::fail("Invalid print job format: root must be an object");
    auto type = job.find("type");
    // The type test must come before get, which throws on a value that is not a string.
    if (type == job.end() || !type->is_string() || type->get<std::string>() != "PRINT_JOB") {
        return common::fail("Invalid print job format: expected type PRINT_JOB");
    }
    PrintJob stored;
    auto job_id = read_job_identifier(job, "job_id");
    if (!job_id) return common::fail("Job missing job_id");
    stored.job_id = *job_id;
    auto nomenclature_id = read_job_identifier(job, "nomenclature_id");
    if (!nomenclature_id) return common::fail("Job missing nomenclature_id");
    stored.nomenclature_id = *nomenclature_id;
    stored.nomenclature_name = text_member(job, "nomenclature_name");
    stored.nomenclature_article = text_member(job, "nomenclature_article");
    auto quantity = read_quantity(job);
    if (!quantity) return common::fail("Job quantity must be a number");
    // A unit other than exactly "kg", or none at all, counts as pieces.
    stored.quantity_unit = text_member(job, "quantity_unit") == "kg" ? "kg" : "pcs";
    stored.batch_number = text_member(job, "batch_number");
    std::string marking = text_member(job, "marking_date");
    if (!marking.empty()) stored.marking_date = marking;
    // from_chars also accepts "inf" and "nan". NaN compares false with everything, so "<= 0" alone
    // would let it through; isfinite stops both, and the HUGE_VAL of an out-of-range text too.
    if (!std::isfinite(*quantity) || *quantity <= 0) {
        return common::fail("Job quantity must be positive");
    }
    stored.quantity = *quantity;

    auto conn = operational::open_operational_db(data_dir);
    if (!conn) return std::unexpected(conn.error());
    // The order must match ?1 to ?8 of kUpsertSql. An absent name is bound as an empty text, while
    // an absent article, batch or date becomes NULL.
    Value params[] = {
        stored.job_id,
        stored.nomenclature_id,
        stored.nomenclature_name,
        text_or_null(stored.nomenclature_article),
        stored.quantity,
        stored.quantity_unit,
        text_or_null(stored.batch_number),
        stored.marking_date ? Value(*stored.marking_date) : Value(nullptr),
    };
    auto stmt = conn->prepare(kUpsertSql);
    if (!stmt) {
        return common::fail("failed to persist print job #" + std::to_string(stored.job_id),
                            stmt.error());
    }
    // If job 12 has 40 printed and status "pending" and comes again with quantity 150, its row
    // then holds quantity 150, printed_qty 40 and "pending". A new job starts with 0 and
    // "pending".
    if (auto done = stmt->execute(params); !done) {
        return common::fail("failed to persist print job #" + std::to_string(stored.job_id),
                            done.error());
    }
    // Holds the values of the message; the printed quantity and status kept in the row are not
    // part of it.
    return stored;
}

}  // namespace processor
