#pragma once
// ProductionServices: the native station's back end, shared by every worker that runs a UI
// action. It holds the core station (stores, printer transport, scale and ingress states,
// brought up through core/station), the event sink and the fixed-weight batch control.
// Copies are cheap and share everything. Built once on the UI thread by build_services; used
// from worker threads afterwards.

#include "core/common/result.h"
#include "core/station/station.h"
#include "native/native_ui/event_sink.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

namespace native_ui {

// One fixed-weight batch at a time; the stop button asks the running batch to end.
struct BatchControl {
    std::mutex flags_mutex;  // guards both flags
    bool running = false;
    bool stop_requested = false;
};

struct ProductionServices {
    std::shared_ptr<station::Station> station;
    std::shared_ptr<common::RuntimeEventSink> events;
    std::shared_ptr<BatchControl> batch_control;
};

// Brings the back end up on `data_dir`: a restore that was asked for last run is applied
// first, then the stores are opened and the durable print recovery starts. Every event of the
// back end goes to `on_event`. Errors: the station's open and recovery errors.
// The refusals of a service asked for before its store was opened.
inline constexpr char kNoPersisted[] = "production persisted state is not configured";
inline constexpr char kNoOperational[] = "production operational state is not configured";

// Wall-clock milliseconds since 1970 (0 for a clock set before it), as the stores keep time.
std::uint64_t now_ms();

common::Result<ProductionServices> build_services(const std::filesystem::path& data_dir,
                                                  RuntimeEventCallback on_event);

}  // namespace native_ui
