#pragma once
// Reading the settings forms back: a form holds texts, the services want numbers. Reading only
// converts; ranges are the save services' to check. Pure; any thread.

#include "core/common/result.h"

#include <QString>

#include <cstdint>

namespace native_runtime {

// Blanks around an optional "+" or "-" and decimal digits, within the signed 32-bit range;
// else "<label>: требуется целое число".
common::Result<std::int32_t> parse_int_field(const QString& label, const QString& text);

// The first `limit` characters (code points, not UTF-16 units) of `value`.
QString first_chars(const QString& value, std::size_t limit);

// "HH:MM:SS" of the current UTC time of day (00:00:00 for a clock before 1970).
QString utc_time_of_day();

}  // namespace native_runtime
