#include "core/printer/submission.h"

#include "core/printer/events.h"

#include <fmt/format.h>

namespace printer {

namespace {

using Clock = std::chrono::steady_clock;

// What the cache says about a keyed job: go on as its owner, or the final answer.
struct CacheDecision {
    bool owner = false;
    std::optional<PrintOutcome> answer;
};

CacheDecision consult_cache(PrinterTransportState& state, const SharedSink& sink,
                            const PrinterDeviceConfig& config, const std::string& key,
                            const std::string& cache_key, std::uint64_t fingerprint) {
    auto& counters = *state.counters();
    const auto deadline = Clock::now() + kOutcomeWait;
    std::unique_lock lock(state.idempotency_mutex);
    auto& cache = state.idempotency;
    const auto now = Clock::now();
    std::erase_if(cache, [&](const auto& item) {
        return item.second.state != IdempotencyEntry::State::in_flight &&
               now - item.second.created > kIdempotencyTtl;
    });
    for (;;) {
        auto it = cache.find(cache_key);
        if (it == cache.end()) break;
        auto& entry = it->second;
        entry.last_seen = Clock::now();
        if (entry.fingerprint != fingerprint) {
            counters.idempotency_conflicts.fetch_add(1);
            return {false, common::fail("idempotency key conflict for printer " + printer_label(config))};
        }
        if (entry.state == IdempotencyEntry::State::in_flight) {
            if (state.idempotency_changed.wait_until(lock, deadline) == std::cv_status::timeout &&
                Clock::now() >= deadline)
                return {false, common::fail("timed out waiting for the first idempotent print attempt")};
            continue;  // look again: finished, or gone after a failed registration
        }
        if (entry.state == IdempotencyEntry::State::failed) {
            counters.uncertain_jobs.fetch_add(1);
            return {false, common::fail("IDEMPOTENCY_OUTCOME_UNCERTAIN: previous attempt with this "
                                        "key failed: " +
                                        entry.error)};
        }
        counters.deduplicated_jobs.fetch_add(1);
        PrintReceipt copy = *entry.receipt;
        copy.deduplicated = true;
        lock.unlock();
        emit_status_update(*sink, config.id, "connected", &copy);
        log_duplicate_suppressed(*sink, config, physical_key(config), copy);
        return {false, PrintOutcome(std::move(copy))};
    }
    if (cache.size() >= kMaxIdempotencyEntries) {
        auto oldest = cache.end();
        for (auto e = cache.begin(); e != cache.end(); ++e) {
            if (e->second.state == IdempotencyEntry::State::in_flight) continue;
            if (oldest == cache.end() || e->second.last_seen < oldest->second.last_seen) oldest = e;
        }
        if (oldest == cache.end())
            return {false, common::fail(fmt::format(
                               "printer idempotency cache reached {} in-flight entries",
                               kMaxIdempotencyEntries))};
        cache.erase(oldest);
    }
    (void)key;
    IdempotencyEntry entry;
    entry.fingerprint = fingerprint;
    entry.created = entry.last_seen = Clock::now();
    cache.emplace(cache_key, std::move(entry));
    return {true, std::nullopt};
}

void drop_entry(PrinterTransportState& state, const std::string& cache_key,
                std::uint64_t fingerprint) {
    {
        std::lock_guard lock(state.idempotency_mutex);
        auto it = state.idempotency.find(cache_key);
        if (it != state.idempotency.end() && it->second.fingerprint == fingerprint)
            state.idempotency.erase(it);
    }
    state.idempotency_changed.notify_all();
}

}  // namespace

void complete_idempotency_entry(PrinterTransportState& state, const std::string& cache_key,
                                std::uint64_t fingerprint, const PrintOutcome& outcome) {
    {
        std::lock_guard lock(state.idempotency_mutex);
        auto it = state.idempotency.find(cache_key);
        if (it != state.idempotency.end() && it->second.fingerprint == fingerprint) {
            if (outcome) {
                it->second.state = IdempotencyEntry::State::completed;
                it->second.receipt = *outcome;
            } else {
                it->second.state = IdempotencyEntry::State::failed;
                it->second.error = outcome.error().text;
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
        cache_key = key + "|" + *config.job_idempotency_key;
        auto decision =
            consult_cache(state, sink, config, *config.job_idempotency_key, *cache_key, fingerprint);
        if (decision.answer) return std::move(*decision.answer);
    }

    auto registered = durable::register_job(state.store(), config, key, fingerprint, action);
    if (!registered) {
        if (cache_key) drop_entry(state, *cache_key, fingerprint);
        return std::unexpected(registered.error());
    }
    if (!registered->is_new()) {
        state.counters()->deduplicated_jobs.fetch_add(1);
        PrintReceipt receipt = registered->receipt();
        if (cache_key) complete_idempotency_entry(state, *cache_key, fingerprint, receipt);
        emit_status_update(*sink, config.id, "connected", &receipt);
        emit_durable_job_update(*sink, receipt.durable_job_id, "accepted", std::nullopt);
        log_duplicate_suppressed(*sink, config, key, receipt);
        return receipt;
    }
    const std::string job_id = registered->job_id();
    emit_durable_job_update(*sink, job_id, "queued", std::nullopt);
    PrintOutcome outcome = dispatch_to_worker(state, sink, config, std::move(action), key, job_id);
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
