#pragma once
// The one way the station runs a long-lived thread: a std::jthread that names itself first
// ("morvenkast-<role>", cut to 15 bytes for the operating system) and then runs its body with
// the thread's stop token. Stopping is request_stop() and join() (or the jthread's
// destructor); a body that sleeps waits on a condition variable with that stop token, so a
// stop request wakes it at once instead of at its next poll.

#include "platform/thread/thread_name.h"

#include <expected>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace platform::thread {

// The started thread, or the system's text when no thread could be made.
template <class Body>
std::expected<std::jthread, std::string> start_worker(std::string name, Body body) {
    try {
        return std::jthread(
            [name = std::move(name), body = std::move(body)](std::stop_token stop) mutable {
                set_current_name(name);
                body(std::move(stop));
            });
    } catch (const std::system_error& e) {
        return std::unexpected(std::string(e.what()));
    }
}

}  // namespace platform::thread
