#pragma once
// The file primitives every settings file of the data directory goes through.
//
// Settings file format: one UTF-8 JSON document, two blanks of indentation per level, one
// member or element per line, ": " between key and value, no line break at the end; keys in
// ascending byte order; integers without a fraction, other numbers in their shortest form
// that reads back the same (a float 58 is written 58.0). Files are replaced atomically: a
// reader sees the old or the new document, never a mixture.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/persisted/state.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace persisted {

// The document text of `value` in the settings file format.
common::Result<std::string> settings_text(const json::Json& value);

// Writes `value` whole to `target`, creating missing folders. Errors: "<path> has no parent
// directory", "failed to create <dir>: ...", "failed to serialize <path>: ...", "failed to
// create <tmp>: ...", "failed to flush <tmp>: ...", "failed to replace <path> atomically: ...".
common::Status write_json_atomic(const std::filesystem::path& target, const json::Json& value);

// ".<name>.<pid>.<counter>.tmp" beside the target; never the same twice in one process.
std::filesystem::path temp_file_path(const std::filesystem::path& target);

// rename over the target, durable before it returns.
common::Status replace_file(const std::filesystem::path& source,
                            const std::filesystem::path& target);

// Absent when the file does not exist. Errors: "failed to read <path>: ...",
// "failed to parse <path>: ..." (strict reader: duplicate keys and byte-order marks refused).
common::Result<std::optional<json::Json>> read_json_file(const std::filesystem::path& path);

// Shallow: each member of a stored object replaces the default of the same key (a stored
// object member replaces the whole default object); stored keys the defaults lack are kept.
// A stored value that is absent or not an object leaves the defaults.
json::Json overlay_json_object(json::Json defaults, const std::optional<json::Json>& stored);

// A settings file that is there but cannot be used as it stands: its name ("scale-config.json")
// and the cause, the reader's error or the first value of a wrong type.
struct SettingsFileProblem {
    std::string file;
    std::string cause;

    bool operator==(const SettingsFileProblem&) const = default;
};

// What reading a settings file found: the document (none when the file is missing or cannot
// be used) and, for a file that cannot be used, which and why.
struct SettingsFileRead {
    std::optional<json::Json> value;
    std::optional<SettingsFileProblem> problem;
};

// Reads a settings file that falls back to defaults. A file that exists but cannot be read or
// parsed gives no value but a problem, with the reader's error as the cause; the broken file
// is copied beside itself ("<name>.broken", or "<name>.broken.<n>" when another copy holds
// different bytes) before any later save replaces it. Warns nothing: the caller tells.
SettingsFileRead read_settings_document(const PersistedState& state, std::string_view name);

// read_settings_document for callers that do not tell the operator themselves: the problem
// is logged as a warning ("<name> cannot be used, defaults apply: <cause>; its content is
// kept in <copy>").
std::optional<json::Json> read_settings_file(const PersistedState& state, std::string_view name);

}  // namespace persisted
