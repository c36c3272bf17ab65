#pragma once
// The web-view station's event sink for the shared core: events go to the page over the
// shell's event stream, log records go to the runtime log with their level and message (the
// record's target is not written). A failed log write is dropped: a worker must never stop
// because its log line could not be written.

#include "core/common/event_sink.h"
#include "webview/lifecycle/runtime_log.h"
#include "webview/shell/app.h"

#include <memory>

namespace lifecycle {

class StationEventSink final : public common::RuntimeEventSink {
  public:
    StationEventSink(shell::App& app, std::shared_ptr<RuntimeState> runtime)
        : app_(app), runtime_(std::move(runtime)) {}
    void emit(const common::RuntimeEvent& event) override;
    void log(std::string_view target, std::string_view level, std::string_view message) override;

  private:
    shell::App& app_;
    std::shared_ptr<RuntimeState> runtime_;
};

}  // namespace lifecycle
