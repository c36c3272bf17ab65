/*
 * Turns durable job records into plain rows of Russian texts and state flags for the queue screen.
 * print_job_kind_text builds the rows, drawing on the small helpers for title, size, state word
 * and age. apply_print_queue then copies them into maps and replaces several texts with ones in
 * the window's language. The raw state is carried along untranslated, because the group filter
 * compares it.
 */
#include "native/native_runtime/queue/queue_rows.h"

#include "native/native_print/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace native_runtime {
namespace {

using native_print::char_count;
using native_print::first_chars;
using native_print::upper_ascii;

constexpr std::size_t kMaxErrorChars = 4096;

// Units step at 1024 and 1048576 bytes: 1023 gives "1023 B", 2150 gives "2.1 KiB". Just under a
// step, rounding can show "1024.0 KiB".
std::string payload_size_text(std::uint64_t bytes) {
    if (bytes < 1024) return fmt::format("{} B", bytes);
    if (bytes < 1048576) return fmt::format("{:.1f} KiB", static_cast<double>(bytes) / 1024);
    return fmt::format("{:.1f} MiB", static_cast<double>(bytes) / 1048576);
}

std::string title(const std::string& kind) {
    if (kind == "driver-bitmap") return "Растровая этикетка";
    if (kind == "driver-page") return "Паллетный лист";
    if (kind == "raw") return "Этикетка";
    return "Задание печати";
}

// An empty string counts as blank too, since the search finds nothing in it.
bool blank(const std::string& s) {
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

std::string durable_state_word(std::string_view state) {
    if (state == "queued") return "ОЖИДАЕТ";
    if (state == "rendering") return "РЕНДЕРИНГ";
    if (state == "sending") return "ОТПРАВКА";
    if (state == "accepted") return "ПРИНЯТО";
    if (state == "uncertain") return "НЕЯСНО";
    if (state == "failed") return "ОШИБКА";
    if (state == "cancelled") return "ОТМЕНЕНО";
    return "НЕИЗВЕСТНО";
}

// A time ahead of now_ms counts as zero seconds ago, so clock skew reads "только что". Divisions
// round down: 119 seconds is "1 мин назад".
std::string scale_connection_summary(std::int64_t at_ms, std::int64_t now_ms) {
    if (at_ms <= 0) return "нет данных";
    const std::int64_t seconds = std::max<std::int64_t>(now_ms - at_ms, 0) / 1000;
    if (seconds < 10) return "только что";
    if (seconds < 60) return fmt::format("{} сек назад", seconds);
    if (seconds < 3600) return fmt::format("{} мин назад", seconds / 60);
    if (seconds < 86400) return fmt::format("{} ч назад", seconds / 3600);
    return fmt::format("{} дн назад", seconds / 86400);
}

void print_job_kind_text(const std::vector<printer::durable::DurableJobRecord>& jobs,
                         std::int64_t now_ms, std::vector<PrintQueueRow>& rows) {
    // No job may be skipped here: apply_print_queue starts with an empty vector and pairs rows[i]
    // with jobs[i].
    for (const auto& job : jobs) {
        PrintQueueRow row;
        row.title = title(job.action_kind);
        const std::string error = job.last_error.value_or("");
        // A longer error is cut to 4095 characters, leaving room for the ellipsis within the limit
        // of 4096.
        row.errorText = char_count(error) > kMaxErrorChars
                            ? first_chars(error, kMaxErrorChars - 1) + "…"
                            : error;
        row.jobId = job.job_id;
        row.sizeText = payload_size_text(job.payload_bytes);
        row.printerText = blank(job.printer_name) ? job.printer_id : job.printer_name;
        row.routeText = upper_ascii(job.protocol) + " / " + upper_ascii(job.connection);
        row.shortId = first_chars(job.job_id, 8);
        row.state = job.state;
        row.stateText = durable_state_word(job.state);
        row.ageText = scale_connection_summary(job.updated_at_ms, now_ms);
        // Capped while still 64 bits wide, so a huge count cannot turn negative in the narrower
        // field.
        row.attempts = static_cast<std::int32_t>(
            std::min<std::uint64_t>(job.attempt_count, std::numeric_limits<std::int32_t>::max()));
        const auto& s = job.state;
        // The two groups differ at their ends: a queued job is in the first alone, a cancelled one
        // in the second alone.
        row.queuedFailedOrUncertain = s == "queued" || s == "failed" || s == "uncertain";
        row.failedCancelledOrUncertain = s == "failed" || s == "cancelled" || s == "uncertain";
        row.accepted = s == "accepted";
        row.confirmRetry = s == "uncertain";
        row.uncertain = s == "uncertain";
        rows.push_back(std::move(row));
    }
}

}  // namespace native_runtime
