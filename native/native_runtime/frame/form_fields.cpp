/*
 * Converts between the texts of the settings forms and typed values, and turns device choices into
 * list rows. The functions share no state, and a bad number comes back as a failed result carrying
 * the field's label.
 */
#include "native/native_runtime/frame/form_fields.h"

#include "core/common/text.h"

#include <QVariantMap>

#include <algorithm>
#include <charconv>

namespace native_runtime {

common::Result<std::int32_t> parse_int_field(const QString& label, const QString& text) {
    const std::string utf8 = text.toStdString();
    std::string_view digits = common::trim_unicode_space(utf8);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    std::int64_t value = 0;
    // The digits are checked before from_chars because it accepts a "-" of its own, which would
    // let "+-5" through as a number.
    const bool all_digits =
        !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    if (all_digits) {
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error == std::errc() && end == digits.data() + digits.size()) {
            // Negating in 64 bits lets "-2147483648" pass, although its digits alone exceed the
            // signed 32-bit maximum.
            if (negative) value = -value;
            if (value >= INT32_MIN && value <= INT32_MAX) return static_cast<std::int32_t>(value);
        }
    }
    return common::fail(label.toStdString() + ": требуется целое число");
}

QString first_chars(const QString& value, std::size_t limit) {
    // Cutting in UTF-32 keeps a character outside the basic plane from being split into half a
    // surrogate pair.
    const std::u32string chars = value.toStdU32String();
    if (chars.size() <= limit) return value;
    return QString::fromStdU32String(chars.substr(0, limit));
}

QVariantList device_option_rows(const std::vector<native_ui::DeviceOption>& options) {
    QVariantList rows;
    for (const auto& o : options) {
        rows.append(QVariantMap{{u"value"_qs, QString::fromStdString(o.value)},
                                {u"label"_qs, QString::fromStdString(o.label)},
                                {u"detail"_qs, QString::fromStdString(o.detail)}});
    }
    return rows;
}

}  // namespace native_runtime
