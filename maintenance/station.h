#pragma once
// The helper's dealings with the station's process: waiting for the running station to exit
// before any file is touched, starting a station that must prove its start with a health
// token, polling the health marker, and starting the previous version again after a failure.
// Every station the helper starts runs in its own session, so it outlives the helper.

#include "core/common/result.h"
#include "native/native_update/records.h"
#include "platform/process/process.h"

#include <chrono>
#include <string_view>

namespace maintenance {

using native_update::ApplyPlan;

inline constexpr std::chrono::milliseconds kParentExitTimeout{45'000};
inline constexpr std::chrono::milliseconds kHealthPollInterval{250};
inline constexpr std::chrono::milliseconds kTerminateGrace{5'000};
// A marker is a short token; anything larger is not read at all.
inline constexpr std::size_t kHealthMarkerSizeLimit = 4096;
inline constexpr std::string_view kHealthTokenArgument = "--update-health-token=";
inline constexpr std::string_view kRollbackRestartArgument = "--update-rollback-restart";
inline constexpr std::string_view kHealthFileEnv = "MORVENKAST_UPDATE_HEALTH_FILE";
inline constexpr std::string_view kHealthTokenEnv = "MORVENKAST_UPDATE_HEALTH_TOKEN";
inline constexpr std::string_view kManualRollbackEnv = "MORVENKAST_MANUAL_ROLLBACK_IN_PROGRESS";

// Success once the process has ended or no longer exists; "application exit timed out"
// after 45 s; the platform's text when the process cannot be watched.
common::Status wait_for_parent_exit(std::uint32_t pid);

// Starts installRoot/launchExecutable with "--update-health-token=<token>" and the two health
// variables (plus MORVENKAST_MANUAL_ROLLBACK_IN_PROGRESS=1 for a manual rollback).
common::Result<platform::process::Child> start_station_with_token(const ApplyPlan& plan,
                                                                  bool manual_rollback);

enum class Health { confirmed, not_confirmed };

// Polls the marker every 250 ms until it holds the token (confirmed), the process ends or
// the plan's start-up time (clamped to 5..180 s) runs out (not confirmed).
common::Result<Health> wait_for_health(const ApplyPlan& plan, platform::process::Child& station);

std::chrono::seconds health_timeout(std::uint64_t startup_timeout_seconds);

// SIGTERM, then SIGKILL; failures are of no use to the caller, who goes on regardless.
void terminate_station(platform::process::Child& station);

// Starts the installed station with "--update-rollback-restart" and does not watch it.
// Error: "restart restored application: <cause>".
common::Status restart_application(const ApplyPlan& plan);

}  // namespace maintenance
