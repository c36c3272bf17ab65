#pragma once
// Placeholders in label texts: "{{ name }}" is replaced by the label data's value for that
// name. The name is looked up exactly first, then case-insensitively (ASCII); a name found
// nowhere leaves the placeholder as it stands, so a missing field shows on the label instead
// of silently printing nothing. Filling never fails. The pattern is compiled once per process
// and shared read-only by every thread.

#include "core/json/strict.h"

#include <string>
#include <string_view>

namespace generator {

// `text` with every placeholder replaced from `data` (a JSON object; anything else finds no
// key). Text outside placeholders is copied unchanged. A text that would fill past
// kMaxGeneratedBytes is cut just past it, since no print job may hold it anyway.
std::string fill_placeholders(std::string_view text, const json::Json& data);

// The text form of one value: null/false/true as words, numbers as their JSON text, texts
// without quotes, arrays as their items' forms joined with ",", objects as "[object Object]".
std::string placeholder_text(const json::Json& value);

}  // namespace generator
