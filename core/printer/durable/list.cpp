/*
 * Answers the queue's two questions, which jobs there are and how many are in each state, from the
 * store's database. The list checks its filter and limit before it takes the store's lock, then
 * picks one of two SQL texts and turns each row into a record. The summary reads the maintained
 * counts instead of the jobs and spreads them over named fields, which are then written as JSON
 * under the same state texts that the rows use.
 */
#include "core/printer/durable/list.h"
#include "core/common/text.h"

#include "core/printer/durable/job_counts.h"
#include "core/printer/durable/rows.h"
#include "core/printer/model/text.h"

#include <fmt/format.h>
#include <map>

namespace printer::durable {

json::OrderedJson DurableSummary::to_json() const {
    json::OrderedJson j = json::OrderedJson::object();
    j[state_text(JobState::Queued)] = queued;
    j[state_text(JobState::Rendering)] = rendering;
    j[state_text(JobState::Sending)] = sending;
    j[state_text(JobState::Accepted)] = accepted;
    j[state_text(JobState::Uncertain)] = uncertain;
    j[state_text(JobState::Failed)] = failed;
    j[state_text(JobState::Cancelled)] = cancelled;
    j["total"] = total;
    j["startupMarkedUncertain"] = startup_marked_uncertain;
    j["maxRecoveryJobs"] = kMaxRecoveryJobs;
    j["maxListJobs"] = kMaxListJobs;
    j["retentionMs"] = kRetentionMs;
    return j;
}

common::Result<std::vector<DurableJobRecord>> list_jobs(DurableStore& store,
                                                        std::optional<std::string_view> state,
                                                        std::optional<std::uint64_t> limit) {
    // An absent filter and one of blanks alone both end up empty, which stands for all states from
    // here on.
    std::string filter = state ? std::string(common::trim_unicode_space(*state)) : std::string();
    if (!filter.empty() && !parse_state(filter))
        return common::fail("invalid durable print state filter: " + filter);
    // Clamped while still unsigned, so the cast cannot overflow: a limit of 0 becomes 1, and 1000
    // becomes 200.
    const auto n = static_cast<std::int64_t>(
        std::clamp<std::uint64_t>(limit.value_or(kDefaultListJobs), 1, kMaxListJobs));

    auto locked = store.lock();
    auto& db = locked.connection;
    // Without a filter the newest of each state are taken by the state index, and the newest
    // of those read: the list costs the same with a month of history as with a day.
    std::string newest_of_each_state;
    // The newest n jobs overall include at most n of any one state, so n from each state are
    // enough. With a limit of 50 that makes at most 7 x 50 = 350 candidate ids, of which the
    // newest 50 are read in full. The state names come from state_text, not from the caller, so
    // they can be written into the SQL.
    for (const JobState each : kJobStates) {
        newest_of_each_state += fmt::format(
            "{}SELECT * FROM (SELECT id, created_at_ms FROM printer_delivery_jobs WHERE state = "
            "'{}' ORDER BY created_at_ms DESC, id DESC LIMIT ?1)",
            newest_of_each_state.empty() ? "" : " UNION ALL ", state_text(each));
    }
    // The outer ORDER BY is needed although the ids were picked in order, because IN passes on no
    // order. The id settles ties between jobs created in the same millisecond.
    const std::string sql =
        filter.empty()
            ? fmt::format(
                  "SELECT {} FROM printer_delivery_jobs WHERE id IN (SELECT id FROM ({}) "
                  "ORDER BY created_at_ms DESC, id DESC LIMIT ?1) ORDER BY created_at_ms "
                  "DESC, id DESC",
                  detail::kRecordColumns, newest_of_each_state)
            : fmt::format(
                  "SELECT {} FROM printer_delivery_jobs WHERE state = ?1 ORDER BY "
                  "created_at_ms DESC, id DESC LIMIT ?2",
                  detail::kRecordColumns);
    auto stmt = db.prepare(sql);
    if (!stmt) return common::fail("prepare durable print job list", stmt.error());
    // The values must match the text chosen above: without a filter ?1 is the limit, used by each
    // inner select and the outer one; with a filter ?1 is the state and ?2 the limit.
    auto bound = filter.empty() ? stmt->bind_all({n}) : stmt->bind_all({filter, n});
    if (!bound) return common::fail("query durable print jobs", bound.error());
    std::vector<DurableJobRecord> out;
    for (;;) {
        auto row = stmt->step();
        // The context tells a query that failed at once from one that broke off after some rows;
        // in both cases the rows read so far are dropped.
        if (!row)
            return common::fail(
                out.empty() ? "query durable print jobs" : "decode durable print jobs",
                row.error());
        if (!*row) break;
        auto record = detail::read_record(*stmt);
        if (!record) return std::unexpected(record.error());
        out.push_back(std::move(*record));
    }
    return out;
}

common::Result<DurableSummary> summarize(DurableStore& store) {
    auto locked = store.lock();
    // Counted as the jobs come and go (job_counts.h), not by reading every job.
    auto found = job_counts(locked.connection);
    if (!found) return common::fail("query durable print summary", found.error());
    const std::map<std::string, std::uint64_t>& counts = *found;
    DurableSummary s;
    // The map leaves out states without jobs, so a missing entry means 0.
    auto take = [&](JobState state) {
        auto it = counts.find(std::string(state_text(state)));
        return it == counts.end() ? 0 : it->second;
    };
    s.queued = take(JobState::Queued);
    s.rendering = take(JobState::Rendering);
    s.sending = take(JobState::Sending);
    s.accepted = take(JobState::Accepted);
    s.uncertain = take(JobState::Uncertain);
    s.failed = take(JobState::Failed);
    s.cancelled = take(JobState::Cancelled);
    // Sums what the table holds, not the seven fields, so a job stored under some other state text
    // would still be in the total.
    for (const auto& [_, c] : counts) s.total += c;
    s.startup_marked_uncertain = static_cast<std::uint64_t>(store.startup_marked_uncertain());
    return s;
}

}  // namespace printer::durable
