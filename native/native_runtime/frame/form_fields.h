#pragma once
// Reading the settings forms back: a form holds texts, the services want numbers. Reading only
// converts; ranges are the save services' to check. Pure; any thread.

#include "core/common/result.h"
#include "native/native_ui/device_options.h"

#include <QString>
#include <QVariantList>

#include <cstdint>
#include <vector>

namespace native_runtime {

// Blanks around an optional "+" or "-" and decimal digits, within the signed 32-bit range;
// else "<label>: требуется целое число".
common::Result<std::int32_t> parse_int_field(const QString& label, const QString& text);

// The first `limit` characters (code points, not UTF-16 units) of `value`.
QString first_chars(const QString& value, std::size_t limit);

// The choice rows of a device list as the window's list model rows (value, label, detail).
QVariantList device_option_rows(const std::vector<native_ui::DeviceOption>& options);

}  // namespace native_runtime
