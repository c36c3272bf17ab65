// A start of either station against the print store a month of labels leaves: 100,000 or
// 800,000 label jobs (800,000 is about 30 days at 24,000 labels a day, the 30 days the store
// keeps finished jobs; 24,000 is a day's, to compare with), nearly all accepted, a few failed,
// cancelled or left uncertain, the newest 1,000 accepted ones with their printer data (8,000 bytes
// each) and the older ones without it, as the store keeps them. Each start opens the store (its
// recovery of interrupted jobs and its prune) and makes the reads of it both stations make as they
// start: the queued jobs to deliver again, the queue's summary (the web station's heartbeat, the
// native queue's counts), the newest jobs of the queue screens, the web page's newest pack label
// and the native station's last label to repeat. Counter: ms_per_start; the goal is the same figure
// for a month's labels as for a day's.

#include "bench/bench_dir.h"
#include "core/operational/database.h"
#include "core/operational/pack_label_jobs.h"
#include "core/operational/shared_database.h"
#include "core/printer/durable/list.h"
#include "core/printer/durable/recovery.h"
#include "core/printer/durable/status_answers.h"
#include "core/printer/durable/store.h"
#include "core/printer/model/device_config.h"
#include "core/printer/model/receipt.h"
#include "native/native_print/last_label.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The printer configuration every job carries and the receipt of an accepted one, as the
// station stores them.
printer::PrinterDeviceConfig device_config() {
    printer::PrinterDeviceConfig config;
    config.id = "pack-printer";
    config.name = "Line 1";
    config.protocol = "zpl";
    config.connection = "tcp";
    config.ip = "192.0.2.40";
    config.port = 9100;
    config.tcp_job_boundary = "stream";
    return config;
}

std::string config_json() {
    return printer::device_config_to_json(device_config()).dump();
}

std::string receipt_json() {
    printer::PrintReceipt receipt;
    receipt.printer_id = "pack-printer";
    receipt.physical_key = "tcp:192.0.2.40:9100";
    receipt.bytes = 8000;
    receipt.send_ms = 3;
    receipt.reused_connection = true;
    receipt.delivery_state = "transport-accepted";
    receipt.confirmation_mode = "transport-write";
    receipt.durable_state = "accepted";
    return receipt.serialize();
}

// `jobs` label jobs over the last 30 days less an hour, oldest first, in one transaction; as
// this version keeps them, or (`every_payload`) as an earlier one did, every job with its data.
common::Status fill(const stdfs::path& data_dir, std::int64_t jobs, bool every_payload = false) {
    auto conn = operational::open_operational_db(data_dir);
    if (!conn) return std::unexpected(conn.error());
    const std::int64_t now = printer::durable::now_ms();
    const std::int64_t span = printer::durable::kRetentionMs - 3'600'000;
    const std::string n = std::to_string(jobs);
    const std::string sql =
        "BEGIN; WITH RECURSIVE i(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM i WHERE k < " + n +
        ") INSERT INTO printer_delivery_jobs (job_id, state, printer_id, printer_name, "
        "physical_key, protocol, connection, idempotency_key, fingerprint, config_json, "
        "action_kind, action_json, payload, payload_bytes, attempt_count, created_at_ms, "
        "updated_at_ms, accepted_at_ms, last_error, receipt_json) SELECT lower(hex(randomblob(4)) "
        "|| '-' || hex(randomblob(2)) || '-4' || substr(hex(randomblob(2)), 2) || '-a' || "
        "substr(hex(randomblob(2)), 2) || '-' || hex(randomblob(6))), s, 'pack-printer', 'Line 1', "
        "'tcp:192.0.2.40:9100', 'zpl', 'tcp', CASE WHEN k % 2 = 0 THEN 'record-pack:' ELSE "
        "'native-pack:' END || k, '0123456789ABCDEF', '" +
        config_json() + "', 'raw', '{}', CASE WHEN s = 'accepted' AND k <= " +
        (every_payload ? std::string("0") : n) +
        " - 1000 THEN zeroblob(0) ELSE randomblob(8000) END, 8000, 1, t, t + 40, CASE WHEN s = "
        "'accepted' THEN t + 40 END, CASE WHEN s != 'accepted' THEN 'the printer refused the "
        "connection' END, CASE WHEN s = 'accepted' THEN '" +
        receipt_json() + "' END FROM (SELECT k, " + std::to_string(now - span) + " + k * " +
        std::to_string(span) + " / " + n +
        " AS t, CASE WHEN k % 997 = 0 THEN 'failed' WHEN k % 1999 = 0 THEN 'cancelled' WHEN k % "
        "4999 = 0 THEN 'uncertain' ELSE 'accepted' END AS s FROM i); COMMIT; PRAGMA "
        "wal_checkpoint(TRUNCATE);";
    return conn->exec(sql);
}

void BM_StartWithAMonthOfLabels(benchmark::State& state) {
    bench::BenchDir dir;
    if (auto s = fill(dir.path, state.range(0)); !s) {
        state.SkipWithError(s.error().text.c_str());
        return;
    }
    const auto db_path = dir.path / operational::kDatabaseFileName;
    auto operational_db = operational::open_shared_database(dir.path);
    if (!operational_db) {
        state.SkipWithError(operational_db.error().text.c_str());
        return;
    }
    // The first open after the fill counts the stored jobs by state once, as the first start of
    // a store an earlier version made does; the starts after it are timed.
    if (auto first = printer::durable::open_store(db_path); !first) {
        state.SkipWithError(first.error().text.c_str());
        return;
    }
    Clock::duration spent{};
    std::int64_t starts = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto store = printer::durable::open_store(db_path);
        if (!store) {
            state.SkipWithError(store.error().text.c_str());
            return;
        }
        auto& s = **store;
        std::optional<common::Error> failed;
        const auto read = [&failed](const auto& result) {
            if (!result && !failed) failed = result.error();
        };
        read(printer::durable::load_recovery_jobs(s));
        read(printer::durable::summarize(s));
        read(printer::durable::list_jobs(s, std::nullopt, 50));
        read(printer::durable::list_jobs(s, std::nullopt, 200));
        read(printer::durable::kept_status_answers(s));
        read(operational::newest_pack_label(*operational_db));
        read(native_print::last_label_in_store(s));
        spent += Clock::now() - t0;
        if (failed) {
            state.SkipWithError(failed->text.c_str());
            return;
        }
        ++starts;
    }
    std::error_code ec;
    state.counters["store_mb"] =
        static_cast<double>(stdfs::file_size(db_path, ec)) / (1024.0 * 1024.0);
    state.counters["ms_per_start"] =
        starts > 0 ? std::chrono::duration<double, std::milli>(spent).count() / starts : 0;
}
BENCHMARK(BM_StartWithAMonthOfLabels)
    ->Arg(24'000)
    ->Arg(100'000)
    ->Arg(800'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Labels taken by a printer one after another, each registered, sent and accepted, on a store
// of `jobs` label jobs an earlier version filled, every one with its data: each acceptance
// clears a step of the older jobs' data. Counters: ms_per_label, the mean of a label's
// acceptance over the labels that drain the store, and max_ms_per_label, the longest of them;
// ms_per_label_after, the same once the store holds the kept ones' data alone. The log is copied
// back into the file between two labels, untimed, as the station's checkpoint thread does.
void BM_LabelsOnAStoreAnEarlierVersionFilled(benchmark::State& state) {
    bench::BenchDir dir;
    const std::int64_t jobs = state.range(0);
    if (auto s = fill(dir.path, jobs, true); !s) {
        state.SkipWithError(s.error().text.c_str());
        return;
    }
    auto opened = printer::durable::open_store(dir.path / operational::kDatabaseFileName);
    if (!opened) {
        state.SkipWithError(opened.error().text.c_str());
        return;
    }
    auto& store = **opened;
    const auto config = device_config();
    const std::string key = printer::physical_key(config);
    printer::PrintReceipt receipt;
    receipt.printer_id = config.id;
    receipt.delivery_state = "transport-accepted";
    receipt.confirmation_mode = "transport-write";
    const auto label = [&](std::int64_t n) -> common::Result<Clock::duration> {
        printer::RawAction action{printer::Bytes(8000, static_cast<std::uint8_t>('A' + n % 26))};
        auto registered = printer::durable::register_job(
            store, config, key, printer::job_fingerprint(action) + n, action);
        if (!registered) return std::unexpected(registered.error());
        const auto id = registered->job_id();
        if (auto sending = printer::durable::mark_sending(store, id); !sending)
            return std::unexpected(sending.error());
        const auto t0 = Clock::now();
        if (auto s = printer::durable::mark_accepted(store, id, receipt); !s)
            return std::unexpected(s.error());
        return Clock::now() - t0;
    };
    // The station's checkpoint thread copies the log back into the file between labels.
    const auto holding = [&]() -> std::int64_t {
        auto locked = store.lock();
        if (!locked.connection.exec("PRAGMA wal_checkpoint(PASSIVE)")) return -1;
        auto stmt = locked.connection.prepare(
            "SELECT COUNT(*) FROM printer_delivery_jobs WHERE length(payload) > 0");
        if (!stmt || !stmt->step().value_or(false)) return -1;
        return stmt->column_int64(0);
    };
    using Ms = std::chrono::duration<double, std::milli>;
    Clock::duration draining{}, longest{}, after{};
    std::int64_t drained = 0, labelled_after = 0;
    for (auto _ : state) {
        std::int64_t n = 0;
        while (holding() > static_cast<std::int64_t>(printer::durable::kKeptPayloadJobs) * 3 / 2) {
            auto spent = label(n++);
            if (!spent) {
                state.SkipWithError(spent.error().text.c_str());
                return;
            }
            draining += *spent;
            longest = std::max(longest, *spent);
            ++drained;
        }
        for (int k = 0; k < 200; ++k, ++labelled_after) {
            if (holding() < 0) {
                state.SkipWithError("checkpoint failed");
                return;
            }
            auto spent = label(n++);
            if (!spent) {
                state.SkipWithError(spent.error().text.c_str());
                return;
            }
            after += *spent;
        }
    }
    state.counters["labels_to_drain"] = static_cast<double>(drained);
    state.counters["ms_per_label"] = drained > 0 ? Ms(draining).count() / drained : 0;
    state.counters["max_ms_per_label"] = Ms(longest).count();
    state.counters["ms_per_label_after"] =
        labelled_after > 0 ? Ms(after).count() / labelled_after : 0;
}
BENCHMARK(BM_LabelsOnAStoreAnEarlierVersionFilled)
    ->Arg(24'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
