#include "native/native_print/print_log.h"

#include "native/native_print/text.h"

#include "core/common/uuid.h"
#include "core/operational/database.h"
#include "core/printer/durable/store.h"

namespace native_print {
namespace {

constexpr std::size_t kMaxMessageChars = 2000;

}  // namespace

void record_print_error(const operational::SharedDatabase& db, std::string_view message,
                        std::string_view level) {
    const std::string stored = level == "INFO" || level == "WARNING" ? std::string(level) : "ERROR";
    // The print that reports this must not fail on its log, so a missing id drops the entry.
    auto uid = common::new_uuid_v4();
    if (!uid) return;
    auto lock = db.lock();
    if (!lock) return;
    auto rows = operational::query_json_rows(
        **lock,
        "INSERT INTO print_errors (event_uid, level, message, created_at) VALUES (?1, ?2, ?3, "
        "strftime('%Y-%m-%dT%H:%M:%fZ','now'))",
        {*uid, stored, first_chars(message, kMaxMessageChars)});
    (void)rows;  // the print that reports this must not fail on its log
}

void push_print_warning(const operational::SharedDatabase& db, common::RuntimeEventSink& sink,
                        std::vector<std::string>& warnings, std::string text) {
    record_print_error(db, text, "WARN");
    sink.log("printer", "WARN", text);
    warnings.push_back(std::move(text));
}

}  // namespace native_print
