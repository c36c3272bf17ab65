#pragma once
// The shared core reaches its host (the web-view shell or the native runtime) only through
// this sink: events for the user interface and log lines for the runtime log. Implementations
// must be callable from any thread.

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

struct RuntimeEvent {
    std::string name;
    // Absent: the event carries null. Ordered so the page receives each payload's keys in the
    // order its emitter wrote them.
    std::optional<nlohmann::ordered_json> payload;
};

class RuntimeEventSink {
  public:
    virtual ~RuntimeEventSink() = default;
    virtual void emit(const RuntimeEvent& event) = 0;
    // level is "INFO", "WARN", "WARNING" or "ERROR"; target names the subsystem ("scale").
    virtual void log(std::string_view target, std::string_view level, std::string_view message) = 0;
};

// For hosts that have nowhere to send events (the ingress listener of the native station).
class NullEventSink final : public RuntimeEventSink {
  public:
    void emit(const RuntimeEvent&) override {}
    void log(std::string_view, std::string_view, std::string_view) override {}
};

// Keeps everything it is given; used where a caller wants to look at what was reported.
class RecordingEventSink final : public RuntimeEventSink {
  public:
    struct LogLine {
        std::string target, level, message;
    };
    void emit(const RuntimeEvent& event) override {
        std::lock_guard lock(events_mutex_);
        events_.push_back(event);
    }
    void log(std::string_view target, std::string_view level, std::string_view message) override {
        std::lock_guard lock(events_mutex_);
        logs_.push_back({std::string(target), std::string(level), std::string(message)});
    }
    std::vector<RuntimeEvent> events() const {
        std::lock_guard lock(events_mutex_);
        return events_;
    }
    std::vector<LogLine> logs() const {
        std::lock_guard lock(events_mutex_);
        return logs_;
    }

  private:
    mutable std::mutex events_mutex_;
    std::vector<RuntimeEvent> events_;
    std::vector<LogLine> logs_;
};

}  // namespace common
