#pragma once
// Placeholders in label texts: "{{ name }}" is replaced by the label data's value for that
// name. The name is looked up exactly first, then case-insensitively (ASCII); a name found
// nowhere leaves the placeholder as it stands, so a missing field shows on the label instead
// of silently printing nothing. Filling never fails. The pattern is compiled once per process
// and shared read-only by every thread.

#include "core/json/strict.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace generator {

// The case-insensitive view of one label's data keys, built at most once per label: a name
// that is no key as written is then found in one hash look-up instead of a walk over every
// key, which server data of thousands of keys and a text of thousands of placeholders would
// multiply into minutes. It is built at the first name not found as written, so a label whose
// placeholders all name their keys exactly never indexes data of a quarter of a million keys.
// One label's keys are used by one thread at a time.
class PlaceholderKeys {
  public:
    PlaceholderKeys() = default;
    explicit PlaceholderKeys(const json::Json& data);

    // The value of `name` in `data` (the object these keys were made for): the key as written,
    // else the one whose ASCII lower-case form matches (of two, the one sorting last).
    const json::Json* find(const json::Json& data, std::string_view name) const;

  private:
    // Lower-cased key -> the key as it stands in the data; built on the first miss.
    mutable std::optional<std::unordered_map<std::string, std::string>> lowered_;
};

// `text` with every placeholder replaced from `data` (a JSON object; anything else finds no
// key). Text outside placeholders is copied unchanged. A text that would fill past
// kMaxGeneratedBytes is cut just past it, since no print job may hold it anyway.
std::string fill_placeholders(std::string_view text, const json::Json& data);
// The same with the data's keys already indexed (`keys` built from `data`).
std::string fill_placeholders(std::string_view text, const json::Json& data,
                              const PlaceholderKeys& keys);

// The text form of one value: null/false/true as words, numbers as their JSON text, texts
// without quotes, arrays as their items' forms joined with ",", objects as "[object Object]".
std::string placeholder_text(const json::Json& value);

}  // namespace generator
