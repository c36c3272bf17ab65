// The web station's record as its record command makes it, beside the cheapest write the same
// file allows, in one run. Each record takes the station's own steps in its transaction: the
// check that no other product's box is open and that the number is free, the pack's owed label,
// the box decision and, for the record that fills its box, the box's close and its owed label
// (RecordSteps). The product's box holds 4 packs: every fourth record closes its box and the one
// after it opens the next. Between two records the page's reads that a record makes it send
// (the counters, the open pallet with its boxes and packs, the newest pack label) run untimed on
// the same connection, as on the station, and one bare single-row INSERT transaction is timed. The
// station copies its log back into the file on a thread of its own, never in a record's commit:
// here that is done between two records, untimed.
//
// Counters, each a mean over its records divided by the mean bare insert:
//   record_ratio      a record into the open box that leaves it open;
//   new_box_ratio     a record that opens the next box;
//   close_ratio       the record that fills its box and closes it;
//   close_step_ratio  what that record takes beyond a record_ratio one: the close of a box;
//   owe_label_ratio   the owed label, its step inside the record's transaction.
//   same_pages_ratio  bare single-row INSERTs, one transaction, into b-trees laid out as a
//                     record's are (a table with two indexes and its sequence, a table kept in
//                     the b-tree of its key, a table with a unique key and an index): the eight
//                     pages a record writes, without the record's reads and checks, the least a
//                     record can cost.
// And insert_us, open_box_check_us, owe_label_us and box_decision_us (the steps inside the
// record's transaction, per record). The goal is 3 or less for record_ratio, close_step_ratio
// and owe_label_ratio.

#include "bench/bench_dir.h"
#include "core/operational/counters.h"
#include "core/operational/one_open_box.h"
#include "core/operational/pack_label_jobs.h"
#include "core/operational/pallets.h"
#include "core/operational/record_steps.h"
#include "core/operational/shared_database.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

operational::RecordPackPayload pack(std::int64_t n) {
    operational::RecordPackPayload p;
    p.number = "0100042" + std::to_string(1'000'000 + n);
    p.box_number = "0100007" + std::to_string(1'000'000 + n);
    p.nomenclature_id = 1;
    p.weight_netto = 0.125;
    p.weight_brutto = 0.140;
    p.barcode_value = "0104600001000012310300012511250517";
    p.production_date = "2025-05-17T08:00:00.000Z";
    p.batch = "L-17";
    p.request_key = "3f2c7a9e-1000-4000-8000-" + std::to_string(100'000'000'000 + n);
    return p;
}

common::Status bare_insert(const operational::SharedDatabase& db) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto& conn = lock->connection();
    auto tx = sqlite::Transaction::begin(conn, sqlite::Begin::Immediate);
    if (!tx) return std::unexpected(tx.error());
    auto stmt = conn.prepare_cached(
        "INSERT INTO print_errors (event_uid, message, created_at) VALUES (?1, ?2, ?3)");
    if (!stmt) return std::unexpected(stmt.error());
    if (auto s = (*stmt)->execute({std::string("bench"), std::string("bare insert"),
                                   std::string("2025-05-17T08:00:00Z")});
        !s)
        return std::unexpected(s.error());
    return tx->commit();
}

// The bench's own tables for the same pages as a record.
constexpr std::string_view kSamePagesTablesSql =
    "CREATE TABLE bench_one (id INTEGER PRIMARY KEY AUTOINCREMENT, a TEXT NOT NULL, b INTEGER "
    "NOT NULL, c TEXT); CREATE INDEX bench_one_a ON bench_one (a); CREATE INDEX bench_one_b ON "
    "bench_one (b, c); CREATE TABLE bench_two (k TEXT PRIMARY KEY NOT NULL, v INTEGER NOT NULL, "
    "w TEXT NOT NULL) WITHOUT ROWID; CREATE TABLE bench_three (id INTEGER PRIMARY KEY "
    "AUTOINCREMENT, k TEXT NOT "
    "NULL UNIQUE, v INTEGER NOT NULL, s TEXT); CREATE INDEX bench_three_open ON bench_three (id) "
    "WHERE s IS NULL";

common::Status same_pages(const operational::SharedDatabase& db, std::int64_t n) {
    auto lock = db.lock();
    if (!lock) return std::unexpected(lock.error());
    auto& conn = lock->connection();
    auto tx = sqlite::Transaction::begin(conn, sqlite::Begin::Immediate);
    if (!tx) return std::unexpected(tx.error());
    const std::string key = "3f2c7a9e-1000-4000-8000-" + std::to_string(100'000'000'000 + n);
    for (const auto& [sql, values] :
         std::initializer_list<std::pair<std::string_view, std::vector<sqlite::Value>>>{
             {"INSERT INTO bench_one (a, b, c) VALUES (?1, 1, 'Printed')",
              {"0100042" + std::to_string(1'000'000 + n)}},
             {"INSERT INTO bench_two (k, v, w) VALUES (?1, ?2, '0100007')", {key, n}},
             {"INSERT INTO bench_three (k, v) VALUES (?1, ?2)",
              {"record-pack:" + std::to_string(n), n}}}) {
        auto stmt = conn.prepare_cached(sql);
        if (!stmt) return std::unexpected(stmt.error());
        if (auto s = (*stmt)->execute(values); !s) return std::unexpected(s.error());
    }
    return tx->commit();
}

// A mean time over `n`.
struct Tally {
    Clock::duration spent{};
    std::int64_t n = 0;
    void add(Clock::duration d) {
        spent += d;
        ++n;
    }
    double mean() const { return n > 0 ? Seconds(spent).count() / static_cast<double>(n) : 0; }
};

void BM_StationRecordVersusBareInsert(benchmark::State& state) {
    bench::BenchDir dir;
    auto db = operational::open_shared_database(dir.path);
    if (!db) {
        state.SkipWithError(db.error().text.c_str());
        return;
    }
    {
        auto lock = db->lock();
        auto made = lock->connection().exec(
            "INSERT INTO labels (id, name, structure) VALUES (7, 'Box', '{\"elements\":[]}'); "
            "INSERT INTO nomenclature (id, name, exp_date, templates_pack_label, "
            "templates_box_label, close_box_counter) VALUES (1, 'Cheese', 30, 7, 7, 4)");
        if (made) made = lock->connection().exec(kSamePagesTablesSql);
        if (!made) {
            state.SkipWithError(made.error().text.c_str());
            return;
        }
    }
    const operational::PackOperator op{"3f2c7a9e-0000-4000-8000-000000000001", "Anna Berg"};
    const std::string run = "3f2c7a9e-0000-4000-8000-000000000002";

    Tally record, new_box, close, insert, floor, check, owe, decision;
    std::int64_t n = 0;
    for (auto _ : state) {
        // Not a multiple of the box's 4 packs: the first commit after a checkpoint, which starts
        // the log anew, falls on every kind of record alike.
        if (n % 101 == 0) {
            state.PauseTiming();
            auto lock = db->lock();
            if (!lock || !lock->connection().exec("PRAGMA wal_checkpoint(PASSIVE)")) {
                state.SkipWithError("checkpoint failed");
                return;
            }
            state.ResumeTiming();
        }
        const auto payload = pack(n++);
        std::optional<operational::OpenBoxElsewhere> elsewhere;
        const auto beside = operational::refuse_beside_open_box(payload.nomenclature_id, elsewhere);
        operational::RecordSteps steps{payload.request_key, run};
        const auto t0 = Clock::now();
        auto recorded = operational::record_pack(
            *db, payload, op,
            [&](sqlite::Connection& conn) {
                const auto c0 = Clock::now();
                auto s = beside(conn);
                if (s) s = operational::check_number_free(conn, payload.number);
                check.add(Clock::now() - c0);
                return s;
            },
            [&](sqlite::Connection& conn, const operational::RecordPackResult& r) {
                const auto s0 = Clock::now();
                auto s = steps.owe_pack(conn, r);
                const auto s1 = Clock::now();
                if (s) s = steps.close_when_full(conn, r);
                owe.add(s1 - s0);
                decision.add(Clock::now() - s1);
                return s;
            });
        const auto t1 = Clock::now();
        if (!recorded) {
            state.SkipWithError(recorded.error().text.c_str());
            return;
        }
        (steps.closed ? close : recorded->new_box_created ? new_box : record).add(t1 - t0);
        if (!operational::get_latest_counters(*db, payload.nomenclature_id) ||
            !operational::open_pallet_content(*db, payload.nomenclature_id) ||
            !operational::newest_pack_label(*db)) {
            state.SkipWithError("a page's read failed");
            return;
        }
        const auto t2 = Clock::now();
        if (auto s = bare_insert(*db); !s) {
            state.SkipWithError(s.error().text.c_str());
            return;
        }
        insert.add(Clock::now() - t2);
        const auto t3 = Clock::now();
        if (auto s = same_pages(*db, n); !s) {
            state.SkipWithError(s.error().text.c_str());
            return;
        }
        floor.add(Clock::now() - t3);
    }
    const double bare = insert.mean();
    const auto ratio = [bare](double t) { return bare > 0 ? t / bare : 0; };
    state.counters["record_ratio"] = ratio(record.mean());
    state.counters["new_box_ratio"] = ratio(new_box.mean());
    state.counters["close_ratio"] = ratio(close.mean());
    state.counters["close_step_ratio"] = ratio(close.mean() - record.mean());
    state.counters["owe_label_ratio"] = ratio(owe.mean());
    state.counters["same_pages_ratio"] = ratio(floor.mean());
    state.counters["insert_us"] = bare * 1e6;
    state.counters["open_box_check_us"] = check.mean() * 1e6;
    state.counters["owe_label_us"] = owe.mean() * 1e6;
    state.counters["box_decision_us"] = decision.mean() * 1e6;
}
BENCHMARK(BM_StationRecordVersusBareInsert)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3000)
    ->Repetitions(3);

}  // namespace
