// Pack recording against the cheapest write the same file allows: one pack (with a composed
// GS1 barcode value) versus one bare single-row INSERT transaction, alternately, on one file
// database in WAL mode. Counters: packs_per_s, inserts_per_s and ratio (time of a pack over
// time of a bare insert; the goal is 3 or less).
//
// And a record as the station's record command makes it, with the box decision in its
// transaction, into one box of a product whose box never closes by itself, already holding
// 0, 12,000 or 37,000 packs (a whole day of such a product). Counter: ms_per_record; the goal is
// the same figure for every size.

#include "bench/bench_dir.h"
#include "core/operational/boxes.h"
#include "core/operational/database.h"
#include "core/operational/packs.h"
#include "core/operational/shared_database.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

operational::RecordPackPayload gs1_pack() {
    operational::RecordPackPayload p;
    p.number = "0100042000001";
    p.box_number = "0100007000001";
    p.nomenclature_id = 1;
    p.weight_netto = 0.125;
    p.weight_brutto = 0.140;
    p.production_date = "2025-05-17T08:00:00.000Z";
    p.batch = "L-17";
    barcode::BarcodeSpec spec;
    for (const char* field :
         {R"({"field_type":"ai","value":"01"})", R"({"field_type":"article"})",
          R"({"field_type":"ai","value":"3103"})", R"({"field_type":"weight_netto_pack"})",
          R"({"field_type":"ai","value":"11"})", R"({"field_type":"production_date"})",
          R"({"field_type":"ai","value":"10"})", R"({"field_type":"batch_number"})"}) {
        spec.fields.push_back(*json::parse(field));
    }
    spec.data = {{"article", "4600001000012"},
                 {"weight_netto_pack", 0.125},
                 {"production_date", "2025-05-17T08:00:00.000Z"},
                 {"batch_number", "L-17"}};
    p.barcode_spec = std::move(spec);
    return p;
}

void BM_RecordPackVersusBareInsert(benchmark::State& state) {
    bench::BenchDir dir;
    auto db = operational::open_shared_database(dir.path);
    if (!db) {
        state.SkipWithError(db.error().text.c_str());
        return;
    }
    {
        auto lock = db->lock();
        (void)lock->connection().exec(
            "INSERT INTO nomenclature (id, name, exp_date) VALUES (1, 'Cheese', 30)");
    }
    const auto payload = gs1_pack();
    const operational::PackOperator op{"3f2c7a9e-0000-4000-8000-000000000001", "Anna Berg"};

    Clock::duration pack_time{}, insert_time{};
    std::int64_t n = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto r = operational::record_pack(*db, payload, op);
        auto t1 = Clock::now();
        if (!r) {
            state.SkipWithError(r.error().text.c_str());
            return;
        }
        {
            auto lock = db->lock();
            auto& conn = lock->connection();
            auto tx = sqlite::Transaction::begin(conn, sqlite::Begin::Immediate);
            auto stmt = conn.prepare_cached(
                "INSERT INTO print_errors (event_uid, message, created_at) VALUES (?1, ?2, ?3)");
            std::vector<sqlite::Value> row{std::string("bench"), std::string("bare insert"),
                                           std::string("2025-05-17T08:00:00Z")};
            if (!tx || !stmt || !(*stmt)->execute(row) || !tx->commit()) {
                state.SkipWithError("bare insert failed");
                return;
            }
        }
        auto t2 = Clock::now();
        pack_time += t1 - t0;
        insert_time += t2 - t1;
        ++n;
    }
    using Seconds = std::chrono::duration<double>;
    double pack_s = Seconds(pack_time).count(), insert_s = Seconds(insert_time).count();
    state.counters["packs_per_s"] = pack_s > 0 ? n / pack_s : 0;
    state.counters["inserts_per_s"] = insert_s > 0 ? n / insert_s : 0;
    state.counters["ratio"] = insert_s > 0 ? pack_s / insert_s : 0;
}
BENCHMARK(BM_RecordPackVersusBareInsert)->Unit(benchmark::kMicrosecond);

void BM_RecordIntoABoxThatNeverCloses(benchmark::State& state) {
    bench::BenchDir dir;
    auto db = operational::open_shared_database(dir.path);
    if (!db) {
        state.SkipWithError(db.error().text.c_str());
        return;
    }
    {
        // The packs already in the box are written at once: the bench times the records after
        // them, not the filling.
        auto lock = db->lock();
        auto& conn = lock->connection();
        auto filled = conn.exec(
            "INSERT INTO nomenclature (id, name, exp_date, close_box_counter) VALUES (1, "
            "'Cheese', 30, 0); INSERT INTO pallet (id, number) VALUES (1, 'P1'); INSERT INTO "
            "boxes (id, pallete_id, number, status, nomenclature_id) VALUES (1, 1, '1', 'Open', "
            "1); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(state.range(0)) +
            ") INSERT INTO pack (number, box_id, nomenclature_id, weight_netto, "
            "weight_brutto, status) SELECT 'f' || i, 1, 1, 0.125, 0.14, 'Printed' FROM n WHERE " +
            std::to_string(state.range(0)) + " > 0");
        if (!filled) {
            state.SkipWithError(filled.error().text.c_str());
            return;
        }
    }
    auto payload = gs1_pack();
    const operational::PackOperator op{"3f2c7a9e-0000-4000-8000-000000000001", "Anna Berg"};
    const auto decide = [](sqlite::Connection& conn,
                           const operational::RecordPackResult& r) -> common::Status {
        auto full = operational::close_box_when_full(conn, r.box_id);
        if (!full) return std::unexpected(full.error());
        if (*full) return common::fail("a box without a counter closed");
        return common::ok();
    };
    Clock::duration spent{};
    std::int64_t n = 0;
    for (auto _ : state) {
        payload.number = "r" + std::to_string(n);
        auto t0 = Clock::now();
        auto r = operational::record_pack(*db, payload, op, {}, decide);
        spent += Clock::now() - t0;
        if (!r || r->box_id != 1) {
            state.SkipWithError(r ? "the record opened another box" : r.error().text.c_str());
            return;
        }
        ++n;
    }
    state.counters["ms_per_record"] =
        n > 0 ? std::chrono::duration<double, std::milli>(spent).count() / n : 0;
}
BENCHMARK(BM_RecordIntoABoxThatNeverCloses)
    ->Arg(0)
    ->Arg(12'000)
    ->Arg(37'000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
