#pragma once
// Files carried by hand between a station and the outside world, and the USB exchange
// envelope.
//
// Every exchange-file operation of the station reads, checks and writes through the three
// primitives here: read_exchange_file (bounded, so a file that grows while it is read cannot
// exhaust memory), check_file_extension, write_exchange_file (temporary file in the target's
// folder, flushed, then renamed over the target: a reader sees the old or the new file, never
// a part of it).
//
// USB envelope: one JSON object {"checksum": <64 lower-case hex>, "data": <any JSON>},
// written with two-space indentation. The checksum is the HMAC-SHA256 of data's canonical
// text (compact, object keys in ascending byte order, minimal escapes, shortest round-trip
// numbers) under the exchange key of the build option MORVENKAST_EXCHANGE_KEY. A key shared
// by every station gives an integrity check against damaged or hand-edited files, nothing
// more: whoever has a build can produce a valid file.
//
// The operations hold no state and take no lock. A file is looked up, read and written by a
// process of its own that the caller waits for only within its limits (platform::fs, stick.h):
// a stick whose read, create, write or flush never returns holds neither the caller nor the
// station's stop.

#include "core/common/result.h"
#include "core/json/strict.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace transfer {

inline constexpr std::uint64_t kExchangeFileLimit = 67108864;  // USB, data update, identity
inline constexpr std::uint64_t kPrintJobFileLimit = 8388608;
// A slow stick reads some megabytes a second: 64 MiB within two minutes.
inline constexpr std::chrono::milliseconds kExchangeReadTimeLimit{120'000};
// And writes about as fast, flushed as it goes.
inline constexpr std::chrono::milliseconds kExchangeWriteTimeLimit{120'000};

// "Накопитель не отвечает: <path>": a stick whose read, look-up or write did not come back in
// time.
std::string stick_silent_text(const std::filesystem::path& path);
// "Это не файл: <path>": a folder, a named pipe or a device stands where a file was chosen.
std::string not_a_file_text(const std::filesystem::path& path);

// The file's bytes. Errors: "failed to inspect <path>: ...", not_a_file_text (also for a file
// swapped for a named pipe or a device while it is read), "File is too large: <size> bytes
// (limit <limit>)", "File exceeds the <limit>-byte limit", stick_silent_text when one read of
// the stick does not come back within platform::fs::kStickAnswerLimit, "failed to read <path>:
// ..." (the system's text, "not read within <n> s", "the station is stopping" once `stopping`,
// which may be empty, answers true).
common::Result<std::string> read_exchange_file(const std::filesystem::path& path,
                                               std::uint64_t limit,
                                               const std::function<bool()>& stopping = {});

// Succeeds when the path's lower-cased extension is one of `allowed` (lower case, no dot);
// else "Unexpected file extension. Expected: .a, .b".
common::Status check_file_extension(const std::filesystem::path& path,
                                    std::initializer_list<std::string_view> allowed);

// Replaces the file at `path` with `bytes`, creating missing folders. Errors:
// "failed to create <folder>: ...", "failed to create <tmp>: ...", "failed to flush <tmp>:
// ...", "failed to replace <path> atomically: ...", stick_silent_text when one step of the
// write does not come back within platform::fs::kStickAnswerLimit, "failed to write <path>:
// ..." ("not written within <n> s", "the station is stopping" once `stopping`, which may be
// empty, answers true). A failed write leaves the old file; one given up on may leave its
// temporary file beside it.
common::Status write_exchange_file(const std::filesystem::path& path, std::string_view bytes,
                                   const std::function<bool()>& stopping = {});

// The canonical text of a value (what the checksum covers). Fails on text that is not UTF-8.
common::Result<std::string> canonical_text(const json::Json& value);

// 64 lower-case hex digits: HMAC-SHA256 of `text` under the exchange key.
std::string envelope_checksum(std::string_view text);

// Writes the envelope of `data` to `path`. Errors: "failed to serialize USB payload: ...", "failed
// to serialize USB envelope: ...", "USB export exceeds the 64 MiB limit", the write's own texts.
common::Status export_usb_file(const std::filesystem::path& path, json::Json data,
                               const std::function<bool()>& stopping = {});

// Reads and verifies an envelope and answers the value it carries. Errors: the
// read's texts, "Invalid USB JSON: ...", "USB payload has no data field", "USB payload has no
// checksum", "Security check failed: File might be tampered".
common::Result<json::Json> import_usb_file(const std::filesystem::path& path,
                                           const std::function<bool()>& stopping = {});

}  // namespace transfer
