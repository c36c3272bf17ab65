#include "core/telemetry/state.h"

#include "core/persisted/printer_config.h"
#include "core/telemetry/text.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace telemetry {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kDefaultInterval{300000};
constexpr std::uint64_t kMinIntervalMs = 60000;
constexpr std::uint64_t kMaxIntervalMs = 3600000;

std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

milliseconds report_interval() {
    const char* raw = std::getenv("MORVENKAST_TELEMETRY_INTERVAL_MS");
    if (raw == nullptr) return kDefaultInterval;
    auto value = parse_unsigned(raw);
    if (!value) return kDefaultInterval;
    return milliseconds(std::clamp(*value, kMinIntervalMs, kMaxIntervalMs));
}

json::OrderedJson serialize_summary(const TelemetrySummary& s) {
    json::OrderedJson j = json::OrderedJson::object();
    j["workerRunning"] = s.workerRunning;
    j["autoReportEnabled"] = s.autoReportEnabled;
    j["intervalMs"] = s.intervalMs;
    j["uptimeMs"] = s.uptimeMs;
    j["recordedEvents"] = s.recordedEvents;
    j["reportCycles"] = s.reportCycles;
    j["sentReports"] = s.sentReports;
    j["spooledReports"] = s.spooledReports;
    j["retriedReports"] = s.retriedReports;
    j["failedReports"] = s.failedReports;
    j["deferredWithoutIdentity"] = s.deferredWithoutIdentity;
    j["pendingFiles"] = s.pendingFiles;
    j["pendingBytes"] = s.pendingBytes;
    j["outboxFileLimit"] = s.outboxFileLimit;
    j["outboxByteLimit"] = s.outboxByteLimit;
    j["lastSuccessAt"] = s.lastSuccessAt ? json::OrderedJson(*s.lastSuccessAt) : nullptr;
    j["lastError"] = s.lastError ? json::OrderedJson(*s.lastError) : nullptr;
    return j;
}

TelemetryState::TelemetryState(const persisted::PersistedState& persisted, TelemetryOptions options)
    : persisted_(persisted),
      options_(std::move(options)),
      started_(std::chrono::steady_clock::now()),
      interval_(options_.interval.value_or(report_interval())) {}

TelemetryState::~TelemetryState() {
    stop_worker_thread();
}

std::uint64_t TelemetryState::uptime_ms() const {
    auto ms = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started_);
    return static_cast<std::uint64_t>(std::max<milliseconds::rep>(ms.count(), 0));
}

json::Json TelemetryState::printer_settings() const {
    return persisted::load_printer_config(persisted_);
}

bool TelemetryState::auto_report_enabled() const {
    json::Json settings = printer_settings();
    auto it = settings.find("autoReport");
    return it == settings.end() || !it->is_boolean() || it->get<bool>();
}

bool TelemetryState::server_connected() const {
    return options_.server_connected && options_.server_connected();
}

void TelemetryState::runtime_log(std::string_view level, std::string_view message) const {
    if (options_.runtime_log) options_.runtime_log(level, message);
}

std::optional<std::string> TelemetryState::last_success() const {
    std::lock_guard lock(last_success_lock_);
    return last_success_;
}

std::optional<std::string> TelemetryState::last_error() const {
    std::lock_guard lock(last_error_lock_);
    return last_error_;
}

void TelemetryState::set_last_error(std::string_view text) {
    std::string clean = sanitize_text(text, 1024);
    std::lock_guard lock(last_error_lock_);
    last_error_ = std::move(clean);
}

void TelemetryState::mark_delivery_success() {
    {
        std::lock_guard lock(last_success_lock_);
        last_success_ = now_timestamp();
    }
    std::lock_guard lock(last_error_lock_);
    last_error_.reset();
}

bool TelemetryState::wait_for_wake(milliseconds wait, const std::stop_token& stop) {
    std::unique_lock lock(wake_lock_);
    if (!wake_condition_.wait_for(lock, stop, wait, [this] { return wake_flag_; })) return false;
    wake_flag_ = false;
    return true;
}

void TelemetryState::stop_worker_thread() {
    std::optional<std::jthread> worker;
    {
        std::lock_guard lock(worker_lock_);
        worker.swap(worker_);
    }
    // Stopped and joined (the jthread's destructor) outside the worker lock, so a summary asked
    // for meanwhile never waits on it.
    worker.reset();
}

void record_cycle_failure(TelemetryState& state, std::string_view error) {
    state.failedReports.fetch_add(1);
    state.set_last_error(error);
    state.runtime_log("ERROR", "production telemetry: " + std::string(error));
}

}  // namespace telemetry
