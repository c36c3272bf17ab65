#pragma once
// Text helpers shared by the telemetry events, the report cycle and the summaries.

#include <cstddef>
#include <string>
#include <string_view>

namespace telemetry {

// Drops NUL, line feed and carriage return and keeps at most `limit` characters (Unicode
// scalar values; ill-formed UTF-8 is replaced by U+FFFD first).
std::string sanitize_text(std::string_view text, std::size_t limit);

// "WARN"/"WARNING" -> "WARNING", "ERROR" -> "ERROR", anything else -> "INFO" (trimmed,
// ASCII letters upper-cased first).
std::string normalize_level(std::string_view level);

// The current UTC time in RFC 3339 ("2026-03-01T08:15:42.1234567Z").
std::string now_timestamp();

}  // namespace telemetry
