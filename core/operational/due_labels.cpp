/*
 * Keeps the ledger of labels owed to packs, boxes and pallets, one due_labels row per label key. A
 * key is a fixed prefix plus a decimal id, so an item leads to the same row whenever its label is
 * owed, declined, refused or looked up. The functions that add debts work on the caller's
 * connection and begin no transaction, so a debt commits or rolls back with the caller's other
 * writes. The rest take the shared database and lock it themselves.
 */
#include "core/operational/due_labels.h"

#include "core/common/text.h"
#include "core/operational/database.h"
#include "core/operational/detail/rows.h"
#include "core/operational/owed_labels.h"
#include "core/operational/pack_label_jobs.h"
#include "core/operational/unlabelled_packs.h"

#include <charconv>

namespace operational {

namespace {

// The positive decimal id that is all of `text`.
std::optional<std::int64_t> whole_id(std::string_view text) {
    std::int64_t id = 0;
    const char* last = text.data() + text.size();
    // from_chars stops at the first character that is no digit, so "12x" leaves `end` short of
    // `last` and is refused. "-3" parses but fails the sign test; an empty text or a number too
    // large for 64 bits sets `ec`.
    const auto [end, ec] = std::from_chars(text.data(), last, id);
    if (ec != std::errc{} || end != last || id <= 0) return std::nullopt;
    return id;
}

// No key is stored as NULL, which stays distinct from an empty text.
sqlite::Value request_value(const std::optional<std::string>& key) {
    if (!key) return nullptr;
    return *key;
}

}  // namespace

std::string pack_label_key(std::int64_t pack_id) {
    return std::string(kWebPackLabelKey) + std::to_string(pack_id);
}

std::string box_label_key(std::int64_t box_id) {
    return std::string(kWebBoxLabelKey) + std::to_string(box_id);
}

bool names_item_label(std::string_view key) {
    for (const std::string_view prefix : {kWebPackLabelKey, kWebBoxLabelKey}) {
        // The prefix alone is not enough: with nothing after it, or with "12:1", the key names no
        // item label.
        if (key.starts_with(prefix)) return whole_id(key.substr(prefix.size())).has_value();
    }
    return false;
}

std::optional<std::int64_t> box_of_label_key(std::string_view key) {
    if (key.starts_with(kWebBoxLabelKey)) return whole_id(key.substr(kWebBoxLabelKey.size()));
    if (!key.starts_with(kWebBoxRepeatKey)) return std::nullopt;
    key.remove_prefix(kWebBoxRepeatKey.size());
    const auto colon = key.find(':');
    // A repeat's id is followed by ":<n>" with a non-empty <n>.
    if (colon == std::string_view::npos || colon + 1 == key.size()) return std::nullopt;
    // The first colon ends the id, so "15:2" gives 15, while ":2" gives none.
    return whole_id(key.substr(0, colon));
}

// There is no conflict clause here, unlike the box and native forms: owing the same pack's label
// twice is an error for the caller to handle.
common::Status owe_pack_label(sqlite::Connection& conn, std::int64_t pack_id,
                              const std::optional<std::string>& request_key, std::string_view run) {
    auto inserted = detail::execute(
        conn,
        "INSERT INTO due_labels (label_key, kind, item_id, "
        "request_key, run) VALUES (?1, 'pack', ?2, ?3, ?4)",
        {pack_label_key(pack_id), pack_id, request_value(request_key), std::string(run)});
    if (!inserted)
        return std::unexpected(sql_context_error("owe the pack label", inserted.error()));
    return common::ok();
}

// Checks and inserts in one statement: the inner joins give no row when the box, its product or
// the label is missing, so nothing is inserted. The WHERE is also needed for parsing, since
// straight after a join SQLite could take the ON of ON CONFLICT for a join condition.
common::Result<bool> owe_box_label(sqlite::Connection& conn, std::int64_t box_id,
                                   const std::optional<std::string>& request_key,
                                   std::string_view run) {
    // A box whose product names no box label that exists has no label to print, and none due.
    auto inserted = detail::execute(
        conn,
        "INSERT INTO due_labels (label_key, kind, item_id, request_key, run) SELECT ?1, 'box', "
        "b.id, ?3, ?4 FROM boxes b JOIN nomenclature n ON n.id = b.nomenclature_id JOIN labels l "
        "ON l.id = n.templates_box_label WHERE b.id = ?2 ON CONFLICT(label_key) DO NOTHING",
        {box_label_key(box_id), box_id, request_value(request_key), std::string(run)});
    if (!inserted) return std::unexpected(sql_context_error("owe the box label", inserted.error()));
    // False covers both a box without a label and a key already in the ledger, whose row keeps its
    // first request_key and run.
    return *inserted > 0;
}

common::Status owe_native_label(sqlite::Connection& conn, std::string_view kind,
                                std::int64_t item_id) {
    // A kind other than "pack" or "box" gets a pallet key, while the kind column stores the text
    // as given, so the caller must pass a valid kind.
    const std::string key = kind == "pack"  ? pack_label_key(item_id)
                            : kind == "box" ? box_label_key(item_id)
                                            : pallet_label_key(item_id);
    // Owing the label again is ok and changes nothing: a settled row stays settled, and its origin
    // stays as first written.
    auto inserted =
        detail::execute(conn,
                        "INSERT INTO due_labels (label_key, kind, item_id, origin) "
                        "VALUES (?1, ?2, ?3, 'native') ON CONFLICT(label_key) DO NOTHING",
                        {key, std::string(kind), item_id});
    if (!inserted)
        return std::unexpected(
            sql_context_error("owe the " + std::string(kind) + " label", inserted.error()));
    return common::ok();
}

common::Status decline_label(const SharedDatabase& db, std::string_view label_key) {
    // names_item_label knows only the pack and box prefixes, so a pallet's key is tested apart.
    const bool pallet = label_key.starts_with(kPalletLabelKey) &&
                        whole_id(label_key.substr(kPalletLabelKey.size())).has_value();
    if (!pallet && !names_item_label(label_key))
        return common::fail("labelKey must name a pack's or a box's label");
    // A pack's label is handed over before the lock below is taken, because that call is given the
    // database rather than a locked connection.
    if (const auto pack = pack_of_label_key(label_key)) return dismiss_unlabelled_pack(db, *pack);
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    // The test for NULL keeps an earlier outcome and its time. Declining twice, or declining a key
    // with no row, changes nothing and is still ok.
    auto done = detail::execute(lock->connection(),
                                "UPDATE due_labels SET settled = 'declined', settled_at = "
                                "strftime('%Y-%m-%d %H:%M:%f', 'now') WHERE label_key = ?1 AND "
                                "settled IS NULL",
                                {std::string(label_key)});
    if (!done)
        return std::unexpected(sql_context_error("failed to decline the label", done.error()));
    return common::ok();
}

common::Status note_box_label_refusal(const SharedDatabase& db, std::int64_t box_id,
                                      std::string_view reason) {
    if (box_id <= 0) return common::fail("boxId must be a positive integer");
    if (reason.empty()) return common::fail("reason must not be empty");
    // A long reason is shortened to the limit, not rejected.
    reason = common::first_bytes(reason, kMaxLabelRefusalBytes);
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    // The newest reason replaces the one before, and `settled` is left as it is. A box with no row
    // in the ledger is no error.
    auto done = detail::execute(lock->connection(),
                                "UPDATE due_labels SET refusal = ?2 WHERE label_key = ?1",
                                {box_label_key(box_id), std::string(reason)});
    if (!done)
        return std::unexpected(
            sql_context_error("failed to store the label refusal", done.error()));
    return common::ok();
}

common::Result<std::optional<DueLabel>> due_label(const SharedDatabase& db,
                                                  std::string_view label_key) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto row =
        detail::query_row(lock->connection(), "SELECT settled FROM due_labels WHERE label_key = ?1",
                          {std::string(label_key)});
    if (!row)
        return std::unexpected(sql_context_error("failed to read the due label", row.error()));
    // None means the ledger has no such row; a DueLabel whose settled value is empty means the
    // label is still due.
    if (!*row) return std::optional<DueLabel>{};
    auto settled = detail::optional_text_of((**row)[0]);
    if (!settled) return std::unexpected(settled.error());
    return std::optional<DueLabel>{DueLabel{std::string(label_key), std::move(*settled)}};
}

}  // namespace operational
