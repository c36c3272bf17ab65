// Pack recording against the cheapest write the same file allows: one pack (with a composed
// GS1 barcode value) versus one bare single-row INSERT transaction, alternately, on one file
// database in WAL mode. Counters: packs_per_s, inserts_per_s and ratio (time of a pack over
// time of a bare insert; the goal is 3 or less).

#include "core/operational/database.h"
#include "core/operational/packs.h"
#include "core/operational/shared_database.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct BenchDir {
    BenchDir() {
        std::string pattern = (stdfs::temp_directory_path() / "morvenkast-bench-XXXXXX").string();
        path = mkdtemp(pattern.data()) ? stdfs::path(pattern) : stdfs::path();
    }
    ~BenchDir() {
        std::error_code ec;
        if (!path.empty()) stdfs::remove_all(path, ec);
    }
    stdfs::path path;
};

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
    BenchDir dir;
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

}  // namespace
