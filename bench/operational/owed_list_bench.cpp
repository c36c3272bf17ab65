// The list of owed labels as the station's screens read it, on a file database holding 1,000 or
// 100,000 packs, each with its label job accepted and its ledger row settled, but for five packs
// whose label failed and is still owed: the web road's list (desktop_get_unlabelled_packs) and
// the native station's owed labels. Counter: us_per_list; the goal is the same figure at both
// sizes, the cost of what is owed and not of the packs ever recorded.

#include "core/operational/database.h"
#include "core/operational/owed_labels.h"
#include "core/operational/shared_database.h"
#include "core/operational/unlabelled_packs.h"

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

constexpr std::int64_t kOwed = 5;

// `packs` packs of one product in boxes of 10, every label printed but the last five of each
// front end's, which failed.
bool fill(const operational::SharedDatabase& db, std::int64_t packs) {
    auto lock = db.lock();
    if (!lock) return false;
    const std::string n = std::to_string(packs);
    const std::string owed = std::to_string(packs - 2 * kOwed);
    return lock->connection()
        .exec(
            "BEGIN; INSERT INTO nomenclature (id, name, exp_date) VALUES (1, 'Cheese', 30); "
            "INSERT INTO pallet (id, number, status) VALUES (1, 'P-1', 'Open'); "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            n +
            " / 10 + 1) INSERT INTO boxes (id, pallete_id, number, status, nomenclature_id) "
            "SELECT i, 1, 'K-' || i, 'Closed', 1 FROM n; "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            n +
            ") INSERT INTO pack (id, number, box_id, nomenclature_id, weight_netto, "
            "weight_brutto, status) SELECT i, 'N-' || i, i / 10 + 1, 1, 0.5, 0.55, 'Closed' FROM "
            "n; "
            "INSERT INTO due_labels (label_key, kind, item_id, origin, settled) SELECT "
            "'record-pack:' || id, 'pack', id, CASE WHEN id % 2 = 0 THEN 'native' ELSE 'web' "
            "END, CASE WHEN id <= " +
            owed +
            " THEN 'printed' END FROM pack ORDER BY id; "
            "INSERT INTO printer_delivery_jobs (job_id, state, printer_id, physical_key, "
            "protocol, connection, idempotency_key, fingerprint, config_json, action_kind, "
            "action_json, payload, payload_bytes, created_at_ms, updated_at_ms) SELECT 'job-' || "
            "id, CASE WHEN id <= " +
            owed +
            " THEN 'accepted' ELSE 'failed' END, 'p', 'tcp:h:9100', 'zpl', 'tcp', CASE WHEN id % "
            "2 = 0 THEN 'native-pack:' ELSE 'record-pack:' END || id, 'f', '{}', 'raw', '{}', "
            "x'00', 1, id, id FROM pack ORDER BY id; COMMIT;")
        .has_value();
}

void BM_OwedList(benchmark::State& state) {
    const std::int64_t packs = state.range(0);
    const bool native = state.range(1) != 0;
    BenchDir dir;
    auto db = operational::open_shared_database(dir.path);
    if (!db || !fill(*db, packs)) {
        state.SkipWithError("cannot fill the database");
        return;
    }
    std::int64_t lists = 0;
    Clock::duration spent{};
    for (auto _ : state) {
        const auto start = Clock::now();
        if (native) {
            auto owed = operational::owed_labels(
                *db, {.origin = operational::LabelOrigin::native, .answered = false});
            if (!owed || owed->total != kOwed) {
                state.SkipWithError("the native list is not the five owed labels");
                return;
            }
            benchmark::DoNotOptimize(owed->labels.data());
        } else {
            auto rows = operational::unlabelled_packs(*db, "run");
            if (!rows || (*rows)["labels"].size() != kOwed) {
                state.SkipWithError("the web list is not the five owed labels");
                return;
            }
            benchmark::DoNotOptimize((*rows)["labels"].size());
        }
        spent += Clock::now() - start;
        ++lists;
    }
    state.counters["us_per_list"] =
        std::chrono::duration<double, std::micro>(spent).count() / static_cast<double>(lists);
}

BENCHMARK(BM_OwedList)
    ->ArgNames({"packs", "native"})
    ->Args({1000, 0})
    ->Args({100000, 0})
    ->Args({1000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
