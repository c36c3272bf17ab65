/*
 * Reduces a printer configuration to the members that shape a label's bytes, stores that beside
 * the job's payload fingerprint, and later decides whether the bytes still fit a printer's
 * setting. keep_drawing writes the reduced form, kept_drawing gives it back only while the
 * payload's fingerprint matches, and drawing_suits compares two reduced forms. Both sides of a
 * comparison must have passed through drawing_of, or a changed name or address would count as a
 * difference.
 */
#include "native/native_print/pack/drawn_for.h"

#include "native/native_print/render.h"
#include "native/native_print/text.h"

#include <fmt/format.h>

#include <array>
#include <string>

namespace native_print {
namespace {

// Where the printer is and what it is called: nothing of the bytes drawn for it.
constexpr std::array<std::string_view, 15> kNotDrawing = {"id",
                                                          "name",
                                                          "active",
                                                          "enabled",
                                                          "ip",
                                                          "port",
                                                          "serialPort",
                                                          "baudRate",
                                                          "driverName",
                                                          "tcpJobBoundary",
                                                          "jobIdempotencyKey",
                                                          "detectedEndpointKey",
                                                          "detectedProfileAt",
                                                          "documentName",
                                                          "persistentConnection"};

// The fallback serves a missing or non-text member and is returned as written. A member that is
// present but blank gives an empty string, not the fallback.
std::string lower_member(const json::Json& drawing, const char* name, std::string_view fallback) {
    const auto it = drawing.find(name);
    if (it == drawing.end() || !it->is_string()) return std::string(fallback);
    return lower_ascii(trimmed(it->get_ref<const std::string&>()));
}

// The language the printer set so is sent: an "image" printer gets the drawn label as ZPL, but
// through a system driver, which takes the bitmap.
std::string language_sent(const json::Json& drawing) {
    const std::string protocol = lower_member(drawing, "protocol", "zpl");
    // For example, "image" with connection "tcp" gives "zpl", while "image" with "windows_driver"
    // stays "image".
    if (protocol == "image" && lower_member(drawing, "connection", "") != "windows_driver")
        return "zpl";
    return protocol;
}

// Works on its own copy. Language and connection are judged separately in drawing_suits, so they
// must not take part in the comparison of the remaining members.
json::Json without_way(json::Json drawing) {
    drawing.erase("protocol");
    drawing.erase("connection");
    return drawing;
}

// Fixed-width upper case hex, so 255 becomes "00000000000000FF". Stored rows are matched against
// this text, so another format would make every kept drawing read as unknown.
std::string fingerprint_text(const printer::PrintAction& action) {
    return fmt::format("{:016X}", printer::job_fingerprint(action));
}

constexpr std::string_view kKeep = "keep what the label was drawn for";
constexpr std::string_view kRead = "read what the label was drawn for";

common::Error failed(std::string_view what, const common::Error& cause) {
    return common::Error{std::string(what) + ": " + cause.text};
}

}  // namespace

// A configuration that is not an object gives an empty object. Trimming and lowering the two words
// here makes " ZPL " and "zpl" the same in what is stored.
json::Json drawing_of(const json::Json& printer_config) {
    json::Json drawing = printer_config.is_object() ? printer_config : json::Json::object();
    for (std::string_view name : kNotDrawing) drawing.erase(std::string(name));
    for (const char* name : {"protocol", "connection"}) {
        auto it = drawing.find(name);
        if (it != drawing.end() && it->is_string())
            *it = lower_ascii(trimmed(it->get_ref<const std::string&>()));
    }
    return drawing;
}

bool drawing_suits(const json::Json& then, const json::Json& now) {
    const std::string language = language_sent(now);
    if (language_sent(then) != language) return false;
    // When the language sent is a label language, the connection does not matter: "image" over
    // "tcp" and "zpl" over a serial port may still suit. For anything else the connection must
    // match too, a missing one counting as empty.
    if (!label_language(language) &&
        lower_member(then, "connection", "") != lower_member(now, "connection", ""))
        return false;
    // This equality is strict: a member present on one side only makes the drawings differ, even
    // if its value would be a default.
    return without_way(then) == without_way(now);
}

// Takes no lock and opens no transaction: the row lives or dies with the caller's transaction.
// REPLACE lets a job drawn anew overwrite its earlier row instead of failing on the key.
common::Status keep_drawing(sqlite::Connection& conn, std::string_view key,
                            const printer::PrintAction& action, const json::Json& printer_config,
                            std::optional<std::int64_t> template_id) {
    auto stmt = conn.prepare_cached(
        "INSERT OR REPLACE INTO native_label_drawings (idempotency_key, fingerprint, drawn_for, "
        "template_id) VALUES (?1, ?2, ?3, ?4)");
    if (!stmt) return std::unexpected(failed(kKeep, stmt.error()));
    // A missing template is bound as NULL, which kept_drawing reads back as none.
    const sqlite::Value from = template_id ? sqlite::Value(*template_id) : sqlite::Value(nullptr);
    if (auto done = (*stmt)->execute(
            {std::string(key), fingerprint_text(action), drawing_of(printer_config).dump(), from});
        !done)
        return std::unexpected(failed(kKeep, done.error()));
    return {};
}

common::Status keep_drawing(const operational::SharedDatabase& db, std::string_view key,
                            const printer::PrintAction& action, const json::Json& printer_config,
                            std::optional<std::int64_t> template_id) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    return keep_drawing(lock->connection(), key, action, printer_config, template_id);
}

common::Result<std::optional<KeptDrawing>> kept_drawing(const operational::SharedDatabase& db,
                                                        std::string_view key,
                                                        const printer::PrintAction& action) {
    // Held until return, because the statement and the row it stands on belong to the locked
    // connection.
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto stmt = lock->connection().prepare_cached(
        "SELECT fingerprint, drawn_for, template_id FROM native_label_drawings WHERE "
        "idempotency_key = ?1");
    if (!stmt) return std::unexpected(failed(kRead, stmt.error()));
    if (auto s = (*stmt)->bind_all({std::string(key)}); !s)
        return std::unexpected(failed(kRead, s.error()));
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(failed(kRead, row.error()));
    // No row gives an empty outer optional, unlike a row whose payload has changed, which gives a
    // KeptDrawing without drawn_for.
    if (!*row) return std::optional<KeptDrawing>{};
    KeptDrawing kept;
    // The template is read before the fingerprint is compared, so it is returned even when the
    // job's bytes have changed since.
    if ((*stmt)->column_type(2) != sqlite::ColumnType::Null)
        kept.template_id = (*stmt)->column_int64(2);
    if ((*stmt)->column_text(0) == fingerprint_text(action)) {
        auto drawn = json::parse((*stmt)->column_text(1));
        // Text that does not parse to an object leaves drawn_for empty and is not an error, so the
        // caller sees a drawing that is not known.
        if (drawn && drawn->is_object()) kept.drawn_for = std::move(*drawn);
    }
    return std::optional<KeptDrawing>{std::move(kept)};
}

}  // namespace native_print
