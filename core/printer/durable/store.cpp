#include "core/printer/durable/store.h"

#include "core/encoding/hex.h"
#include "core/operational/schema.h"
#include "core/printer/durable/job_counts.h"
#include "core/printer/durable/spooler_cancels.h"
#include "core/printer/durable/status_answers.h"

#include <openssl/rand.h>

#include <chrono>
#include <limits>

namespace printer::durable {

std::int64_t now_ms() {
    using namespace std::chrono;
    const auto since = system_clock::now().time_since_epoch();
    if (since.count() < 0) return 0;
    const auto ms = duration_cast<milliseconds>(since).count();
    return ms < 0 ? std::numeric_limits<std::int64_t>::max() : ms;
}

bool is_uuid(std::string_view t) {
    auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    auto all_hex = [&](std::string_view s) {
        for (char c : s)
            if (!hex(c)) return false;
        return true;
    };
    if (t.size() >= 9 && (t.substr(0, 9) == "urn:uuid:" || t.substr(0, 9) == "URN:UUID:"))
        t.remove_prefix(9);
    if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
    if (t.size() == 32) return all_hex(t);
    if (t.size() != 36) return false;
    for (std::size_t i = 0; i < 36; ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? t[i] != '-' : !hex(t[i])) return false;
    }
    return true;
}

namespace {

// The newest accepted jobs that still hold their printer data, oldest first, by the state
// index: the kept ones of the last run. The older ones lost theirs then, but for those of a store
// an earlier version filled: the walk that clears theirs starts below the last one read.
common::Result<KeptPayloads> kept_payloads(sql::Connection& conn) {
    auto stmt = conn.prepare(
        "SELECT id, length(payload), created_at_ms FROM printer_delivery_jobs WHERE state = ?1 "
        "ORDER BY created_at_ms DESC, id DESC LIMIT ?2");
    if (!stmt) return std::unexpected(stmt.error());
    if (auto s = stmt->bind_all({std::string(state_text(JobState::Accepted)),
                                 static_cast<std::int64_t>(kKeptPayloadJobs)});
        !s)
        return std::unexpected(s.error());
    KeptPayloads kept;
    std::size_t read = 0;
    for (;;) {
        auto row = stmt->step();
        if (!row) return std::unexpected(row.error());
        if (!*row) break;
        if (++read == kKeptPayloadJobs)
            kept.older = KeptPayloads::Position{stmt->column_int64(2), stmt->column_int64(0)};
        const std::int64_t bytes = stmt->column_int64(1);
        if (bytes == 0) continue;
        kept.jobs.push_front({stmt->column_int64(0), bytes});
        kept.bytes += bytes;
    }
    return kept;
}

}  // namespace

common::Result<std::shared_ptr<DurableStore>> open_store(const std::filesystem::path& db_path) {
    auto conn = sql::Connection::open(db_path);
    if (!conn) return common::fail("open durable print database", conn.error());
    if (auto s = conn->set_busy_timeout(std::chrono::milliseconds(kBusyTimeoutMs)); !s)
        return common::fail("set durable print busy timeout", s.error());
    if (auto s = conn->exec("PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL; "
                            "PRAGMA wal_autocheckpoint = 10000;");
        !s)
        return common::fail("configure durable print database", s.error());
    for (std::string_view part :
         {operational::kDeliveryJobsTableSql, operational::kDeliveryJobsIndexesSql,
          kSpoolerCancelsTableSql, kStatusAnswersTableSql})
        if (auto s = conn->exec(part); !s)
            return common::fail("initialize durable print schema", s.error());
    if (auto s = ensure_job_counts(*conn); !s)
        return common::fail("initialize durable print schema", s.error());

    const std::int64_t now = now_ms();
    std::int64_t marked = 0;
    // Read before they are marked, so the station can name each one; the same connection and
    // no other writer yet, so nothing moves between the read and the update.
    std::vector<std::string> cut;
    {
        auto stmt = conn->prepare(
            "SELECT job_id FROM printer_delivery_jobs WHERE state IN (?1, ?2) ORDER BY id");
        if (!stmt) return common::fail("recover interrupted durable print jobs", stmt.error());
        if (auto s = stmt->bind_all({std::string(state_text(JobState::Rendering)),
                                     std::string(state_text(JobState::Sending))});
            !s)
            return common::fail("recover interrupted durable print jobs", s.error());
        for (;;) {
            auto row = stmt->step();
            if (!row) return common::fail("recover interrupted durable print jobs", row.error());
            if (!*row) break;
            cut.push_back(stmt->column_text(0));
        }
    }
    {
        auto stmt = conn->prepare(
            "UPDATE printer_delivery_jobs SET state = ?2, updated_at_ms = ?1, last_error "
            "= COALESCE(last_error, 'process stopped while delivery was in progress') WHERE state "
            "IN (?3, ?4)");
        if (!stmt) return common::fail("recover interrupted durable print jobs", stmt.error());
        auto changed = stmt->execute({now, std::string(state_text(JobState::Uncertain)),
                                      std::string(state_text(JobState::Rendering)),
                                      std::string(state_text(JobState::Sending))});
        if (!changed)
            return common::fail("recover interrupted durable print jobs", changed.error());
        marked = *changed;
    }
    {
        // A row is created before it is last changed, so the rows to prune are found by the
        // state index's creation times: the prune reads the rows it deletes (and the few
        // finished ones changed since), not every finished job of the last 30 days.
        auto stmt = conn->prepare(
            "DELETE FROM printer_delivery_jobs WHERE state IN (?2, ?3, ?4) AND created_at_ms < ?1 "
            "AND updated_at_ms < ?1");
        if (!stmt) return common::fail("prune durable print history", stmt.error());
        if (auto s = stmt->execute({now - kRetentionMs, std::string(state_text(JobState::Accepted)),
                                    std::string(state_text(JobState::Failed)),
                                    std::string(state_text(JobState::Cancelled))});
            !s)
            return common::fail("prune durable print history", s.error());
    }
    auto kept = kept_payloads(*conn);
    if (!kept) return common::fail("read kept durable print data", kept.error());
    return std::make_shared<DurableStore>(std::move(*conn), marked, std::move(cut),
                                          std::move(*kept));
}

}  // namespace printer::durable
