#pragma once
// The three pure input rules of the touch screen: the label count typed on a keypad, the text
// typed on the on-screen keyboard and the batch count stepped by the minus and plus buttons.
// Each is a plain function of its arguments, cannot fail and reads no state; the screens store
// whatever they return. A character here is one Unicode code point.

#include <QString>

#include <cstdint>

namespace native_runtime {

// The two control keys shared by the keypad and the keyboard.
inline constexpr char16_t kClearKey[] = u"__CLEAR__";
inline constexpr char16_t kBackspaceKey[] = u"__BACKSPACE__";

// The label count after one keypad key: digits only, at most four, no leading zero, and a
// digit that would take the count above 5000 is refused.
QString append_quantity_digit(const QString& text, const QString& key);

// The keyboard text after one key: at most 96 characters; an inserted key is upper-cased with
// `shift` and lower-cased without, by the full Unicode mapping ("ß" shifted is "SS").
QString append_keyboard_text(const QString& text, const QString& key, bool shift);

// The batch count stepped by `delta`: the count is read as 1..5000 (1 when it is no number),
// the step as -100..100, and the sum is kept within 1..5000.
QString step_batch_count(const QString& text, std::int32_t delta);

}  // namespace native_runtime
