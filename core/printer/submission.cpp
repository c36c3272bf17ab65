#include "core/printer/submission.h"

#include "core/printer/events.h"

#include <fmt/format.h>

#include <expected>

namespace printer {

namespace {

using Clock = std::chrono::steady_clock;

// What the cache says about a keyed job: go on as its owner, or the final answer.
struct CacheDecision {
    bool owner = false;
    std::optional<PrintOutcome> answer;
};

// `item`: the key names one item's own label, whichever printer and bytes it goes with; a
// send of it waits for one on its way and takes its answer, and one that failed (not one byte
// sent) leaves the decision to the durable store.
CacheDecision consult_cache(PrinterTransportState& state, const SharedSink& sink,
                            const PrinterDeviceConfig& config, const std::string& cache_key,
                            std::uint64_t fingerprint, bool item) {
    auto& counters = *state.counters();
    const auto deadline = Clock::now() + kOutcomeWait;
    std::unique_lock lock(state.idempotency_mutex);
    auto& cache = state.idempotency;
    cache.expire(Clock::now());
    while (IdempotencyEntry* entry = cache.find(cache_key)) {
        cache.touch(*entry, Clock::now());
        if (entry->fingerprint != fingerprint && !item) {
            counters.idempotency_conflicts.fetch_add(1);
            return {false,
                    common::fail("idempotency key conflict for printer " + printer_label(config))};
        }
        if (entry->state == IdempotencyEntry::State::in_flight) {
            if (state.idempotency_changed.wait_until(lock, deadline) == std::cv_status::timeout &&
                Clock::now() >= deadline)
                return {false,
                        common::fail("timed out waiting for the first idempotent print attempt")};
            continue;  // look again: finished, or gone after a failed registration
        }
        if (entry->state == IdempotencyEntry::State::failed && item && !entry->uncertain) {
            cache.erase(cache_key);
            break;
        }
        if (entry->state == IdempotencyEntry::State::failed) {
            counters.uncertain_jobs.fetch_add(1);
            return {false, std::unexpected(DeliveryError{
                               common::Error{"IDEMPOTENCY_OUTCOME_UNCERTAIN: previous attempt "
                                             "with this key failed: " +
                                             entry->error},
                               entry->uncertain})};
        }
        counters.deduplicated_jobs.fetch_add(1);
        PrintReceipt copy = *entry->receipt;
        copy.deduplicated = true;
        lock.unlock();
        emit_status_update(*sink, config.id, "connected", &copy);
        log_duplicate_suppressed(*sink, config, physical_key(config), copy);
        return {false, PrintOutcome(std::move(copy))};
    }
    if (cache.entries.size() >= kMaxIdempotencyEntries && !cache.evict_one())
        return {false,
                common::fail(fmt::format("printer idempotency cache reached {} in-flight entries",
                                         kMaxIdempotencyEntries))};
    IdempotencyEntry entry;
    entry.fingerprint = fingerprint;
    entry.created = entry.last_seen = Clock::now();
    cache.insert(cache_key, std::move(entry));
    return {true, std::nullopt};
}

void drop_entry(PrinterTransportState& state, const std::string& cache_key,
                std::uint64_t fingerprint) {
    {
        std::lock_guard lock(state.idempotency_mutex);
        auto* entry = state.idempotency.find(cache_key);
        if (entry && entry->fingerprint == fingerprint) state.idempotency.erase(cache_key);
    }
    state.idempotency_changed.notify_all();
}

}  // namespace

IdempotencyEntry* IdempotencyCache::find(const std::string& key) {
    auto it = entries.find(key);
    return it == entries.end() ? nullptr : &it->second;
}

void IdempotencyCache::touch(IdempotencyEntry& entry, Clock::time_point now) {
    entry.last_seen = now;
    by_recency.splice(by_recency.end(), by_recency, entry.recency);
}

void IdempotencyCache::insert(const std::string& key, IdempotencyEntry entry) {
    entry.recency = by_recency.insert(by_recency.end(), key);
    by_creation.emplace_back(entry.created, key);
    entries.insert_or_assign(key, std::move(entry));
}

void IdempotencyCache::erase(const std::string& key) {
    auto it = entries.find(key);
    if (it == entries.end()) return;
    by_recency.erase(it->second.recency);
    entries.erase(it);
}

void IdempotencyCache::expire(Clock::time_point now) {
    // Creation order is time order; stop at the first entry still within its lifetime. An
    // expired entry still in flight stays until it finishes (and the next sweep takes it).
    std::size_t kept = 0;
    while (kept < by_creation.size() && now - by_creation[kept].first > kIdempotencyTtl) {
        const auto& [created, key] = by_creation[kept];
        auto* entry = find(key);
        if (entry && entry->created == created &&
            entry->state == IdempotencyEntry::State::in_flight) {
            ++kept;
            continue;
        }
        if (entry && entry->created == created) erase(key);
        by_creation.erase(by_creation.begin() + static_cast<std::ptrdiff_t>(kept));
    }
}

bool IdempotencyCache::evict_one() {
    for (const auto& key : by_recency) {
        auto* entry = find(key);
        if (entry->state == IdempotencyEntry::State::in_flight) continue;
        erase(std::string(key));
        return true;
    }
    return false;
}

void forget_idempotency(PrinterTransportState& state) {
    {
        std::lock_guard lock(state.idempotency_mutex);
        state.idempotency = IdempotencyCache{};
    }
    // A caller waiting on an in-flight entry looks again and finds it gone.
    state.idempotency_changed.notify_all();
}

void complete_idempotency_entry(PrinterTransportState& state, const std::string& cache_key,
                                std::uint64_t fingerprint, const PrintOutcome& outcome) {
    {
        std::lock_guard lock(state.idempotency_mutex);
        auto* entry = state.idempotency.find(cache_key);
        if (entry && entry->fingerprint == fingerprint) {
            if (outcome) {
                entry->state = IdempotencyEntry::State::completed;
                entry->receipt = *outcome;
            } else {
                entry->state = IdempotencyEntry::State::failed;
                entry->error = outcome.error().text;
                entry->uncertain = outcome.error().uncertain;
            }
        }
    }
    state.idempotency_changed.notify_all();
}

PrintOutcome submit_print_job(PrinterTransportState& state, const SharedSink& sink,
                              const PrinterDeviceConfig& config, PrintAction action) {
    const std::string key = physical_key(config);
    if (std::holds_alternative<ProbeAction>(action))
        return dispatch_to_worker(state, sink, config, std::move(action), key, std::nullopt);

    const std::uint64_t fingerprint = job_fingerprint(action);
    std::optional<std::string> cache_key;
    if (config.job_idempotency_key) {
        const bool item = durable::names_item_label(*config.job_idempotency_key);
        cache_key = (item ? std::string("item") : key) + "|" + *config.job_idempotency_key;
        auto decision = consult_cache(state, sink, config, *cache_key, fingerprint, item);
        if (decision.answer) return std::move(*decision.answer);
    }

    // A label its worker sends at once is recorded "sending" in the one commit: the worker's
    // own step from "queued" would be a second commit a few microseconds later, and a kill
    // between the two would leave it uncertain all the same.
    const auto recorded = claim_sending_at_once(state, config, key, action)
                              ? durable::RecordAs::sending
                              : durable::RecordAs::queued;
    auto registered =
        durable::register_job(state.store(), config, key, fingerprint, action, recorded);
    if (!registered) {
        if (cache_key) drop_entry(state, *cache_key, fingerprint);
        // A label on its way, or one that may be on paper, is never told as not printed.
        const bool uncertain = durable::may_have_printed(registered.error());
        return std::unexpected(DeliveryError{registered.error(), uncertain});
    }
    if (!registered->is_new()) {
        state.counters()->deduplicated_jobs.fetch_add(1);
        PrintReceipt receipt = registered->receipt();
        if (cache_key) complete_idempotency_entry(state, *cache_key, fingerprint, receipt);
        emit_status_update(*sink, config.id, "connected", &receipt);
        emit_durable_job_update(*sink, receipt.durable_job_id, durable::JobState::Accepted,
                                std::nullopt);
        log_duplicate_suppressed(*sink, config, key, receipt);
        return receipt;
    }
    const std::string job_id = registered->job_id();
    if (recorded == durable::RecordAs::queued)
        emit_durable_job_update(*sink, job_id, durable::JobState::Queued, std::nullopt);
    PrintOutcome outcome =
        dispatch_to_worker(state, sink, config, std::move(action), key, job_id, recorded);
    if (cache_key) complete_idempotency_entry(state, *cache_key, fingerprint, outcome);
    return outcome;
}

PrintOutcome submit_probe(PrinterTransportState& state, const SharedSink& sink,
                          const json::Json& value) {
    auto config = parse_device_config(value);
    if (!config) return std::unexpected(config.error());
    return submit_print_job(state, sink, *config, ProbeAction{});
}

}  // namespace printer
