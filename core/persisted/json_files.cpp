/*
 * Reads and writes the JSON files of the data directory, leaving the disk work to platform::fs.
 * All reads go through read_json, which tells a missing file from a broken one and hands back the
 * broken one's bytes where it could read them. Settings reads use those bytes to keep a copy
 * beside the file; read_json_file drops them and reports the error alone.
 */
#include "core/persisted/json_files.h"

#include "platform/fs/fs.h"

namespace persisted {

common::Result<std::string> settings_text(const json::Json& value) {
    try {
        // dump throws on text that is not valid UTF-8; the catch turns that into an error result,
        // so nothing is thrown at a caller about to write.
        return value.dump(2);
    } catch (const nlohmann::json::exception& e) {
        return common::fail(e.what());
    }
}

common::Status write_json_atomic(const std::filesystem::path& target, const json::Json& value) {
    auto text = settings_text(value);
    // Serialised in full before the target is touched, so a value that cannot be written leaves
    // the old file in place.
    if (!text) return common::fail("failed to serialize " + target.string(), text.error());
    return platform::fs::write_file_atomic(target, *text);
}

std::filesystem::path temp_file_path(const std::filesystem::path& target) {
    return platform::fs::temp_path_for(target);
}

common::Status replace_file(const std::filesystem::path& source,
                            const std::filesystem::path& target) {
    return platform::fs::replace_file(source, target);
}

namespace {

// The text and, when it could be read, the raw bytes of a failed read.
struct ReadFailure {
    common::Error error;
    // Absent when the read itself failed: there is then nothing to copy.
    std::optional<std::string> bytes;
};

std::expected<std::optional<json::Json>, ReadFailure> read_json(const std::filesystem::path& path) {
    auto bytes = platform::fs::read_file(path);
    if (!bytes) {
        // A missing file is an ordinary answer, not a failure. The distinction rests on the error
        // text beginning with "not found".
        if (bytes.error().has_prefix("not found")) return std::nullopt;
        return std::unexpected(
            ReadFailure{common::context("failed to read " + path.string(), bytes.error()), {}});
    }
    auto value = json::parse(*bytes);
    if (!value) {
        return std::unexpected(ReadFailure{
            common::context("failed to parse " + path.string(), value.error()), *bytes});
    }
    return std::move(*value);
}

// Keeps the bytes of a broken settings file beside it, once per distinct content.
common::Result<std::filesystem::path> keep_broken_copy(const std::filesystem::path& path,
                                                       std::string_view bytes) {
    constexpr int kMaxCopies = 100;
    // Tries ".broken", then ".broken.1" up to ".broken.99". If ".broken" holds other bytes and
    // ".broken.1" holds these, the loop answers ".broken.1" and writes nothing, so reading the
    // same broken file repeatedly adds no copies. A copy that exists but cannot be read is stepped
    // over, not overwritten.
    for (int n = 0; n < kMaxCopies; ++n) {
        std::filesystem::path copy = path;
        copy += n == 0 ? std::string(".broken") : ".broken." + std::to_string(n);
        auto existing = platform::fs::read_file(copy);
        if (existing && *existing == bytes) return copy;
        if (!existing && existing.error().has_prefix("not found")) {
            auto written = platform::fs::write_file_atomic(copy, bytes);
            if (!written) return std::unexpected(written.error());
            return copy;
        }
    }
    return common::fail("too many broken copies of " + path.string());
}

}  // namespace

common::Result<std::optional<json::Json>> read_json_file(const std::filesystem::path& path) {
    auto r = read_json(path);
    if (!r) return std::unexpected(r.error().error);
    return std::move(*r);
}

json::Json overlay_json_object(json::Json defaults, const std::optional<json::Json>& stored) {
    if (!defaults.is_object() || !stored || !stored->is_object()) return defaults;
    // Defaults {a: 1, b: {x: 1, y: 2}} under stored {b: {x: 5}, c: 3} give {a: 1, b: {x: 5}, c:
    // 3}: y is gone, because b is replaced whole.
    for (const auto& [key, value] : stored->items()) defaults[key] = value;
    return defaults;
}

namespace {

// The read and, for a broken file, where its bytes were kept (or why they were not).
struct SettingsReadWithCopy {
    SettingsFileRead read;
    std::string copy_note;
};

SettingsReadWithCopy read_settings_keeping_copy(const PersistedState& state,
                                                std::string_view name) {
    std::filesystem::path path = state.file(name);
    auto r = read_json(path);
    // A missing file lands here too, with neither value nor problem.
    if (r) return {{std::move(*r), std::nullopt}, {}};
    SettingsReadWithCopy out{
        {std::nullopt, SettingsFileProblem{std::string(name), r.error().error.text}}, {}};
    if (r.error().bytes) {
        auto copy = keep_broken_copy(path, *r.error().bytes);
        out.copy_note = copy ? "; its content is kept in " + copy->string()
                             : "; keeping a copy failed: " + copy.error().text;
    }
    return out;
}

}  // namespace

SettingsFileRead read_settings_document(const PersistedState& state, std::string_view name) {
    return read_settings_keeping_copy(state, name).read;
}

std::optional<json::Json> read_settings_file(const PersistedState& state, std::string_view name) {
    auto [read, copy_note] = read_settings_keeping_copy(state, name);
    if (read.problem)
        state.warn(read.problem->file + " cannot be used, defaults apply: " + read.problem->cause +
                   copy_note);
    return std::move(read.value);
}

}  // namespace persisted
