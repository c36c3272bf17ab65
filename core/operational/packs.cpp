/*
 * Turns a station's JSON payload into a checked pack row, its box and its barcode text, inside one
 * write transaction. The reader checks only shape and types; the value rules run in record_pack,
 * before the transaction begins. Inside it the order is fixed: answer a known request key, run the
 * caller's check, find or create the box, build the barcode from the box's real number, insert the
 * pack, store the key, run the caller's last step, commit. The helpers share the transaction's
 * connection and rely on it for rollback, so they undo nothing themselves when a step fails.
 */
#include "core/operational/packs.h"

#include "core/generator/barcode_template.h"
#include "core/operational/database.h"
#include "core/operational/detail/rows.h"
#include "core/operational/detail/text.h"
#include "core/operational/detail/write_transaction.h"
#include "core/operational/pallets.h"
#include "core/operational/payload_reader.h"

#include <array>
#include <cmath>
#include <functional>
#include <string_view>

namespace operational {
namespace {

using detail::Params;
using sqlite::Value;

// The payload's keys in the order of the struct. An array payload is matched by position, so
// moving a name here would change what existing callers' arrays mean.
constexpr std::array<std::string_view, 12> kPackFields = {
    "number",          "box_number",    "nomenclature_id", "weight_netto",
    "weight_brutto",   "barcode_value", "station_number",  "production_date",
    "expiration_date", "batch",         "barcode_spec",    "request_key"};
// Counted in characters, not bytes. The message in validate spells the number out, so the two
// change together.
constexpr std::size_t kMaxRequestKey = 128;
// A distance in pack ids, not a count of rows: packs recorded without a key use up part of it.
constexpr std::int64_t kKeptRequestKeys = 1000;
// Old keys go five hundred at a time: one record in five hundred reads the few pages the keys
// fill and deletes them, instead of every record writing a page more for the one key it drops.
constexpr std::int64_t kRequestKeysPrunedTogether = 500;

// How many inserts create_box tries before it gives up; its final message repeats the number.
constexpr int kBoxNumberAttempts = 50;
// Probes for a free all-digit number after a collision; the UNIQUE index makes each one cheap.
constexpr int kFreeNumberProbes = 1000;

// Stops at the first broken rule, so the order of the checks decides which message the caller
// sees. It needs no database and therefore runs before the write transaction is opened.
common::Status validate(const RecordPackPayload& p) {
    auto chars = [](const std::string& s) { return detail::char_count(s); };
    if (p.number.empty() || chars(p.number) > 512) {
        return common::fail("number must contain 1..512 characters");
    }
    if (p.box_number.empty() || chars(p.box_number) > 512) {
        return common::fail("box_number must contain 1..512 characters");
    }
    if (p.nomenclature_id <= 0) return common::fail("nomenclature_id must be a positive integer");
    // The finite test is needed beside the sign test: NaN compares false with everything, so `< 0`
    // alone would let it through to the table.
    if (!std::isfinite(p.weight_netto) || p.weight_netto < 0) {
        return common::fail("weight_netto must be a finite non-negative number");
    }
    if (!std::isfinite(p.weight_brutto) || p.weight_brutto < 0) {
        return common::fail("weight_brutto must be a finite non-negative number");
    }
    // No key at all is fine and means the call cannot be recognised when repeated. A key that is
    // present but empty is refused, because unrelated calls would otherwise share it.
    if (p.request_key && (p.request_key->empty() || chars(*p.request_key) > kMaxRequestKey)) {
        return common::fail("request_key must contain 1..128 characters");
    }
    return common::ok();
}

// Empty text is not a number here. next_box_number relies on this before it hands a candidate to
// std::stoull, which throws on text without digits.
bool all_ascii_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Absent and empty optional texts are both stored as NULL, so queries on these columns have one
// form of "not given" to handle.
Value text_or_null(const std::optional<std::string>& s) {
    if (!s || s->empty()) return nullptr;
    return *s;
}

// What a record needs to know of the box it goes into. create_box fills only the id and number and
// leaves both counts at zero.
struct OpenBox {
    std::int64_t id = 0;
    std::string number;
    std::int64_t limit = 0;  // the product's packs per box
    std::int64_t packs = 0;  // its live packs, counted only where the product has a limit
};

// Picks the product's open box with the highest id, or none. The left join keeps a box whose
// product row is gone, with limit 0. Fullness is reported, not judged: a box with limit 10 and 10
// live packs is still returned while its status is 'Open'.
common::Result<std::optional<OpenBox>> find_open_box(sqlite::Connection& conn,
                                                     std::int64_t product) {
    // A product without a limit grows one box all day: its packs are not counted, so a record
    // costs the same at the ten-thousandth pack as at the first.
    auto row = detail::query_row(
        conn,
        "SELECT b.id, b.number, COALESCE(n.close_box_counter, 0), CASE WHEN "
        "n.close_box_counter >= 1 THEN (SELECT COUNT(*) FROM pack p WHERE p.box_id = b.id AND "
        "p.status != 'Deleted') ELSE 0 END FROM boxes b LEFT JOIN nomenclature n ON n.id = "
        "b.nomenclature_id WHERE b.status = 'Open' AND b.nomenclature_id = ?1 ORDER BY b.id DESC "
        "LIMIT 1",
        {product});
    if (!row) return std::unexpected(row.error());
    if (!*row) return std::optional<OpenBox>{};
    // The reader hands out columns in the order of the SELECT list, so the reads below must follow
    // it. Its error is checked once, after the last column.
    detail::RowReader in(**row);
    OpenBox box{.id = in.integer(), .number = in.text()};
    box.limit = in.integer();
    box.packs = in.integer();
    if (in.error()) return std::unexpected(*in.error());
    return std::optional<OpenBox>{std::move(box)};
}

// Looks at boxes of every status, since the number of a closed or deleted box still blocks an
// insert.
common::Result<bool> box_number_taken(sqlite::Connection& conn, const std::string& number) {
    auto row = detail::query_row(conn, "SELECT 1 FROM boxes WHERE number = ?1", {number});
    if (!row) return std::unexpected(row.error());
    return row->has_value();
}

// The next candidate after `candidate` collided on attempt `attempt` (1-based).
common::Result<std::string> next_box_number(sqlite::Connection& conn, const std::string& requested,
                                            const std::string& candidate, int attempt) {
    // Read before the kind of number is known, so a missing totals row fails the call for text
    // numbers as well.
    auto totals =
        detail::query_row(conn, "SELECT total_boxes FROM operational_totals WHERE id = 1");
    if (!totals)
        return std::unexpected(
            sql_context_error("count boxes after number collision", totals.error()));
    if (!*totals) {
        return common::fail(
            "count boxes after number collision: operational totals row is missing");
    }
    auto total = detail::int_of((**totals)[0]);
    if (!total)
        return std::unexpected(
            sql_context_error("count boxes after number collision", total.error()));

    // The suffix goes on the requested text, not on the last candidate: "A" becomes "A_1" and then
    // "A_2", not "A_1_2".
    if (!all_ascii_digits(candidate)) return requested + "_" + std::to_string(attempt);

    // Box numbers stay taken by closed and deleted boxes, so total_boxes + 1 can be taken too:
    // walk upwards from it (or from the last candidate, when that was larger) to a free one.
    std::uint64_t next = static_cast<std::uint64_t>(std::max<std::int64_t>(*total, 0)) + 1;
    // On the first collision the candidate is the caller's own number and is ignored: "900" taken
    // with 41 boxes in total gives 42. From the second on it is a number chosen here, and the walk
    // must go past it or it would offer the same one again. Eighteen digits fit in 64 bits, so
    // stoull cannot overflow.
    if (attempt > 1 && candidate.size() <= 18) {
        next = std::max<std::uint64_t>(next, std::stoull(candidate) + 1);
    }
    // If all the probes are taken, the number after them is returned unprobed. That is harmless to
    // the result, because the insert in create_box decides and a collision there brings the search
    // back to continue from that number.
    for (int probe = 0; probe < kFreeNumberProbes; ++probe, ++next) {
        auto taken = box_number_taken(conn, std::to_string(next));
        if (!taken) {
            return std::unexpected(
                sql_context_error("count boxes after number collision", taken.error()));
        }
        if (!*taken) break;
    }
    return std::to_string(next);
}

// Opens a box for the product on the newest open pallet, opening a pallet first when there is
// none. Must run inside the caller's write transaction: a new pallet is already written when the
// box insert can still fail, and only the rollback removes it.
common::Result<OpenBox> create_box(sqlite::Connection& conn, const RecordPackPayload& p) {
    auto pallet = detail::query_row(
        conn, "SELECT id FROM pallet WHERE status = 'Open' ORDER BY id DESC LIMIT 1");
    if (!pallet) return std::unexpected(sql_context_error("find open pallet", pallet.error()));
    std::int64_t pallet_id = 0;
    if (*pallet) {
        auto id = detail::int_of((**pallet)[0]);
        if (!id) return std::unexpected(sql_context_error("find open pallet", id.error()));
        pallet_id = *id;
    } else {
        // The opener's error is passed on without a prefix, as its own text already reaches the
        // caller as documented.
        auto id = open_new_pallet(conn);
        if (!id) return std::unexpected(id.error());
        pallet_id = *id;
    }

    std::string candidate = p.box_number;
    // `attempt` counts collisions, so it moves only after a failed insert. With "17" taken and 41
    // boxes in total, the first insert fails, attempt becomes 1, and the second insert tries 42 if
    // that is free.
    for (int attempt = 0; attempt < kBoxNumberAttempts;) {
        auto inserted = detail::execute(conn,
                                        "INSERT INTO boxes (pallete_id, number, status, "
                                        "nomenclature_id) VALUES (?1, ?2, 'Open', ?3)",
                                        {pallet_id, candidate, p.nomenclature_id});
        // The row id belongs to the connection's latest insert, so it is read before anything else
        // is written.
        if (inserted) return OpenBox{conn.last_insert_rowid(), std::move(candidate)};
        // Only a taken number is worth another try; an unknown product fails its foreign
        // key on every number, so it is reported at once as what it is.
        if (!detail::last_error_is_unique_violation(conn)) {
            return std::unexpected(sql_context_error("failed to create box", inserted.error()));
        }
        ++attempt;
        auto next = next_box_number(conn, p.box_number, candidate, attempt);
        if (!next) return std::unexpected(next.error());
        candidate = std::move(*next);
    }
    return common::fail("Could not find a unique box number after 50 attempts");
}

// The result of the call that committed `key`, or none. The key keeps only what its pack's row
// and box do not: the pack, its box, their numbers and the barcode are read from them.
common::Result<std::optional<RecordPackResult>> answered_request(sqlite::Connection& conn,
                                                                 const std::string& key) {
    // Left joins keep the answer alive when the pack or box row is gone: the repeat then gets box
    // 0 and empty texts instead of being taken for a new call and recorded again. Box and barcode
    // are read as they stand now, not as they stood at the first call.
    auto row = detail::query_row(conn,
                                 "SELECT r.pack_id, COALESCE(p.box_id, 0), COALESCE(b.number, ''), "
                                 "r.new_box_created, COALESCE(p.barcode_value, ''), "
                                 "COALESCE(p.number, '') FROM pack_requests r LEFT JOIN pack p ON "
                                 "p.id = r.pack_id LEFT JOIN boxes b ON b.id = p.box_id WHERE "
                                 "r.request_key = ?1",
                                 {key});
    if (!row) return std::unexpected(sql_context_error("find pack request", row.error()));
    if (!*row) return std::optional<RecordPackResult>{};
    detail::RowReader in(**row);
    RecordPackResult result;
    result.pack_id = in.integer();
    result.box_id = in.integer();
    result.box_number = in.text();
    result.new_box_created = in.integer() != 0;
    result.barcode_value = in.text();
    result.number = in.text();
    if (in.error()) return std::unexpected(sql_context_error("find pack request", *in.error()));
    return std::optional<RecordPackResult>{std::move(result)};
}

// Stores the key beside its pack and now and then prunes old ones. The insert is a plain one:
// record_pack has looked the key up earlier in the same transaction and found nothing, so the
// primary key has no clash to meet.
common::Status remember_request(sqlite::Connection& conn, const std::string& key,
                                const RecordPackResult& r) {
    auto inserted = detail::execute(conn,
                                    "INSERT INTO pack_requests (request_key, pack_id, "
                                    "new_box_created) VALUES (?1, ?2, ?3)",
                                    {key, r.pack_id, std::int64_t{r.new_box_created ? 1 : 0}});
    if (!inserted)
        return std::unexpected(sql_context_error("store pack request", inserted.error()));
    // A repeat comes within moments of its first call; old keys only take room. Pack ids only
    // grow, so the keys of the packs before the newest thousand go, at every five hundredth pack.
    // Where the other front end's packs, which have no key, take those ids, about one key in five
    // hundred prunes instead.
    if (r.pack_id % kRequestKeysPrunedTogether != 0 &&
        std::hash<std::string>{}(key) % kRequestKeysPrunedTogether != 0)
        return common::ok();
    // Pack 2500 deletes the keys of packs up to 1500 and keeps 1501 to 2500. For the first
    // thousand packs the bound is zero or below and nothing matches.
    auto pruned = detail::execute(conn, "DELETE FROM pack_requests WHERE pack_id <= ?1",
                                  {r.pack_id - kKeptRequestKeys});
    if (!pruned) return std::unexpected(sql_context_error("store pack request", pruned.error()));
    return common::ok();
}

}  // namespace

// Fields are read one by one and the first failure ends the call, so its message names the first
// bad field in this order. Ranges and lengths are not looked at here.
common::Result<RecordPackPayload> read_record_pack_payload(const json::Json& payload) {
    PayloadReader in(payload, kPackFields);
    if (auto s = in.check_shape(); !s) return std::unexpected(s.error());
    RecordPackPayload p;
    auto number = in.required_string("number");
    if (!number) return std::unexpected(number.error());
    p.number = std::move(*number);
    auto box_number = in.required_string("box_number");
    if (!box_number) return std::unexpected(box_number.error());
    p.box_number = std::move(*box_number);
    auto product = in.required_i64("nomenclature_id");
    if (!product) return std::unexpected(product.error());
    p.nomenclature_id = *product;
    auto netto = in.required_f64("weight_netto");
    if (!netto) return std::unexpected(netto.error());
    p.weight_netto = *netto;
    auto brutto = in.required_f64("weight_brutto");
    if (!brutto) return std::unexpected(brutto.error());
    p.weight_brutto = *brutto;
    auto barcode_value = in.string_or_absent("barcode_value");
    if (!barcode_value) return std::unexpected(barcode_value.error());
    // A missing barcode value becomes empty text rather than an error, since the barcode spec may
    // supply the value later.
    p.barcode_value = barcode_value->value_or("");

    // Two parallel arrays: entry i of the names fills entry i of the targets. A new field needs a
    // place in both, and the loop's bound raised.
    std::optional<std::string>* optional_texts[] = {&p.station_number, &p.production_date,
                                                    &p.expiration_date, &p.batch};
    std::string_view optional_names[] = {"station_number", "production_date", "expiration_date",
                                         "batch"};
    for (size_t i = 0; i < 4; ++i) {
        auto text = in.nullable_string(optional_names[i]);
        if (!text) return std::unexpected(text.error());
        *optional_texts[i] = std::move(*text);
    }
    // A spec that is absent leaves the optional empty, and the pack then keeps the barcode value
    // that was sent. One that is present must decode, or the whole payload is refused.
    if (const json::Json* spec = in.member("barcode_spec")) {
        auto decoded = barcode::decode_barcode_spec(*spec);
        if (!decoded) return std::unexpected(decoded.error());
        p.barcode_spec = std::move(*decoded);
    }
    auto request_key = in.nullable_string("request_key");
    if (!request_key) return std::unexpected(request_key.error());
    p.request_key = std::move(*request_key);
    return p;
}

// Deleted packs do not count, so their numbers can be used again. record_pack does not call this
// itself; the rule holds for a recording only when the caller passes it as `before_write`, where
// no other writer can come between check and insert.
common::Status check_number_free(sqlite::Connection& conn, const std::string& number) {
    auto row = detail::query_row(
        conn, "SELECT 1 FROM pack WHERE number = ?1 AND status != 'Deleted' LIMIT 1", {number});
    if (!row) return std::unexpected(sql_context_error("find pack number", row.error()));
    if (*row) return common::fail("упаковка с номером «" + number + "» уже записана");
    return common::ok();
}

common::Result<RecordPackResult> record_pack(const SharedDatabase& db, const RecordPackPayload& p,
                                             const std::optional<PackOperator>& op) {
    // An empty std::function tests false, so the step is skipped.
    return record_pack(db, p, op, {});
}

common::Result<RecordPackResult> record_pack(const SharedDatabase& db, const RecordPackPayload& p,
                                             const std::optional<PackOperator>& op,
                                             const RecordPackStep& before_commit) {
    return record_pack(db, p, op, {}, before_commit);
}

// The overload that does the work; the shorter ones end here. Each early return leaves before the
// commit, so a failure at any step drops the box, pallet, pack and key together.
common::Result<RecordPackResult> record_pack(const SharedDatabase& db, const RecordPackPayload& p,
                                             const std::optional<PackOperator>& op,
                                             const RecordPackCheck& before_write,
                                             const RecordPackStep& before_commit) {
    if (auto s = validate(p); !s) return std::unexpected(s.error());
    auto tx = detail::WriteTransaction::begin(db, "failed to begin record-pack transaction");
    if (!tx) return std::unexpected(tx.error());
    sqlite::Connection& conn = tx->conn();
    // The lookup happens inside the write transaction, so two calls with the same key run one
    // after the other and the second finds what the first committed.
    if (p.request_key) {
        auto earlier = answered_request(conn, *p.request_key);
        if (!earlier) return std::unexpected(earlier.error());
        // Leaves before the caller's check on purpose of order: a repeated call would fail
        // check_number_free on the very pack it recorded the first time.
        if (*earlier) return std::move(**earlier);
    }
    if (before_write) {
        if (auto s = before_write(conn); !s) return std::unexpected(s.error());
    }
    RecordPackResult result;
    auto open_box = find_open_box(conn, p.nomenclature_id);
    if (!open_box) return std::unexpected(sql_context_error("find open box", open_box.error()));
    if (*open_box) {
        result.box_id = (*open_box)->id;
        result.box_number = std::move((*open_box)->number);
        result.box_limit = (*open_box)->limit;
        // Counts the pack about to be inserted: 3 live packs give 4. For a product without a limit
        // the count was never taken and this is just 1, so read it only when box_limit is above
        // zero.
        result.box_packs = (*open_box)->packs + 1;
    } else {
        auto created = create_box(conn, p);
        if (!created) return std::unexpected(created.error());
        result.box_id = created->id;
        result.box_number = std::move(created->number);
        // box_limit stays empty for a new box, which tells the caller that no limit was read,
        // unlike a limit of 0.
        result.new_box_created = true;
    }

    result.barcode_value = p.barcode_value;
    // Fields win over a template text when a spec has both. The spec's data is copied because the
    // payload is const, and its box number is overwritten with the stored one: if "17" was
    // requested but the pack went into box 42, the barcode says 42. This is why the barcode can
    // only be built once the box is known.
    if (p.barcode_spec && !p.barcode_spec->fields.empty()) {
        json::Json data = p.barcode_spec->data;
        data["box_number"] = result.box_number;
        result.barcode_value = barcode::compose_barcode_value(p.barcode_spec->fields, data);
    } else if (p.barcode_spec && p.barcode_spec->value) {
        // A template text that fills to nothing usable keeps the value the station sent (its
        // product code), as the native station falls back to it.
        json::Json data = p.barcode_spec->data;
        data["box_number"] = result.box_number;
        if (auto filled = generator::fill_barcode_template(*p.barcode_spec->value, data))
            result.barcode_value = std::move(*filled);
    }

    // Without an operator both columns are NULL. The name is stored as text in the pack row beside
    // the uuid.
    Value op_uuid = op ? Value(op->uuid) : Value(nullptr);
    Value op_name = op ? Value(op->full_name) : Value(nullptr);
    auto inserted = detail::execute(
        conn,
        "INSERT INTO pack (number, box_id, nomenclature_id, weight_netto, weight_brutto, "
        "barcode_value, station_number, status, production_date, expiration_date, batch, "
        "operator_uuid, operator_name) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'Printed', ?8, ?9, "
        "?10, ?11, ?12)",
        {p.number, result.box_id, p.nomenclature_id, p.weight_netto, p.weight_brutto,
         result.barcode_value, text_or_null(p.station_number), text_or_null(p.production_date),
         text_or_null(p.expiration_date), text_or_null(p.batch), op_uuid, op_name});
    if (!inserted) return std::unexpected(sql_context_error("insert pack", inserted.error()));
    // Taken straight after the insert, before remember_request or the caller's step can insert
    // rows of their own and change it.
    result.pack_id = conn.last_insert_rowid();
    result.number = p.number;
    // Written in the pack's transaction, so a key is found later only if its pack was committed
    // too.
    if (p.request_key) {
        if (auto s = remember_request(conn, *p.request_key, result); !s) {
            return std::unexpected(s.error());
        }
    }

    // The result is complete by now, with pack id, box and final barcode, so the step can use all
    // of it. An error here undoes the pack as well.
    if (before_commit) {
        if (auto s = before_commit(conn, result); !s) return std::unexpected(s.error());
    }
    // The result goes out only after the commit has succeeded; a caller never gets the id of a
    // pack that was rolled back.
    if (auto s = tx->commit("failed to commit record-pack transaction"); !s) {
        return std::unexpected(s.error());
    }
    return result;
}

}  // namespace operational
