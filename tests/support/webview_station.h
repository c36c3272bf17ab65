#pragma once
// The web-view station program started headless on a temporary data folder, driven the way its
// page drives it: IPC calls over real HTTP on loopback with the launch token, and the event
// stream read from /ipc/events on a thread of its own, so a test can wait for the events a
// command emits. The station is asked to stop (SIGTERM) and waited for when the object goes.

#include "tests/support/program_run.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace support {

class WebviewStation {
  public:
    struct Event {
        std::string name;
        nlohmann::ordered_json payload;  // keys in the order they came over the stream
    };

    // `folder`: the test's own folder; the data directory is <folder>/data and the per-user
    // application folder (runtime log) <folder>/xdg. `env` adds to or overrides the station's
    // environment (null unsets).
    WebviewStation(const std::filesystem::path& program, const std::filesystem::path& folder,
                   const std::map<std::string, std::optional<std::string>>& env = {});
    ~WebviewStation();
    WebviewStation(const WebviewStation&) = delete;
    WebviewStation& operator=(const WebviewStation&) = delete;

    // False when the station did not print its ready line (the test should stop).
    bool ready() const { return port_ > 0; }
    int port() const { return port_; }
    int pid() const { return run_->pid(); }
    std::filesystem::path data_dir() const { return folder_ / "data"; }
    std::filesystem::path log_dir() const;
    const std::string& output() const { return run_->output(); }

    // POST /ipc/<name> with `body` as it stands; the reply's body text ("" when no answer
    // within `timeout`).
    std::string post(const std::string& name, const std::string& body,
                     std::chrono::seconds timeout = std::chrono::seconds(120)) const;
    // The reply envelope {"ok":..,"value"|"error":..} of a call with the argument object `args`.
    nlohmann::ordered_json invoke(const std::string& name,
                                  const nlohmann::json& args = nlohmann::json::object()) const;
    // The same with {"payload": payload}.
    nlohmann::ordered_json call(const std::string& name, const nlohmann::json& payload) const;

    // The first event named `name` (after `skip` earlier ones of that name) within `timeout`.
    std::optional<Event> wait_event(const std::string& name, std::chrono::milliseconds timeout,
                                    std::size_t skip = 0);
    std::vector<Event> events(const std::string& name) const;
    // Waits until the stream was quiet for `quiet` (at most `timeout`), for tests that check
    // that an event did not come.
    void settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(150));

    // Sends `signo` to the station (SIGKILL for a crash at an arbitrary moment); any thread.
    void send_signal(int signo) const { run_->send_signal(signo); }
    // The station's exit code once it has ended within `timeout`.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout) const {
        return run_->wait_exit(timeout);
    }

  private:
    void read_events();

    std::filesystem::path folder_;
    std::unique_ptr<ProgramRun> run_;
    int port_ = 0;
    mutable std::mutex events_mutex_;  // guards events_, last_event_, stream_open_
    std::condition_variable events_cv_;
    std::vector<Event> events_;
    std::chrono::steady_clock::time_point last_event_;
    bool stream_open_ = false;
    std::thread reader_;
};

}  // namespace support
