#pragma once
// Small texts that every exchange file, report and backup of the station is built from: UTC
// times in RFC 3339 form, nanosecond clock values, random report ids, path texts for
// replies and file extensions. The telemetry module uses the same ones, so a report written
// to the outbox and one exported by hand carry identical forms.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace transfer {

// "YYYY-MM-DDTHH:MM:SS", then "." and the fraction without trailing zeros (at most nine
// digits) when the second has one, then "Z". None for a year outside 0000..9999.
std::optional<std::string> rfc3339_utc(std::chrono::system_clock::time_point t);

// rfc3339_utc of now; when the year cannot be written, the Unix time in whole seconds
// ("-" before 1970).
std::string current_timestamp_text();

// Nanoseconds since 1970-01-01 UTC; 0 for an earlier clock.
std::uint64_t unix_nanos(std::chrono::system_clock::time_point t);
std::uint64_t unix_nanos_now();

// A path as it appears in replies and messages: its bytes, made valid UTF-8.
std::string display_text(const std::filesystem::path& path);

// The part of the last path component after its last dot, ASCII letters lower-cased; empty
// when the component has no dot, only a leading one, or the extension is not valid UTF-8.
std::string lower_extension(const std::filesystem::path& path);

}  // namespace transfer
