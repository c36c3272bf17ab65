/*
 * Computes the next text of an input field from its current text and one key or step. Each rule
 * first brings the incoming text into its own limits and then applies the key, so a text that was
 * already too long or malformed is also corrected. A refused key returns that corrected text
 * instead of an error.
 */
#include "native/native_runtime/frame/input_rules.h"

#include <QList>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

namespace native_runtime {

namespace {

constexpr int kMaxQuantityDigits = 4;
constexpr int kMaxQuantity = 5000;
constexpr qsizetype kMaxKeyboardChars = 96;
constexpr std::int64_t kMinBatch = 1;
constexpr std::int64_t kMaxBatch = 5000;
constexpr std::int64_t kMaxBatchStep = 100;

bool is_ascii_digit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The first `count` code points of `text`.
QString first_chars(const QString& text, qsizetype count) {
    const QList<uint> points = text.toUcs4();
    if (points.size() <= count) return text;
    // toUcs4 yields uint while fromUcs4 takes char32_t; both are 32 bits wide, so the cast only
    // changes the type.
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), count);
}

}  // namespace

QString append_quantity_digit(const QString& text, const QString& key) {
    QString kept;
    for (QChar c : text) {
        if (kept.size() == kMaxQuantityDigits) break;
        if (is_ascii_digit(c)) kept.append(c);
    }
    if (key == kClearKey) return {};
    if (key == kBackspaceKey) return kept.left(std::max<qsizetype>(kept.size() - 1, 0));
    // The control keys are longer than one character and were handled above; any other key leaves
    // just the digits kept so far.
    if (key.size() != 1 || !is_ascii_digit(key[0])) return kept;
    if (kept.isEmpty() && key == u"0") return kept;
    if (kept.size() == kMaxQuantityDigits) return kept;
    const QString candidate = kept + key;
    const int value = candidate.toInt();
    // With "500" typed, "0" gives 5000 and is taken, while "1" would give 5001 and leaves "500".
    return value >= 1 && value <= kMaxQuantity ? candidate : kept;
}

QString append_keyboard_text(const QString& text, const QString& key, bool shift) {
    const QString base = first_chars(text, kMaxKeyboardChars);
    if (key == kClearKey) return {};
    const QList<uint> points = base.toUcs4();
    if (key == kBackspaceKey) {
        if (points.isEmpty()) return base;
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()),
                                 points.size() - 1);
    }
    const qsizetype room = kMaxKeyboardChars - points.size();
    if (room <= 0) return base;
    // The case is changed before the key is cut to the room left, because the mapping can lengthen
    // it: with 95 characters present, a shifted "ß" becomes "SS" and only one "S" is added.
    const QString converted = shift ? key.toUpper() : key.toLower();
    return base + first_chars(converted, room);
}

QString step_batch_count(const QString& text, std::int32_t delta) {
    const std::string digits = text.trimmed().toStdString();
    std::string_view view = digits;
    if (!view.empty() && view.front() == '+') view.remove_prefix(1);
    std::int64_t value = 1;
    // from_chars takes a leading '-' but no '+'; "+-5" must stay no number.
    const bool signed_twice = !view.empty() && view.front() == '-' && digits.front() == '+';
    std::int64_t parsed = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), parsed);
    // The whole text must be a number, otherwise the count stays 1. Digits too many for 64 bits
    // also count as no number and give 1, whereas "99999" parses and is clamped to 5000.
    if (!view.empty() && !signed_twice && error == std::errc() &&
        end == view.data() + view.size()) {
        value = parsed;
    }
    value = std::clamp(value, kMinBatch, kMaxBatch);
    // Count and step are limited separately before they are added: "4950" with a delta of 250
    // becomes 4950 + 100 = 5050, which the last clamp brings to 5000.
    const std::int64_t step = std::clamp<std::int64_t>(delta, -kMaxBatchStep, kMaxBatchStep);
    return QString::number(std::clamp(value + step, kMinBatch, kMaxBatch));
}

}  // namespace native_runtime
