/*
 * Writes, deletes and lists the rows of printer_status_answers over the store's one connection,
 * each function holding the store's mutex from its prepare to its return. open_store runs the
 * table's statement at every start, so the functions count on the table being there. Errors come
 * back under the name of the operation that failed.
 */
#include "core/printer/durable/status_answers.h"

namespace printer::durable {

const std::string_view kStatusAnswersTableSql = R"sql(
CREATE TABLE IF NOT EXISTS printer_status_answers (
    physical_key TEXT PRIMARY KEY,
    settings TEXT NOT NULL,
    answered_at_ms INTEGER NOT NULL
);
)sql";

common::Status keep_status_answer(DurableStore& store, std::string_view physical_key,
                                  std::string_view settings) {
    auto locked = store.lock();
    // The primary key makes a second answer an update: settings "a" kept, then "b", leave one row
    // with "b" and the later time.
    auto stmt = locked.connection.prepare(
        "INSERT INTO printer_status_answers (physical_key, settings, answered_at_ms) VALUES "
        "(?1, ?2, ?3) ON CONFLICT (physical_key) DO UPDATE SET settings = excluded.settings, "
        "answered_at_ms = excluded.answered_at_ms");
    if (!stmt) return common::fail("keep printer status answer", stmt.error());
    if (auto s = stmt->execute({std::string(physical_key), std::string(settings), now_ms()}); !s)
        return common::fail("keep printer status answer", s.error());
    return {};
}

common::Status forget_status_answer(DurableStore& store, std::string_view physical_key) {
    auto locked = store.lock();
    auto stmt =
        locked.connection.prepare("DELETE FROM printer_status_answers WHERE physical_key = ?1");
    if (!stmt) return common::fail("forget printer status answer", stmt.error());
    // A key without a row is a success too: the count of deleted rows is not looked at.
    if (auto s = stmt->execute({std::string(physical_key)}); !s)
        return common::fail("forget printer status answer", s.error());
    return {};
}

common::Result<std::vector<std::pair<std::string, std::string>>> kept_status_answers(
    DurableStore& store) {
    auto locked = store.lock();
    auto stmt = locked.connection.prepare(
        "SELECT physical_key, settings FROM printer_status_answers ORDER BY physical_key");
    if (!stmt) return common::fail("read printer status answers", stmt.error());
    std::vector<std::pair<std::string, std::string>> out;
    for (;;) {
        auto row = stmt->step();
        // A failure part-way drops the rows already read, so a caller gets the full list or an
        // error.
        if (!row) return common::fail("read printer status answers", row.error());
        // An empty table ends here at once and gives an empty list.
        if (!*row) break;
        out.emplace_back(stmt->column_text(0), stmt->column_text(1));
    }
    return out;
}

}  // namespace printer::durable
