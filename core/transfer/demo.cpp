/*
 * Enters and leaves a demonstration state by feeding built-in or rebuilt documents to the unified
 * import. On the way in, `seed` sets the station's identity and printer settings aside, imports
 * the demo document and writes the flag file last. On the way out, `leave` reads the kept
 * identity, removes the demo's identity and the flag, imports the old identity and then puts the
 * printer settings back. The state shared between the two is files of the data directory, found
 * through `PersistedState`. `enter_demo_mode` and `leave_demo_mode` also use the reader, the
 * document import and the exit defined here.
 */
#include "core/transfer/demo.h"

#include "core/transfer/detail/demo_files.h"

#include "core/operational/reset.h"
#include "core/persisted/identity.h"
#include "core/persisted/printer_config.h"
#include "core/processor/import.h"
#include "core/transfer/local_files.h"
#include "core/transfer/texts.h"
#include "platform/fs/fs.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace transfer {
namespace {

using json::Json;

// `keep_settings` in demo_switch.cpp writes the same file name, so a rename must be made in both
// places or `leave` no longer finds the identity kept by that entry.
constexpr std::string_view kIdentityBackup = "identity_pre_demo.json";
constexpr std::uint64_t kIdentityBackupLimit = 1'048'576;
// printer-config.json as it was when the mode began: its bytes, or nothing at all when the
// station had no such file. The demo import writes its own server address there.
constexpr std::string_view kPrinterConfigBackup = "printer_config_pre_demo.json";
// 4 MiB (4 × 1'048'576), applied both when the copy is taken and when it is put back, so a copy
// that was accepted on entry is also within the limit on exit.
constexpr std::uint64_t kPrinterConfigLimit = 4'194'304;

// The exchange-file primitives of this module (write through a temporary file, bounded read)
// and its timestamp text are used here through these three helpers, so that demo mode keeps
// to the same file rules.
common::Status demo_write_file(const std::filesystem::path& path, std::string_view bytes) {
    return platform::fs::write_file_atomic(path, bytes);
}

}  // namespace

// Shared with demo_switch.cpp, hence outside the unnamed namespace. The limit is inclusive: a file
// of exactly `limit` bytes is returned, one byte more is an error. An empty file succeeds with an
// empty string, which callers use as a meaningful value.
common::Result<std::string> demo_read_file(const std::filesystem::path& path, std::uint64_t limit) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (ec) return common::fail("failed to inspect " + path.string(), ec.message());
    if (!std::filesystem::is_regular_file(status))
        return common::fail("Not a file: " + path.string());
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return common::fail("failed to inspect " + path.string(), ec.message());
    if (size > limit) {
        return common::fail("File is too large: " + std::to_string(size) + " bytes (limit " +
                            std::to_string(limit) + ")");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return common::fail("failed to read " + path.string(), "cannot open");
    // One byte more than allowed, because the file may grow after its size was taken. With a limit
    // of 1'048'576 the buffer holds 1'048'577 bytes; if all of them fill, the check below refuses
    // the file instead of returning it cut short.
    std::string bytes(static_cast<std::size_t>(limit) + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Reaching the end before the buffer is full sets the stream's eof and fail bits, which is the
    // normal case here. Only `bad` means a real read error, and `gcount` then gives the true
    // length.
    if (in.bad()) return common::fail("failed to read " + path.string(), "read error");
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > limit) {
        return common::fail("File exceeds the " + std::to_string(limit) + "-byte limit");
    }
    return bytes;
}

namespace {

// UTC, RFC 3339: "2024-05-14T06:00:00Z", with the fraction of the second when there is one.
std::string demo_timestamp() {
    auto now = std::chrono::system_clock::now();
    // `floor` keeps the remainder between zero and just under one second, so `nanos` fits the nine
    // digits printed below.
    auto seconds = std::chrono::floor<std::chrono::seconds>(now);
    auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now - seconds).count();
    std::time_t t = std::chrono::system_clock::to_time_t(seconds);
    std::tm utc{};
    // `gmtime_r` fills the caller's own struct, so no static buffer is shared between threads. If
    // the conversion fails, the result is the bare count of seconds, without the "Z".
    if (gmtime_r(&t, &utc) == nullptr) return std::to_string(static_cast<long long>(t));
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::string out = text;
    if (nanos > 0) {
        char fraction[32];
        std::snprintf(fraction, sizeof fraction, ".%09lld", static_cast<long long>(nanos));
        std::string f = fraction;
        while (f.back() == '0') f.pop_back();
        out += f;
    }
    return out + "Z";
}

// A missing file is no error for `remove`, and a real failure is dropped too, so callers carry on
// either way and must not rely on the file being gone.
void remove_quietly(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// Once per demo: entering it again keeps the settings of before the first entry.
common::Status keep_printer_config(const persisted::PersistedState& state) {
    const std::filesystem::path backup = state.file(kPrinterConfigBackup);
    std::error_code ec;
    // With the mode on, the settings file already holds the demo's values. A copy without the flag
    // comes from an entry that did not finish. In both cases a new copy could replace the real
    // settings with the demo's.
    if (demo_mode_on(state) || std::filesystem::exists(backup, ec)) return {};
    const std::filesystem::path config = state.file(persisted::kPrinterConfigFile);
    std::string bytes;
    if (std::filesystem::exists(config, ec)) {
        auto read = demo_read_file(config, kPrinterConfigLimit);
        // Settings that cannot be read, or exceed the limit, stop the entry here, before the
        // import can change them.
        if (!read) return std::unexpected(read.error());
        bytes = std::move(*read);
    }
    return demo_write_file(backup, bytes);
}

// An empty copy stands for a station that had no printer-config.json.
common::Status restore_printer_config(const persisted::PersistedState& state) {
    const std::filesystem::path backup = state.file(kPrinterConfigBackup);
    std::error_code ec;
    if (!std::filesystem::exists(backup, ec)) return {};
    auto bytes = demo_read_file(backup, kPrinterConfigLimit);
    if (!bytes) return std::unexpected(bytes.error());
    std::optional<std::string> before;
    if (!bytes->empty()) before = std::move(*bytes);
    // The copy is removed only once the settings are back, so a failure here leaves it on disk.
    if (auto put_back = persisted::restore_printer_config_file(state, before); !put_back) {
        return put_back;
    }
    remove_quietly(backup);
    return {};
}

// Recognised by the prefix of the uuid that `demo_document` assigns, so the two must stay in step.
// A missing or non-text uuid counts as the station's own identity, which `seed` then keeps.
bool is_demo_identity(const Json& identity) {
    auto uuid = identity.find("station_uuid");
    return uuid != identity.end() && uuid->is_string() &&
           uuid->get_ref<const std::string&>().starts_with("demo-");
}

// Written in the label document's own element keys (`id`, `w`, `h`, `barcodeType`): the
// generators refuse an element without them, and a demo label must print. The barcode names
// the demo barcode template, so each pack's barcode carries its own weight. The canvas carries
// its physical size, so one canvas unit is one millimetre of the 58 × 40 mm label rather than
// a 96 dpi screen pixel.
Json demo_label() {
    // The elements must stay inside the 58 × 40 canvas without overlapping. The name spans y 3 to
    // 10, the weight 12 to 17 and the barcode 20 to 35; the widest right edge is 3 + 52 = 55.
    // `templateId` 1 is the id of the barcode entry in `demo_document`.
    return {{"version", 1},
            {"canvas",
             {{"width", 58},
              {"height", 40},
              {"widthCm", 5.8},
              {"heightCm", 4.0},
              {"labelType", "pack"}}},
            {"elements", Json::array({{{"id", "demo-name"},
                                       {"type", "text"},
                                       {"x", 3},
                                       {"y", 3},
                                       {"w", 52},
                                       {"h", 7},
                                       {"text", "{{name}}"},
                                       {"fontSize", 4}},
                                      {{"id", "demo-weight"},
                                       {"type", "text"},
                                       {"x", 3},
                                       {"y", 12},
                                       {"w", 30},
                                       {"h", 5},
                                       {"text", "Вес: {{weight}} кг"},
                                       {"fontSize", 3}},
                                      {{"id", "demo-barcode"},
                                       {"type", "barcode"},
                                       {"x", 4},
                                       {"y", 20},
                                       {"w", 50},
                                       {"h", 15},
                                       {"barcodeType", "code128"},
                                       {"templateId", 1},
                                       {"value", "{{barcode}}"}}})}};
}

// The container ids 1 and 2 and the label id 1 refer to entries of `demo_document`; renumbering
// them there means changing them here.
Json demo_product(int id, const char* name, const char* article, int exp_date, int close_box,
                  int price, bool fixed) {
    Json product = {{"id", id},
                    {"name", name},
                    {"article", article},
                    {"exp_date", exp_date},
                    {"close_box_counter", close_box},
                    {"extra_data", {{"price", price}}},
                    {"is_fixed_weight", fixed},
                    {"portion_container_id", 1},
                    {"box_container_id", 2},
                    {"templates_pack_label", 1}};
    // A product carries either one fixed weight or a range, never both. Product 3 gets 1000 g;
    // products 1 and 2 accept 50 to 5000 g.
    if (fixed) {
        product["fixed_weight_grams"] = 1000;
    } else {
        product["min_weight_grams"] = 50;
        product["max_weight_grams"] = 5000;
    }
    return product;
}

// Entry and exit both swap one station uuid for another, so both imports come through here with
// the identity lock waived. The other options keep their defaults.
common::Result<processor::ImportSummary> import_waived(const persisted::PersistedState& state,
                                                       std::string_view client_version,
                                                       const Json& document) {
    processor::ImportOptions options;
    options.identity_lock = processor::IdentityLock::WaiveForDemoMode;
    return processor::import_unified_data(state, client_version, document, options);
}

}  // namespace

// Keeps nothing itself: the identity file is removed before the import runs, so even a failed
// import returns with it gone. Callers must have set the identity aside first, as `seed` and the
// first `enter_demo_mode` do.
common::Result<std::uint64_t> import_demo_document(const persisted::PersistedState& state,
                                                   std::string_view client_version) {
    remove_quietly(state.file(persisted::kIdentityFile));
    auto summary =
        import_waived(state, client_version, demo_document(client_version, demo_timestamp()));
    if (!summary) return std::unexpected(summary.error());
    return summary->master_rows;
}

// Built from its arguments alone, without clock or files, so equal arguments give an equal
// document. `generated_at` also dates the label. The caller's own version is given as the minimum,
// so the document never asks for a newer client than the one importing it.
Json demo_document(std::string_view client_version, std::string_view generated_at) {
    return {{"meta",
             {{"type", "demo"},
              {"generated_at", generated_at},
              {"min_client_version", client_version}}},
            {"station",
             {{"uuid", "demo-0000-0000-0000-000000000001"},
              {"number", 0},
              {"name", "Демо-станция"},
              {"server_url", "http://127.0.0.1:8000"}}},
            {"payload",
             {{"operators", Json::array({{{"uuid", std::string(kDemoOperatorUuid)},
                                          {"full_name", "Демо-оператор"},
                                          {"short_code", "00"},
                                          {"pin_hash", nullptr},
                                          {"is_active", true}}})},
              {"containers", Json::array({{{"id", 1}, {"name", "Лоток"}, {"weight", 15}},
                                          {{"id", 2}, {"name", "Короб"}, {"weight", 240}}})},
              {"barcodes",
               Json::array(
                   {{{"id", 1},
                     {"name", "Демо Code 128"},
                     {"structure", {{"type", "code128"}, {"value", "{{article}}{{weight}}"}}}}})},
              {"labels", Json::array({{{"id", 1},
                                       {"name", "Демо этикетка 58×40"},
                                       {"structure", demo_label()},
                                       {"created_at", generated_at},
                                       {"updated_at", generated_at}}})},
              {"nomenclature",
               Json::array({demo_product(1, "Сыр Российский 45%", "460001", 30, 8, 899, false),
                            demo_product(2, "Колбаса Докторская", "460002", 20, 6, 549, false),
                            demo_product(3, "Молоко 3,2%", "460003", 7, 12, 89, true)})}}}};
}

// Only the file's presence counts; its content is not read.
bool demo_mode_on(const persisted::PersistedState& state) {
    std::error_code ec;
    return std::filesystem::exists(state.file(kDemoFlagFile), ec);
}

// The flag alone is not enough: a first entry empties the database under the entering mark before
// the flag exists, and the exit renames the flag to the leaving mark before the kept rows return.
bool demo_reports_wait(const persisted::PersistedState& state) {
    std::error_code ec;
    return demo_mode_on(state) || std::filesystem::exists(state.file(kDemoEnteringFile), ec) ||
           std::filesystem::exists(state.file(kDemoLeavingFile), ec);
}

namespace {

// The order matters: both copies are on disk before the import overwrites what they hold, and the
// flag comes last, so a failed import does not switch the mode on. Copies left by such a failure
// are reused by the next call.
common::Result<DemoSeeded> seed(const persisted::PersistedState& state,
                                std::string_view client_version) {
    std::error_code ec;
    std::filesystem::path backup = state.file(kIdentityBackup);
    if (auto identity = persisted::load_identity(state)) {
        // On a repeated entry the loaded identity is the demo's, and keeping it would lose the
        // station's own. An existing copy is likewise left alone, since the first one is the one
        // to restore.
        if (!is_demo_identity(*identity) && !std::filesystem::is_regular_file(backup, ec)) {
            std::string text;
            try {
                text = identity->dump(2);
            } catch (const Json::exception& e) {
                return common::fail("failed to serialize identity backup", e.what());
            }
            if (auto written = demo_write_file(backup, text); !written) {
                return std::unexpected(written.error());
            }
        }
    }
    if (auto kept = keep_printer_config(state); !kept) return std::unexpected(kept.error());
    auto rows = import_demo_document(state, client_version);
    if (!rows) return std::unexpected(rows.error());
    if (auto flag = demo_write_file(state.file(kDemoFlagFile), "1"); !flag) {
        return std::unexpected(flag.error());
    }
    return DemoSeeded{*rows};
}

// The kept identity is read and parsed before anything is removed, so an unreadable or malformed
// copy ends the call with the demo still on. Without a copy, the demo's identity is simply removed
// and no import runs.
common::Result<DemoExit> leave(const persisted::PersistedState& state,
                               std::string_view client_version) {
    std::filesystem::path backup_path = state.file(kIdentityBackup);
    std::optional<Json> backup;
    std::error_code ec;
    if (std::filesystem::is_regular_file(backup_path, ec)) {
        auto bytes = demo_read_file(backup_path, kIdentityBackupLimit);
        if (!bytes) return std::unexpected(bytes.error());
        // Empty: the station had no identity file of its own when the mode began.
        if (!bytes->empty()) {
            auto parsed = json::parse(*bytes);
            if (!parsed) return common::fail("failed to parse pre-demo identity", parsed.error());
            backup = std::move(*parsed);
        }
    }
    remove_quietly(state.file(persisted::kIdentityFile));
    remove_quietly(state.file(kDemoFlagFile));
    if (backup) {
        // Gives the value only when the key is present and holds text; callers choose their own
        // fallback for anything else.
        auto text_of = [&](const char* key) -> std::optional<std::string> {
            if (!backup->is_object()) return std::nullopt;
            auto it = backup->find(key);
            if (it == backup->end() || !it->is_string()) return std::nullopt;
            return it->get<std::string>();
        };
        auto uuid = text_of("station_uuid");
        if (!uuid) return common::fail("pre-demo identity has no station_uuid");
        // The number may be stored as text or as a JSON number: "07" stays "07", a numeric 7
        // becomes "7", and anything else or nothing gives "00".
        std::string number = "00";
        if (auto text = text_of("station_number")) {
            number = *text;
        } else if (auto it = backup->find("station_number");
                   it != backup->end() && it->is_number()) {
            number = it->dump();
        }
        // Rebuilds an import document around the old identity. The payload lists are all present
        // but empty, so this import brings no catalogue rows.
        Json restoring = {{"meta",
                           {{"type", "demo_exit"},
                            {"generated_at", demo_timestamp()},
                            {"min_client_version", client_version}}},
                          {"station",
                           {{"uuid", *uuid},
                            {"number", number},
                            {"name", text_of("station_name").value_or("")},
                            {"server_url", text_of("server_url").value_or("")}}},
                          {"payload",
                           {{"operators", Json::array()},
                            {"containers", Json::array()},
                            {"barcodes", Json::array()},
                            {"labels", Json::array()},
                            {"nomenclature", Json::array()}}}};
        auto summary = import_waived(state, client_version, restoring);
        if (!summary) return std::unexpected(summary.error());
    }
    // Reached only when the identity import succeeded or none was needed, so a failed import
    // leaves the copy on disk.
    remove_quietly(backup_path);
    // Comes after the import, so that the kept bytes have the last word over any server address an
    // import writes to the printer settings.
    if (auto put_back = restore_printer_config(state); !put_back) {
        return std::unexpected(put_back.error());
    }
    // The second value is false because this path never touches the database rows; only
    // `leave_demo_mode` puts records back.
    return DemoExit{backup.has_value(), false};
}

}  // namespace

// Leaves existing records alone. `enter_demo_mode` does not pass through here: it keeps its own
// copies and calls `import_demo_document` directly.
common::Result<DemoSeeded> seed_demo_data(const persisted::PersistedState& state,
                                          std::string_view client_version) {
    return seed(state, client_version);
}

// Also the path `leave_demo_mode` takes when the mode is on but no records were kept.
common::Result<DemoExit> exit_demo_mode(const persisted::PersistedState& state,
                                        std::string_view client_version) {
    return leave(state, client_version);
}

}  // namespace transfer
